#include "libs/hal/file/DeleteDirectoryTree.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Containers.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zun {

namespace {

// Shared by every level of one deletion: how many more helper threads may run.
struct TreeDeletion {
    std::atomic<int> m_freeHelpers{TREE_DELETION_HELPER_THREADS};

    bool TakeHelper()
    {
        int free = m_freeHelpers.load(std::memory_order_relaxed);
        while (free > 0) {
            if (m_freeHelpers.compare_exchange_weak(free, free - 1, std::memory_order_acq_rel)) {
                return true;
            }
        }
        return false;
    }
    void ReturnHelper() { m_freeHelpers.fetch_add(1, std::memory_order_acq_rel); }
};

struct Entry {
    FilePath m_name;
    bool m_isDirectory;
};

struct HelperTask {
    FilePath m_path;
    TreeDeletion* m_pDeletion;
    int32_t m_count = 0;
    pthread_t m_thread{};
};

int32_t DeleteTree(const FilePath& path, TreeDeletion& deletion);

void* RunHelper(void* pArgument)
{
    auto* pTask = static_cast<HelperTask*>(pArgument);
    this_thread::SetName("TreeDeletion");
    pTask->m_count = DeleteTree(pTask->m_path, *pTask->m_pDeletion);
    pTask->m_pDeletion->ReturnHelper();
    return nullptr;
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

vmk::vector<Entry> ListEntries(const FilePath& path)
{
    vmk::vector<Entry> entries;
    // A link in place of the directory is not followed.
    const int descriptor = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* pDirectory = descriptor == -1 ? nullptr : fdopendir(descriptor);
    if (pDirectory == nullptr) {
        if (descriptor != -1) {
            close(descriptor);
        }
        return entries;
    }
    while (const dirent* pEntry = readdir(pDirectory)) {
        if (IsDotOrDotDot(pEntry->d_name)) {
            continue;
        }
        bool isDirectory = pEntry->d_type == DT_DIR;
        if (pEntry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isDirectory = lstat(path.Join(pEntry->d_name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        entries.push_back({FilePath(pEntry->d_name), isDirectory});
    }
    closedir(pDirectory);
    return entries;
}

// A directory needs read, write and search permission of its owner to be
// listed and emptied. lstat: a link that replaced the entry is left alone.
void MakeDirectoryEmptiable(const FilePath& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_IRWXU) != S_IRWXU) {
        chmod(path.c_str(), (status.st_mode & 07777) | S_IRWXU);
    }
}

int32_t DeleteTree(const FilePath& path, TreeDeletion& deletion)
{
    int32_t count = 0;
    vmk::vector<HelperTask*> helpers;
    vmk::vector<FilePath> onThisThread;

    for (const Entry& entry : ListEntries(path)) {
        const FilePath full = path.Join(entry.m_name.view());
        if (!entry.m_isDirectory) {
            unlink(full.c_str());
            ++count;
            continue;
        }
        MakeDirectoryEmptiable(full);
        if (deletion.TakeHelper()) {
            auto* pTask = new HelperTask{full, &deletion};
            if (CreatePThread(&pTask->m_thread, nullptr, &RunHelper, pTask) == 0) {
                helpers.push_back(pTask);
                continue;
            }
            // No thread to be had: this thread does the work.
            deletion.ReturnHelper();
            delete pTask;
        }
        onThisThread.push_back(full);
    }

    for (const FilePath& directory : onThisThread) {
        count += DeleteTree(directory, deletion);
    }
    for (HelperTask* pTask : helpers) {
        pthread_join(pTask->m_thread, nullptr);
        count += pTask->m_count;
        delete pTask;
    }
    // Every subdirectory is done before the parent goes. rmdir never
    // removes a link, so a top-level link stays too.
    if (!path.empty()) {
        rmdir(path.c_str());
    }
    return count;
}

} // namespace

int32_t DeleteDirectoryTree(const FilePath& path)
{
    TreeDeletion deletion;
    return DeleteTree(path, deletion);
}

} // namespace zun
