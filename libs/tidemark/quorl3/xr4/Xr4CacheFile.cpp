#include "libs/tidemark/quorl3/xr4/Xr4CacheFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zun::tidemark {

namespace {

// A whole-file buffer never holds more than this; bytes beyond it are not
// loaded (the cache's index files stay far below it).
constexpr uint64_t MAX_WHOLE_FILE = uint64_t(16) << 20;
constexpr int MAX_BUFFERS_PER_CALL = IOV_MAX;
// Writes of many small pieces (a sector's header and its data, for every
// sector) are gathered into one buffer and written with one pwrite up to
// this size: the kernel walks each piece of a pwritev on its own, and the
// copy costs less than that walk.
constexpr uint64_t GATHER_LIMIT = uint64_t(1) << 20;
constexpr int GATHER_FROM_PIECES = 8;
// Peeks of this many bytes or more move the window to the run.
constexpr uint64_t LONG_PEEK = uint64_t(32) << 10;

uint64_t RoundUp(uint64_t value, uint64_t step)
{
    return (value + step - 1) / step * step;
}

// Calls `transfer` with the bytes done so far until `length` are done, an
// error other than EINTR, or nothing moved (end of file); the bytes done.
template <class Transfer>
uint64_t TransferAll(uint64_t length, Transfer transfer)
{
    uint64_t done = 0;
    while (done < length) {
        const ssize_t moved = transfer(done);
        if (moved > 0) {
            done += uint64_t(moved);
        } else if (moved != -1 || errno != EINTR) {
            break;
        }
    }
    return done;
}

uint64_t TotalLength(const iovec* pBuffers, int count)
{
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += pBuffers[i].iov_len;
    }
    return total;
}

// Skips `done` bytes of the buffers: the index of the first buffer with
// bytes left, whose start and length are adjusted in `first`.
int SkipBytes(const iovec* pBuffers, int count, uint64_t done, iovec& first)
{
    int index = 0;
    while (index < count && done >= pBuffers[index].iov_len) {
        done -= pBuffers[index].iov_len;
        ++index;
    }
    if (index < count) {
        first.iov_base = static_cast<uint8_t*>(pBuffers[index].iov_base) + done;
        first.iov_len = pBuffers[index].iov_len - done;
    }
    return index;
}

} // namespace

Xr4CacheFile::~Xr4CacheFile()
{
    Close();
}

int32_t Xr4CacheFile::Open(const FilePath& path, int openFlags, uint32_t pageSize, uint32_t pageCount)
{
    Close();
    int32_t error = 0;
    m_file = File(path, openFlags | O_CLOEXEC, &error);
    if (!m_file.IsOpen() && error == ENOENT) {
        m_file = File(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, &error);
    }
    if (!m_file.IsOpen()) {
        return error != 0 ? error : EIO;
    }
    m_pageSize = pageSize == 0 ? 1 : pageSize;
    m_numPagesMax = pageCount;
    m_bufferDirty = false;
    m_bufferOffset = 0;
    m_bufferValid = 0;
    m_buffer.clear();
    if (m_numPagesMax > 0) {
        m_buffer.resize(uint64_t(m_pageSize) * m_numPagesMax);
        return 0;
    }
    const int64_t size = GetSize();
    if (size < 0) {
        const int32_t sizeError = errno != 0 ? errno : EIO;
        m_file.Close();
        return sizeError;
    }
    const uint64_t loaded = std::min<uint64_t>(uint64_t(size), MAX_WHOLE_FILE);
    m_buffer.resize(RoundUp(loaded, m_pageSize));
    uint64_t read = 0;
    if (loaded > 0 && !ReadFile(m_buffer.data(), loaded, 0, &read)) {
        const int32_t readError = errno != 0 ? errno : EIO;
        m_file.Close();
        return readError;
    }
    m_bufferValid = loaded;
    return 0;
}

bool Xr4CacheFile::Close()
{
    if (!m_file.IsOpen()) {
        return true;
    }
    const bool written = WriteBack();
    const bool closed = m_file.Close();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_bufferValid = 0;
    m_bufferOffset = 0;
    return written && closed;
}

int64_t Xr4CacheFile::GetSize()
{
    if (!m_file.IsOpen()) {
        return -1;
    }
    if (IsWholeFile() && !m_buffer.empty()) {
        return int64_t(m_bufferValid);
    }
    struct stat status {};
    if (fstat(m_file.GetFileHandle(), &status) != 0) {
        return -1;
    }
    uint64_t size = uint64_t(status.st_size);
    if (m_bufferDirty) {
        size = std::max(size, m_bufferOffset + m_dirtyEnd);
    }
    return int64_t(size);
}

bool Xr4CacheFile::ReadFile(void* pDestination, uint64_t length, uint64_t offset, uint64_t* pRead)
{
    auto* pOut = static_cast<uint8_t*>(pDestination);
    const uint64_t done = TransferAll(length, [&](uint64_t at) {
        return pread(m_file.GetFileHandle(), pOut + at, length - at, off_t(offset + at));
    });
    if (pRead != nullptr) {
        *pRead = done;
    }
    return done == length;
}

bool Xr4CacheFile::WriteFile(const void* pSource, uint64_t length, uint64_t offset)
{
    const auto* pIn = static_cast<const uint8_t*>(pSource);
    return TransferAll(length, [&](uint64_t at) {
               return pwrite(m_file.GetFileHandle(), pIn + at, length - at, off_t(offset + at));
           }) == length;
}

void Xr4CacheFile::MarkDirty(uint64_t first, uint64_t end)
{
    if (!m_bufferDirty) {
        m_bufferDirty = true;
        m_dirtyFirst = first;
        m_dirtyEnd = end;
        return;
    }
    m_dirtyFirst = std::min(m_dirtyFirst, first);
    m_dirtyEnd = std::max(m_dirtyEnd, end);
}

bool Xr4CacheFile::OverlapsWindow(uint64_t offset, uint64_t length) const
{
    return m_bufferValid > 0 && offset < m_bufferOffset + m_bufferValid && m_bufferOffset < offset + length;
}

bool Xr4CacheFile::WriteBack()
{
    if (!m_bufferDirty || !m_file.IsOpen()) {
        return true;
    }
    if (!WriteFile(m_buffer.data() + m_dirtyFirst, m_dirtyEnd - m_dirtyFirst, m_bufferOffset + m_dirtyFirst)) {
        return false;
    }
    m_bufferDirty = false;
    return true;
}

bool Xr4CacheFile::InvalidateWindow()
{
    if (IsWholeFile()) {
        return true;
    }
    const bool written = WriteBack();
    if (written) {
        m_bufferValid = 0;
        m_bufferOffset = 0;
    }
    return written;
}

bool Xr4CacheFile::Read(void* pDestination, uint64_t length, uint64_t offset)
{
    if (!m_file.IsOpen()) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    if (offset + length < offset) {
        return false;
    }
    auto* pOut = static_cast<uint8_t*>(pDestination);
    if (IsWholeFile()) {
        if (offset + length > m_bufferValid) {
            return false;
        }
        memcpy(pOut, m_buffer.data() + offset, length);
        return true;
    }
    return ReadWindowed(pOut, length, offset);
}

bool Xr4CacheFile::ReadWindowed(uint8_t* pOut, uint64_t length, uint64_t offset)
{
    while (length > 0) {
        const uint64_t windowEnd = m_bufferOffset + m_bufferValid;
        if (offset >= m_bufferOffset && offset < windowEnd) {
            const uint64_t take = std::min(length, windowEnd - offset);
            memcpy(pOut, m_buffer.data() + (offset - m_bufferOffset), take);
            pOut += take;
            offset += take;
            length -= take;
            continue;
        }
        if (offset == windowEnd && m_bufferValid < Capacity()) {
            // Grow the window over the request, in whole pages.
            const uint64_t wanted = std::min(RoundUp(m_bufferValid + length, m_pageSize), Capacity());
            uint64_t got = 0;
            ReadFile(m_buffer.data() + m_bufferValid, wanted - m_bufferValid, windowEnd, &got);
            if (got == 0) {
                return false;
            }
            m_bufferValid += got;
            continue;
        }
        if (length > m_pageSize) {
            // The file must hold everything written so far, also where the
            // range only passes by the window.
            if (!WriteBack()) {
                return false;
            }
            return ReadFile(pOut, length, offset, nullptr);
        }
        if (!WriteBack()) {
            return false;
        }
        m_bufferOffset = offset;
        m_bufferValid = 0;
    }
    return true;
}

bool Xr4CacheFile::Write(const void* pSource, uint64_t length, uint64_t offset)
{
    if (!m_file.IsOpen()) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    if (offset + length < offset) {
        return false;
    }
    const auto* pIn = static_cast<const uint8_t*>(pSource);
    return IsWholeFile() ? WriteWholeFile(pIn, length, offset) : WriteWindowed(pIn, length, offset);
}

bool Xr4CacheFile::WriteWholeFile(const uint8_t* pIn, uint64_t length, uint64_t offset)
{
    const uint64_t end = offset + length;
    if (end > MAX_WHOLE_FILE) {
        return false;
    }
    if (end > m_buffer.size()) {
        m_buffer.resize(RoundUp(end, m_pageSize));
    }
    const uint64_t first = std::min(offset, m_bufferValid);
    if (offset > m_bufferValid) {
        // The gap reads as zeros and is stored as such.
        memset(m_buffer.data() + m_bufferValid, 0, offset - m_bufferValid);
    }
    memcpy(m_buffer.data() + offset, pIn, length);
    m_bufferValid = std::max(m_bufferValid, end);
    MarkDirty(first, end);
    return true;
}

bool Xr4CacheFile::WriteWindowed(const uint8_t* pIn, uint64_t length, uint64_t offset)
{
    while (length > 0) {
        const uint64_t windowEnd = m_bufferOffset + m_bufferValid;
        if (offset >= m_bufferOffset && offset < windowEnd) {
            const uint64_t take = std::min(length, windowEnd - offset);
            const uint64_t at = offset - m_bufferOffset;
            memcpy(m_buffer.data() + at, pIn, take);
            MarkDirty(at, at + take);
            pIn += take;
            offset += take;
            length -= take;
            continue;
        }
        if (offset == windowEnd && m_bufferValid < Capacity()) {
            const uint64_t take = std::min(length, Capacity() - m_bufferValid);
            memcpy(m_buffer.data() + m_bufferValid, pIn, take);
            MarkDirty(m_bufferValid, m_bufferValid + take);
            m_bufferValid += take;
            pIn += take;
            offset += take;
            length -= take;
            continue;
        }
        if (!WriteBack()) {
            return false;
        }
        if (length < m_pageSize) {
            m_bufferOffset = offset;
            m_bufferValid = 0;
            continue;
        }
        if (!WriteFile(pIn, length, offset)) {
            return false;
        }
        if (OverlapsWindow(offset, length)) {
            m_bufferValid = 0;
        }
        return true;
    }
    return true;
}

const uint8_t* Xr4CacheFile::Peek(uint64_t offset, uint64_t length, uint64_t& available)
{
    available = 0;
    if (!m_file.IsOpen() || length == 0) {
        return nullptr;
    }
    const uint64_t windowEnd = m_bufferOffset + m_bufferValid;
    if (IsWholeFile()) {
        if (offset >= windowEnd) {
            return nullptr;
        }
        available = std::min(length, windowEnd - offset);
        return m_buffer.data() + offset;
    }
    const bool starts = offset >= m_bufferOffset && offset < windowEnd;
    if (!starts || offset + length > windowEnd) {
        // A long run moves the window rather than extending it: the file is
        // read into the start of the buffer, memory that the last run left
        // in the processor's caches, and not further on into cold memory.
        if (starts && m_bufferValid < Capacity() && length < LONG_PEEK) {
            // Grow the window over the run, in whole pages.
            const uint64_t wanted = std::min(RoundUp(offset + length - m_bufferOffset, m_pageSize), Capacity());
            uint64_t got = 0;
            ReadFile(m_buffer.data() + m_bufferValid, wanted - m_bufferValid, windowEnd, &got);
            m_bufferValid += got;
        } else {
            if (!WriteBack()) {
                return nullptr;
            }
            m_bufferOffset = offset;
            m_bufferValid = 0;
            const uint64_t wanted = std::min(RoundUp(length, m_pageSize), Capacity());
            ReadFile(m_buffer.data(), wanted, offset, &m_bufferValid);
        }
    }
    const uint64_t end = m_bufferOffset + m_bufferValid;
    if (offset < m_bufferOffset || offset >= end) {
        return nullptr;
    }
    available = std::min(length, end - offset);
    return m_buffer.data() + (offset - m_bufferOffset);
}

uint64_t Xr4CacheFile::ReadVectored(const iovec* pBuffers, int count, uint64_t offset)
{
    if (!m_file.IsOpen()) {
        return 0;
    }
    const uint64_t total = TotalLength(pBuffers, count);
    if (IsWholeFile()) {
        uint64_t done = 0;
        for (int i = 0; i < count && offset + done < m_bufferValid; ++i) {
            const uint64_t take = std::min<uint64_t>(pBuffers[i].iov_len, m_bufferValid - (offset + done));
            if (take > 0) {
                memcpy(pBuffers[i].iov_base, m_buffer.data() + offset + done, take);
            }
            done += take;
        }
        return done;
    }
    // The file must hold what was written through the window.
    if (m_bufferDirty && OverlapsWindow(offset, total) && !WriteBack()) {
        return 0;
    }
    return TransferAll(total, [&](uint64_t at) {
        iovec first{};
        const int index = SkipBytes(pBuffers, count, at, first);
        iovec batch[MAX_BUFFERS_PER_CALL];
        int used = 0;
        batch[used++] = first;
        for (int i = index + 1; i < count && used < MAX_BUFFERS_PER_CALL; ++i) {
            batch[used++] = pBuffers[i];
        }
        return preadv(m_file.GetFileHandle(), batch, used, off_t(offset + at));
    });
}

bool Xr4CacheFile::WriteVectored(const iovec* pBuffers, int count, uint64_t offset)
{
    if (!m_file.IsOpen()) {
        return false;
    }
    if (IsWholeFile()) {
        for (int i = 0; i < count; ++i) {
            if (!Write(pBuffers[i].iov_base, pBuffers[i].iov_len, offset)) {
                return false;
            }
            offset += pBuffers[i].iov_len;
        }
        return true;
    }
    const uint64_t total = TotalLength(pBuffers, count);
    if (OverlapsWindow(offset, total)) {
        if (!WriteBack()) {
            return false;
        }
        m_bufferValid = 0;
    }
    if (count >= GATHER_FROM_PIECES && total <= GATHER_LIMIT) {
        // Per thread: writers of one file may run at once.
        thread_local std::vector<uint8_t> t_gathered;
        t_gathered.resize(total);
        uint64_t at = 0;
        for (int i = 0; i < count; ++i) {
            if (pBuffers[i].iov_len > 0) {
                memcpy(t_gathered.data() + at, pBuffers[i].iov_base, pBuffers[i].iov_len);
            }
            at += pBuffers[i].iov_len;
        }
        const uint8_t* const pGathered = t_gathered.data();
        return TransferAll(total, [&](uint64_t done) {
                   return pwrite(m_file.GetFileHandle(), pGathered + done, total - done, off_t(offset + done));
               }) == total;
    }
    return TransferAll(total, [&](uint64_t at) {
               iovec first{};
               const int index = SkipBytes(pBuffers, count, at, first);
               iovec batch[MAX_BUFFERS_PER_CALL];
               int used = 0;
               batch[used++] = first;
               for (int i = index + 1; i < count && used < MAX_BUFFERS_PER_CALL; ++i) {
                   batch[used++] = pBuffers[i];
               }
               return pwritev(m_file.GetFileHandle(), batch, used, off_t(offset + at));
           }) == total;
}

} // namespace zun::tidemark
