#include "libs/xr4/caching/Xr4DiskCacheRow.h"

#include "libs/codec/Crc32.h"
#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/caching/Xr4DiskFileFormat.h"

#include <zlib.h>

#include <cstring>

namespace zun {

bool Xr4DiskCacheRow::IsEnveloped(std::span<const uint8_t> row)
{
    return row.size() >= sizeof(MAGIC) && memcmp(row.data(), MAGIC, sizeof(MAGIC)) == 0;
}

void Xr4DiskCacheRow::Envelope(std::span<const uint8_t> decoded, vmk::vector<uint8_t>& row)
{
    uLongf compressedLength = compressBound(uLong(decoded.size()));
    row.resize(ENVELOPE_HEADER_SIZE + compressedLength);
    memcpy(row.data(), MAGIC, sizeof(MAGIC));
    const uint32_t length = uint32_t(decoded.size());
    row[4] = uint8_t(length >> 24);
    row[5] = uint8_t(length >> 16);
    row[6] = uint8_t(length >> 8);
    row[7] = uint8_t(length);
    static const uint8_t s_empty = 0;
    const int result = compress(row.data() + ENVELOPE_HEADER_SIZE, &compressedLength,
                                decoded.empty() ? &s_empty : decoded.data(), uLong(decoded.size()));
    // compressBound leaves room for any input: only a broken zlib fails here.
    ZUN_ASSERT(result == Z_OK);
    row.resize(ENVELOPE_HEADER_SIZE + compressedLength);
}

Xr4DiskCacheRow::DecodeResult Xr4DiskCacheRow::Decode(std::span<const uint8_t> row, Xr4DiskCacheFormat format,
                                                      uint32_t expectedCrc, uint32_t fileCount, CheckedPacket& out)
{
    out = CheckedPacket();
    if (row.empty()) {
        return DecodeResult::DAMAGED;
    }
    if (IsEnveloped(row)) {
        if (row.size() <= ENVELOPE_HEADER_SIZE) {
            return DecodeResult::OK;
        }
        const uint64_t length =
            (uint64_t(row[4]) << 24) | (uint64_t(row[5]) << 16) | (uint64_t(row[6]) << 8) | uint64_t(row[7]);
        if (length == 0) {
            return DecodeResult::OK;
        }
        // Refused before anything is allocated for it; a zlib stream can
        // unpack to about a thousand times its size, no more.
        if (length > Xr4Compression::MAX_UNPACKED_SIZE || length / 1032 > row.size()) {
            return DecodeResult::DAMAGED;
        }
        out.ResizeUninitialised(length);
        uLongf unpacked = uLongf(length);
        const int result = uncompress(out.GetData(), &unpacked, row.data() + ENVELOPE_HEADER_SIZE,
                                      uLong(row.size() - ENVELOPE_HEADER_SIZE));
        if (result != Z_OK || unpacked != length) {
            out = CheckedPacket();
            return DecodeResult::DAMAGED;
        }
        return DecodeResult::OK;
    }
    if (format != Xr4DiskCacheFormat::SERVER_COMPRESSED) {
        return DecodeResult::DAMAGED;
    }
    if (Crc32(row.data(), row.size()) != expectedCrc) {
        return DecodeResult::DAMAGED;
    }
    int32_t failed = 0;
    CheckedPacket decompressed = Xr4Compression::Decompress(row, failed);
    if (failed != 0) {
        return DecodeResult::DAMAGED;
    }
    if (fileCount >= 2) {
        if (!Xr4DiskFileFormat::WriteGroup(out, decompressed, 0, uint32_t(decompressed.GetSize()), fileCount)) {
            return DecodeResult::DAMAGED;
        }
        return DecodeResult::OK;
    }
    out = std::move(decompressed);
    out.SetPos(0);
    return DecodeResult::OK;
}

} // namespace zun
