#pragma once
// The uid file ("random.dat" in the user folder): the 24-byte identity
// block that the server hands out and the login message carries. One
// process-wide handle, open from the client's initialisation until the next
// OpenUidFile or the end of the process. Logic thread.
//
// The file is opened without truncating it: the block the server gave in
// an earlier run must survive the next start, or every start would look
// like a new device.

#include "libs/hal/file/File.h"
#include "libs/hal/file/FilePath.h"

#include <cstdint>

namespace zun::tidemark {

// Opens the path for reading and writing, creating it when missing and
// keeping what it holds. The new file replaces (and closes) the one held
// before; when the open fails no uid file is held afterwards.
void OpenUidFile(const FilePath& path);

// The open uid file, or null.
File* GetUidFile();

// Closes and forgets the uid file.
void CloseUidFile();

constexpr uint32_t UID_PACKED_SIZE = 24;

// The 24 bytes at offset 0 of the uid file; 24 bytes of 0xFF when no file
// is open, the read fails or comes short, or the bytes are all 0 (a file
// emptied and never given a block).
void ReadUidFile(uint8_t (&uid)[UID_PACKED_SIZE]);

// Writes the block at offset 0 of the uid file, when one is open; false
// when none is or the write fails.
bool WriteUidFile(const uint8_t (&uid)[UID_PACKED_SIZE]);

} // namespace zun::tidemark
