#pragma once
// A folder of the target's own for the run, for code under test that reads
// and writes files. It lives in memory (/dev/shm) where the system has that:
// on a disk's file system, opening, renaming and removing a few files took
// most of an input's time. The folder and its files go at exit.

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zun::fuzz {

class RunFolder {
public:
    explicit RunFolder(const char* pName)
    {
        struct stat shm {};
        const char* pTemp = std::getenv("TMPDIR");
        const std::string base = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0
                                     ? "/dev/shm"
                                     : (pTemp != nullptr && *pTemp != '\0' ? pTemp : "/tmp");
        std::string pattern = base + "/" + pName + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern;
    }
    ~RunFolder()
    {
        // Depth first, so that each folder is empty when its turn comes.
        nftw(
            m_path.c_str(), [](const char* pPath, const struct stat*, int, FTW*) { return std::remove(pPath); }, 8,
            FTW_DEPTH | FTW_PHYS);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace zun::fuzz
