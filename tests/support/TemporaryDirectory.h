#pragma once
// Test helpers for file-system tests: a scratch directory removed with
// everything in it (by nftw, independent of the engine's own deletion code),
// small file builders, and a way to run code where permission checks apply
// although the tests run as root.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zun::testing_support {

class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        const char* pBase = getenv("TMPDIR");
        std::string pattern = std::string(pBase != nullptr && pBase[0] != '\0' ? pBase : "/tmp") + "/quorl-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~TemporaryDirectory()
    {
        if (!m_path.empty()) {
            nftw(m_path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    static int RemoveEntry(const char* pPath, const struct stat* pStatus, int type, FTW*)
    {
        // Entries that tests made read-only must still go.
        if (type == FTW_D || type == FTW_DP || type == FTW_DNR) {
            chmod(pPath, (pStatus->st_mode & 07777) | S_IRWXU);
        }
        remove(pPath);
        return 0;
    }

    std::string m_path;
};

inline bool WriteTextFile(const std::string& path, const std::string& content, mode_t mode = 0644)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (descriptor == -1) {
        return false;
    }
    const bool ok = write(descriptor, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(descriptor);
    return ok;
}

inline bool PathIsThere(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

inline bool IsDirectoryHere(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

inline mode_t PermissionsOf(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// A bound Unix socket: its mode shares a bit with S_IFREG, which a one-bit
// test would take for a regular file.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : m_descriptor(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        m_bound = bind(m_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~BoundSocket() { close(m_descriptor); }
    bool IsBound() const { return m_bound; }

private:
    int m_descriptor;
    bool m_bound = false;
};

constexpr uid_t UNPRIVILEGED_ID = 65534;

// Makes UNPRIVILEGED_ID the owner of everything in the tree (links
// themselves, not what they name).
inline bool GiveTreeToUnprivilegedUser(const std::string& root)
{
    struct Walker {
        static int Visit(const char* pPath, const struct stat*, int, FTW*)
        {
            return lchown(pPath, UNPRIVILEGED_ID, UNPRIVILEGED_ID) == 0 ? 0 : 1;
        }
    };
    return nftw(root.c_str(), &Walker::Visit, 16, FTW_PHYS) == 0;
}

// Runs `body` (returning 0 to 255) where file permissions are enforced: on
// this process when it is not root, else in a forked child that gives up
// root for UNPRIVILEGED_ID. Returns body's result, or -1 when that could not
// be arranged. With `noNewThreads`, thread creation fails in the child.
template <class Body>
int RunWithoutPrivileges(Body body, bool noNewThreads = false)
{
    const bool isRoot = geteuid() == 0;
    if (!isRoot && !noNewThreads) {
        return body();
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child == -1) {
        return -1;
    }
    if (child == 0) {
        if (isRoot && (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 || setuid(UNPRIVILEGED_ID) != 0)) {
            _exit(254);
        }
        if (noNewThreads) {
            // Thread creation counts against this limit, which root ignores.
            const rlimit none{0, 0};
            if (getuid() == 0 || setrlimit(RLIMIT_NPROC, &none) != 0) {
                _exit(254);
            }
        }
        _exit(body());
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 254) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace zun::testing_support
