#include "libs/hal/file/File.h"
#include "libs/hal/file/FileSystem.h"

#include "libs/vmk/Assert.h"
#include "platform/foundation/fileurl/FileUrlValues.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zun {

namespace {

void SetError(int32_t* pError, int32_t value)
{
    if (pError != nullptr) {
        *pError = value;
    }
}

bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An empty path is refused as the system refuses a missing one, without
// handing a null pointer to the call.
int StatPath(const FilePath& path, struct stat& status, bool followLinks)
{
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
}

// Whether a listed entry is a directory itself (a link to one is not). The
// listed type is trusted when the file system gives one.
bool IsListedDirectory(const FilePath& fullPath, const dirent& entry)
{
    if (entry.d_type == DT_DIR) {
        return true;
    }
    if (entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat status {};
    return StatPath(fullPath, status, false) == 0 && S_ISDIR(status.st_mode);
}

// Removes every entry below the directory. The first failure stores errno
// and ends the emptying here and in every directory above.
bool EmptyDirectory(const FilePath& directory, int32_t* pError)
{
    // A link that took the directory's place is not followed.
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* pDirectory = descriptor == -1 ? nullptr : fdopendir(descriptor);
    if (pDirectory == nullptr) {
        SetError(pError, errno);
        if (descriptor != -1) {
            close(descriptor);
        }
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* pEntry = readdir(pDirectory);
        if (pEntry == nullptr) {
            break;
        }
        if (IsDotEntry(pEntry->d_name)) {
            continue;
        }
        const FilePath full = directory.Join(pEntry->d_name);
        if (IsListedDirectory(full, *pEntry)) {
            ok = EmptyDirectory(full, pError);
            if (ok && rmdir(full.c_str()) != 0) {
                SetError(pError, errno);
                ok = false;
            }
        } else if (unlink(full.c_str()) != 0) {
            SetError(pError, errno);
            ok = false;
        }
    }
    closedir(pDirectory);
    return ok;
}

} // namespace

File::File(const FilePath& path, int openFlags, int32_t* pError) : m_path(path)
{
    Open(openFlags, pError);
}

File::~File()
{
    if (m_FileHandle != -1) {
        close(m_FileHandle);
    }
}

File::File(File&& other) noexcept : m_FileHandle(other.m_FileHandle), m_path(std::move(other.m_path))
{
    other.m_FileHandle = -1;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        std::swap(m_FileHandle, other.m_FileHandle);
        std::swap(m_path, other.m_path);
    }
    return *this;
}

bool File::Open(int openFlags, int32_t* pError)
{
    ZUN_ASSERT(m_FileHandle == -1);
    SetError(pError, 0);
    if (m_path.empty()) {
        SetError(pError, ENOENT);
        return false;
    }
    // The mode only matters to a file this open may create: a plain read
    // saves the look-up.
    mode_t mode = 0644;
    struct stat status {};
    if ((openFlags & O_CREAT) != 0 && stat(m_path.c_str(), &status) == 0) {
        mode |= status.st_mode & 0111;
    }
    int descriptor;
    do {
        descriptor = open(m_path.c_str(), openFlags | O_CLOEXEC, mode);
    } while (descriptor == -1 && errno == EINTR);
    if (descriptor == -1) {
        SetError(pError, errno);
        return false;
    }
    m_FileHandle = descriptor;
    return true;
}

bool File::Create(int32_t* pError)
{
    ZUN_ASSERT(m_FileHandle == -1);
    return Open(O_TRUNC | O_CREAT | O_RDWR, pError);
}

bool File::Close(int32_t* pError)
{
    SetError(pError, 0);
    if (m_FileHandle == -1) {
        return false;
    }
    const int result = close(m_FileHandle);
    m_FileHandle = -1;
    SetError(pError, result);
    return result == 0;
}

int64_t File::GetLength(int32_t* pError)
{
    ZUN_ASSERT_MSG(m_FileHandle != -1, "Tried to get length of invalid file");
    const off_t position = lseek(m_FileHandle, 0, SEEK_CUR);
    const off_t end = lseek(m_FileHandle, 0, SEEK_END);
    if (position == -1 || end == -1) {
        SetError(pError, errno);
        return -1;
    }
    lseek(m_FileHandle, position, SEEK_SET);
    return end;
}

bool File::Seek(int64_t offset, int origin, int32_t* pError)
{
    ZUN_ASSERT_MSG(m_FileHandle != -1, "Tried to seek in invalid file");
    if (lseek(m_FileHandle, static_cast<off_t>(offset), origin) == -1) {
        SetError(pError, errno);
        return false;
    }
    return true;
}

uint32_t File::Read(void* pBuffer, uint32_t count, uint32_t offset, int32_t* pError)
{
    ZUN_ASSERT_MSG(m_FileHandle != -1, "Tried to read from invalid file");
    SetError(pError, 0);
    ssize_t result;
    do {
        result = read(m_FileHandle, static_cast<char*>(pBuffer) + offset, count);
    } while (result == -1 && errno == EINTR);
    if (result < 0) {
        SetError(pError, errno);
        return 0;
    }
    return static_cast<uint32_t>(result);
}

uint32_t File::ReadInto(vmk::vector<uint8_t>& targetBuffer, uint32_t readBytes, uint32_t offset, int32_t* pError)
{
    ZUN_ASSERT_MSG(m_FileHandle != -1, "Tried to read from invalid file");
    ZUN_ASSERT(static_cast<uint64_t>(offset) + readBytes <= targetBuffer.size());
    return Read(targetBuffer.data(), readBytes, offset, pError);
}

uint32_t File::Write(const void* pData, uint32_t count, int32_t* pError)
{
    ZUN_ASSERT_MSG(m_FileHandle != -1, "Tried to write in invalid file");
    SetError(pError, 0);
    uint32_t written = 0;
    while (written < count) {
        const ssize_t result = write(m_FileHandle, static_cast<const char*>(pData) + written, count - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetError(pError, errno);
            break;
        }
        if (result == 0) {
            SetError(pError, EIO);
            break;
        }
        written += static_cast<uint32_t>(result);
    }
    return written;
}

int64_t File::Tell() const
{
    if (m_FileHandle == -1) {
        return -1;
    }
    return lseek(m_FileHandle, 0, SEEK_CUR);
}

vmk::string File::ReadLine()
{
    ZUN_ASSERT_MSG(m_FileHandle != -1, "Tried to read from invalid file");
    const int64_t start = Tell();
    char buffer[READ_LINE_CHUNK];
    if (start == -1) {
        // No position to go back to (a pipe, a socket, a terminal): read a
        // byte at a time so that nothing after the line is taken. A CR ends
        // the line by itself; an LF after it reads as an empty line, as at
        // the end of a chunk.
        uint32_t length = 0;
        while (length < READ_LINE_CHUNK && Read(buffer, 1, length) == 1) {
            if (buffer[length] == '\r' || buffer[length] == '\n') {
                break;
            }
            ++length;
        }
        return vmk::string(buffer, length);
    }
    const uint32_t count = Read(buffer, READ_LINE_CHUNK, 0);
    if (count == 0) {
        return vmk::string();
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (buffer[i] == '\r' || buffer[i] == '\n') {
            // CR LF counts as one terminator only when both were read.
            const uint32_t terminator = buffer[i] == '\r' && i + 1 < count && buffer[i + 1] == '\n' ? 2 : 1;
            Seek(start + i + terminator, SEEK_SET);
            return vmk::string(buffer, i);
        }
    }
    return vmk::string(buffer, count);
}

bool PathExists(const FilePath& path)
{
    return path.Exists();
}

bool IsDirectory(const FilePath& path)
{
    struct stat status {};
    return StatPath(path, status, true) == 0 && S_ISDIR(status.st_mode);
}

bool IsFile(const FilePath& path)
{
    struct stat status {};
    return StatPath(path, status, true) == 0 && S_ISREG(status.st_mode);
}

bool IsDirectoryEmpty(const FilePath& path)
{
    if (!IsDirectory(path)) {
        return false;
    }
    DIR* pDirectory = opendir(path.c_str());
    if (pDirectory == nullptr) {
        return false;
    }
    bool empty = true;
    while (const dirent* pEntry = readdir(pDirectory)) {
        if (!IsDotEntry(pEntry->d_name)) {
            empty = false;
            break;
        }
    }
    closedir(pDirectory);
    return empty;
}

bool CreateDirectories(const FilePath& path, int32_t* pError)
{
    SetError(pError, 0);
    if (path.Exists()) {
        return true;
    }
    const FilePath parent = path.GetParent();
    if (!parent.empty()) {
        // The parent is a strict prefix of the path, so this ends.
        if (!parent.Exists() && !CreateDirectories(parent, pError)) {
            return false;
        }
        if (parent.Exists() && mkdir(path.c_str(), 0775) != 0 && errno != EEXIST) {
            SetError(pError, errno);
            return false;
        }
    }
    return path.Exists();
}

vmk::vector<FilePath> ListDirectory(const FilePath& directory)
{
    vmk::vector<FilePath> entries;
    if (directory.empty()) {
        return entries;
    }
    DIR* pDirectory = opendir(directory.c_str());
    if (pDirectory == nullptr) {
        return entries;
    }
    while (const dirent* pEntry = readdir(pDirectory)) {
        if (!IsDotEntry(pEntry->d_name)) {
            entries.push_back(directory.Join(pEntry->d_name));
        }
    }
    closedir(pDirectory);
    return entries;
}

bool DeleteFile(const FilePath& path, int32_t* pError)
{
    if (!IsFile(path)) {
        SetError(pError, ENOENT);
        return false;
    }
    if (remove(path.c_str()) != 0) {
        SetError(pError, errno);
        return false;
    }
    SetError(pError, 0);
    return true;
}

bool DeletePath(const FilePath& path, int32_t* pError)
{
    struct stat status {};
    if (StatPath(path, status, false) != 0) {
        SetError(pError, ENOENT);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        EmptyDirectory(path, pError);
        if (StatPath(path, status, false) != 0 || !S_ISDIR(status.st_mode)) {
            SetError(pError, ENOTDIR);
            return false;
        }
        if (!IsDirectoryEmpty(path)) {
            SetError(pError, ENOTEMPTY);
            return false;
        }
        if (rmdir(path.c_str()) != 0) {
            SetError(pError, errno);
            return false;
        }
        SetError(pError, 0);
        return true;
    }
    // A link goes itself, whatever it names; other special files are left.
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        SetError(pError, ENOENT);
        return false;
    }
    if (unlink(path.c_str()) != 0) {
        SetError(pError, errno);
        return false;
    }
    SetError(pError, 0);
    return true;
}

bool ExcludeFromBackup(const FilePath& path)
{
    vmk::string description;
    if (platform::SetExcludedFromBackup(path.view(), &description)) {
        return true;
    }
    fprintf(stderr, "Error excluding %s from backup %s\n", path.GetFileName().c_str(), description.c_str());
    return false;
}

} // namespace zun
