#pragma once
// Existence and type tests, directory creation, listing and removal over the
// POSIX calls. Results are return values plus an optional error number
// (errno values, cleared to 0 where an operation succeeds).

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

// True when the path can be read and written, or is refused only for want
// of permission or by a read-only file system (`FilePath::Exists`).
bool PathExists(const FilePath& path);
// stat (links followed) says directory, respectively regular file.
bool IsDirectory(const FilePath& path);
bool IsFile(const FilePath& path);
// A directory that opens and holds nothing but "." and "..".
bool IsDirectoryEmpty(const FilePath& path);

// Creates the directory and its missing ancestors with mode 0775 (umask
// applies). A path whose parent is empty is never created: false, error 0.
bool CreateDirectories(const FilePath& path, int32_t* pError = nullptr);

// Full paths of the entries except "." and "..", in the system's order; empty
// when the directory does not open.
vmk::vector<FilePath> ListDirectory(const FilePath& directory);

// Removes a regular file (or what a link to one names: the link); anything
// else gives ENOENT.
bool DeleteFile(const FilePath& path, int32_t* pError = nullptr);

// Removes a file, a symbolic link, or a directory with everything inside it,
// on the calling thread. Links are removed themselves, never followed. When
// an entry cannot be removed the directories above it stay and the result is
// ENOTEMPTY.
bool DeletePath(const FilePath& path, int32_t* pError = nullptr);

// Marks the path so that device backups leave it out.
bool ExcludeFromBackup(const FilePath& path);

} // namespace zun
