#pragma once
// The buffered random-access file that every archive cache file goes
// through. Two modes:
// - whole-file (no page count): the file lives in memory, reads and writes
//   touch the buffer, WriteBack stores what changed; for the index files.
// - windowed (page size x page count bytes): a window of the file is kept
//   in the buffer; reads that continue the window extend it, short reads
//   elsewhere move it, long ones go straight to the file; writes land in the
//   window while they touch or continue it. For the data file.
// Peek hands out a run of the file straight from the window (filling it with
// one read when the run is not there; a long run moves the window instead of
// extending it), so that a chain of consecutive sectors is parsed where it
// lies; the vectored read and write move a run of the file into or out of
// scattered memory in one system call, past the window. All keep the window
// coherent with everything written through this object.
//
// One thread per object; two objects over the same file see each other's
// changes once written back (InvalidateWindow drops what a window holds).

#include "libs/hal/file/File.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <sys/uio.h>

namespace zun::tidemark {

class Xr4CacheFile {
public:
    Xr4CacheFile() = default;
    // Writes back what is dirty and closes.
    ~Xr4CacheFile();
    Xr4CacheFile(const Xr4CacheFile&) = delete;
    Xr4CacheFile& operator=(const Xr4CacheFile&) = delete;

    // Opens the path with the O_ flags, creating it (read-write) when it does
    // not exist. A page count of 0 is whole-file mode and loads the file.
    // Returns 0 or the system error number.
    int32_t Open(const FilePath& path, int openFlags, uint32_t pageSize, uint32_t pageCount);
    // Writes back and closes; true when both worked (or nothing was open).
    bool Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    const FilePath& GetPath() const { return m_file.GetPath(); }

    // Exactly `length` bytes at `offset`; false on a short read.
    bool Read(void* pDestination, uint64_t length, uint64_t offset);
    bool Write(const void* pSource, uint64_t length, uint64_t offset);
    // The bytes at `offset`, valid until the next call on this object;
    // `available` of them, at most `length` (fewer at the end of the file
    // or beyond what the window holds), 0 on failure.
    const uint8_t* Peek(uint64_t offset, uint64_t length, uint64_t& available);
    // Writes the buffers as one file range starting at `offset`.
    bool WriteVectored(const iovec* pBuffers, int count, uint64_t offset);
    // Reads one file range starting at `offset` straight into the buffers,
    // not through the window (what the window holds unwritten in the range
    // is stored first). The bytes read: fewer at the end of the file, 0 on
    // failure.
    uint64_t ReadVectored(const iovec* pBuffers, int count, uint64_t offset);

    // Stores what changed in the buffer; true when nothing failed.
    bool WriteBack();
    // Forgets the window (after writing it back), so that the next reads see
    // what another handle wrote to the file.
    bool InvalidateWindow();
    // The size of the file (whole-file mode: of the buffer), or -1.
    int64_t GetSize();
    bool IsWholeFile() const { return m_numPagesMax == 0; }

private:
    uint64_t Capacity() const { return m_buffer.size(); }
    void MarkDirty(uint64_t first, uint64_t end);
    bool ReadFile(void* pDestination, uint64_t length, uint64_t offset, uint64_t* pRead);
    bool WriteFile(const void* pSource, uint64_t length, uint64_t offset);
    bool ReadWindowed(uint8_t* pOut, uint64_t length, uint64_t offset);
    bool WriteWindowed(const uint8_t* pIn, uint64_t length, uint64_t offset);
    bool WriteWholeFile(const uint8_t* pIn, uint64_t length, uint64_t offset);
    // Whether [offset, offset + length) meets the window.
    bool OverlapsWindow(uint64_t offset, uint64_t length) const;

    File m_file;
    uint32_t m_pageSize = 1;
    uint32_t m_numPagesMax = 0;
    vmk::vector<uint8_t> m_buffer;
    bool m_bufferDirty = false;
    // File offset of the window's first byte, and how many bytes it holds.
    uint64_t m_bufferOffset = 0;
    uint64_t m_bufferValid = 0;
    // The changed part of the window, relative to its start.
    uint64_t m_dirtyFirst = 0;
    uint64_t m_dirtyEnd = 0;
};

} // namespace zun::tidemark
