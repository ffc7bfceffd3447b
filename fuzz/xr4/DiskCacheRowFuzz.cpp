// Decodes the input as the DATA of a disk-cache row. The first byte picks
// the archive's format (bit 0) and a file count (the rest); the expected
// CRC is the input's own, so that format-2 rows get past the check and
// into the container and group readers. A row may be refused, but nothing
// may read outside it, stop, or allocate more than the limits allow.

#include "libs/codec/Crc32.h"
#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/caching/Xr4DiskCacheRow.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const zun::Xr4DiskCacheFormat format = (pData[0] & 1) != 0 ? zun::Xr4DiskCacheFormat::SERVER_COMPRESSED
                                                                : zun::Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    const uint32_t fileCount = pData[0] >> 1;
    const std::span<const uint8_t> row(pData + 1, size - 1);
    zun::CheckedPacket out;
    const uint32_t crc = zun::Crc32(row.data(), row.size());
    if (zun::Xr4DiskCacheRow::Decode(row, format, crc, fileCount, out) == zun::Xr4DiskCacheRow::DecodeResult::OK &&
        out.GetSize() > zun::Xr4Compression::MAX_UNPACKED_SIZE + 4 * 128 + 5) {
        abort();
    }
    return 0;
}
