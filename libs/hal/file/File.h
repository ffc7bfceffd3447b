#pragma once
// A POSIX file around its descriptor. Nothing here throws: results are return
// values plus an optional error number; using a closed File for reading,
// writing, seeking or its length is a broken invariant and stops the program.

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class File {
public:
    static constexpr uint32_t READ_LINE_CHUNK = 1024;

    File() = default;
    // Stores the path and opens it with the given O_ flags; IsOpen tells
    // whether that worked.
    File(const FilePath& path, int openFlags, int32_t* pError = nullptr);
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    // Takes over the other file; the descriptor this one held moves to the
    // other object and is closed with it.
    File& operator=(File&& other) noexcept;

    // New files get mode 0644 plus the execute bits of a file already there.
    bool Open(int openFlags, int32_t* pError = nullptr);
    // Open with O_TRUNC | O_CREAT | O_RDWR.
    bool Create(int32_t* pError = nullptr);
    // The error receives close's own result (0 or -1). A closed File gives
    // false with error 0.
    bool Close(int32_t* pError = nullptr);

    int64_t GetLength(int32_t* pError = nullptr);
    bool Seek(int64_t offset, int origin, int32_t* pError = nullptr);
    // Up to `count` bytes from the current position into pBuffer + offset;
    // 0 on failure.
    uint32_t Read(void* pBuffer, uint32_t count, uint32_t offset, int32_t* pError = nullptr);
    // The same into an existing vector, which is never resized.
    uint32_t ReadInto(vmk::vector<uint8_t>& targetBuffer, uint32_t readBytes, uint32_t offset,
                      int32_t* pError = nullptr);
    // Returns `count` when everything was written, else the number written.
    uint32_t Write(const void* pData, uint32_t count, int32_t* pError = nullptr);
    // The current position; -1 on a closed File.
    int64_t Tell() const;
    // One line without its CR, LF or CR LF. Lines longer than READ_LINE_CHUNK
    // come back in pieces. An empty result is the end of the file, a read
    // error or an empty line alike.
    vmk::string ReadLine();

    bool IsOpen() const { return m_FileHandle != -1; }
    int32_t GetFileHandle() const { return m_FileHandle; }
    const FilePath& GetPath() const { return m_path; }

private:
    int32_t m_FileHandle = -1;
    FilePath m_path;
};

} // namespace zun
