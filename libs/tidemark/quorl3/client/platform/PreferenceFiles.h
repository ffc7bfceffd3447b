#pragma once
// The files of the option stores and account settings. A null result is a
// failure, with the POSIX error number passed back; the stores then fall
// back to their defaults.

#include "libs/hal/file/File.h"
#include "libs/hal/file/FilePath.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun::tidemark {

// Creates or truncates the file, for reading and writing.
std::unique_ptr<File> OpenPreferencesForWrite(const FilePath& path, int32_t* pError = nullptr);

// Replaces the file with `size` bytes, so that after a crash or a power
// loss it holds either its old bytes or all of the new ones: they go to
// "<path>.tmp" beside it, which is synced before it is renamed over the
// file, and the folder is synced after the rename. False when a step
// failed; the file is then unchanged and the temporary file removed.
bool WritePreferencesFile(const FilePath& path, const void* pData, uint32_t size);

// Opens the file read-only; when that fails, the older file of the same
// store in the data folder ("quorl_<name>_preferences<suffix>.dat"), also
// read-only. The error is the second open's.
std::unique_ptr<File> OpenPreferencesForRead(const FilePath& path, std::string_view suffix, std::string_view name,
                                             int32_t* pError = nullptr);

// The older file's path for a store.
FilePath GetOlderPreferencesPath(std::string_view suffix, std::string_view name);

} // namespace zun::tidemark
