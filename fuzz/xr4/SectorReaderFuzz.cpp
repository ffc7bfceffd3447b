// Reads a group from a cache data file made of the input, as the cache does
// for an index entry: the first 13 bytes are the entry and the request
// (length and first sector, 3 bytes each; archive, 1; group, 2; expected
// CRC-32, 4, where 0 reads unchecked), the rest is the data file. The
// reader may refuse but never read outside its buffers or stop, and a group
// it accepts with a CRC has that CRC.

#include "libs/codec/Crc32.h"
#include "libs/tidemark/quorl3/xr4/Xr4CacheFile.h"
#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using zun::tidemark::Xr4CacheFile;
using zun::tidemark::Xr4FetchPriority;
using zun::tidemark::Xr4LocalCache;
using zun::tidemark::Xr4RequestData;
using zun::tidemark::Xr4RequestRecord;

constexpr size_t ENTRY_SIZE = 13;
// Groups up to 1 MiB keep the runs fast; longer ones take the same roads.
constexpr uint32_t LENGTH_MASK = (1u << 20) - 1;

struct Setup {
    Setup()
    {
        m_descriptor = memfd_create("sectors", MFD_CLOEXEC);
        if (m_descriptor == -1) {
            abort();
        }
        const std::string path = "/proc/self/fd/" + std::to_string(m_descriptor);
        // A small window, so that chains that wander leave it often.
        if (m_handle.Open(path.c_str(), O_RDONLY, 520, 8) != 0) {
            abort();
        }
    }
    int m_descriptor = -1;
    Xr4CacheFile m_handle;
    zun::tidemark::Xr4RequestStack m_done;
    Xr4LocalCache m_cache{&m_done};
};

uint32_t Big(const uint8_t* p, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static Setup s_setup;
    if (size < ENTRY_SIZE) {
        return 0;
    }
    if (ftruncate(s_setup.m_descriptor, 0) != 0 ||
        pwrite(s_setup.m_descriptor, pData + ENTRY_SIZE, size - ENTRY_SIZE, 0) != ssize_t(size - ENTRY_SIZE) ||
        !s_setup.m_handle.InvalidateWindow()) {
        abort();
    }
    Xr4RequestData record;
    const uint32_t crc = Big(pData + 9, 4);
    record.ResetForIssue(pData[6], int32_t(Big(pData + 7, 2)), Xr4RequestRecord{Xr4FetchPriority::URGENT, crc, 0});
    record.m_length = Big(pData, 3) & LENGTH_MASK;
    record.m_block = Big(pData + 3, 3);
    record.m_wasInIndex = record.m_block != 0;
    if (s_setup.m_cache.ReadSectors(s_setup.m_handle, record)) {
        const zun::CheckedPacket& group = *record.m_pData;
        if (group.GetSize() != record.m_length ||
            (crc != 0 && zun::Crc32(group.GetData(), group.GetSize()) != crc)) {
            abort();
        }
    }
    return 0;
}
