#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"

#include "libs/hal/file/FileSystem.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "libs/vmk/SmallString.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zun::tidemark {

namespace {

std::unique_ptr<File> OpenOrNull(const FilePath& path, int flags, int32_t* pError)
{
    auto pFile = std::make_unique<File>(path, flags, pError);
    if (!pFile->IsOpen()) {
        return nullptr;
    }
    return pFile;
}

// Makes the folder's entries (a rename into it) durable. Best effort: the
// file is already whole under its name, and a folder that cannot be opened
// for this has nothing more to lose.
void SyncFolderOf(const FilePath& path)
{
    FilePath folder = path.GetParent();
    if (folder.empty()) {
        folder = path.view().starts_with('/') ? "/" : ".";
    }
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

} // namespace

bool WritePreferencesFile(const FilePath& path, const void* pData, uint32_t size)
{
    vmk::SmallString<FilePath::INLINE_CAPACITY> temporary;
    temporary.AppendFormat("%s.tmp", path.c_str());
    const FilePath temporaryPath(temporary.view());
    std::unique_ptr<File> pFile = OpenPreferencesForWrite(temporaryPath);
    if (pFile == nullptr) {
        return false;
    }
    // Synced before the rename: otherwise the rename can reach the disk
    // before the data, and a power loss leaves the name on an empty file.
    const bool written = pFile->Write(pData, size) == size && fsync(pFile->GetFileHandle()) == 0;
    const bool closed = pFile->Close();
    if (!written || !closed || std::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        DeleteFile(temporaryPath);
        return false;
    }
    SyncFolderOf(path);
    return true;
}

std::unique_ptr<File> OpenPreferencesForWrite(const FilePath& path, int32_t* pError)
{
    return OpenOrNull(path, O_TRUNC | O_CREAT | O_RDWR, pError);
}

FilePath GetOlderPreferencesPath(std::string_view suffix, std::string_view name)
{
    vmk::SmallString<FilePath::INLINE_CAPACITY> text;
    text.AppendFormat("%.*squorl_%.*s_preferences%.*s%s.dat", static_cast<int>(g_dataFolder.size()),
                      g_dataFolder.data(), static_cast<int>(name.size()), name.data(),
                      static_cast<int>(suffix.size()), suffix.data(), "");
    return FilePath(text.view());
}

std::unique_ptr<File> OpenPreferencesForRead(const FilePath& path, std::string_view suffix, std::string_view name,
                                             int32_t* pError)
{
    if (auto pFile = OpenOrNull(path, O_RDONLY, nullptr)) {
        if (pError != nullptr) {
            *pError = 0;
        }
        return pFile;
    }
    // Read-only like the primary file: a reader never needs to write it.
    return OpenOrNull(GetOlderPreferencesPath(suffix, name), O_RDONLY, pError);
}

} // namespace zun::tidemark
