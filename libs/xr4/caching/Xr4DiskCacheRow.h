#pragma once
// The bytes of one disk-cache row (its DATA column) and its CRC column.
//
// Format 1 rows hold the decoded group in the zlib row envelope:
//   0  magic 5A 4C 42 01 ("ZLB" and 1)
//   4  uncompressed length, 32-bit big-endian
//   8  zlib `compress` output over the decoded bytes
// A row is recognised as enveloped by its magic alone. Format 2 rows hold
// the group's archive container exactly as the content server sent it; its
// CRC-32 is the group's CRC in the index, which is checked on every read.
//
// The CRC column is the index's CRC plus the format id (index rows: plus 1)
// in wrapping 32-bit arithmetic, stored as a signed integer.
//
// Rows are read from files: anything that does not decode is DAMAGED, never
// a stop.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/xr4/Xr4DiskCacheFormat.h"

#include <cstdint>
#include <span>

namespace zun {

class Xr4DiskCacheRow {
public:
    static constexpr uint8_t MAGIC[4] = {0x5A, 0x4C, 0x42, 0x01};
    static constexpr uint64_t ENVELOPE_HEADER_SIZE = 8;

    enum class DecodeResult : uint8_t { OK, DAMAGED };

    static bool IsEnveloped(std::span<const uint8_t> row);
    // The CRC column of a group row of `format`, or of the index row.
    static int32_t CrcColumn(int32_t crc, Xr4DiskCacheFormat format)
    {
        return int32_t(uint32_t(crc) + uint32_t(format));
    }
    static int32_t IndexCrcColumn(int32_t crc) { return int32_t(uint32_t(crc) + 1); }

    // The envelope around `decoded` into `row` (replaced).
    static void Envelope(std::span<const uint8_t> decoded, vmk::vector<uint8_t>& row);

    // Decodes a row into `out` (replaced, position 0). An enveloped row
    // inflates to exactly its stated length (one of 8 bytes or fewer, or of
    // length 0, is an empty group). A row without the envelope must be of
    // format 2: its CRC-32 must be `expectedCrc`, its container must unpack,
    // and with `fileCount` of 2 or more it is converted to the disk
    // group-file layout.
    static DecodeResult Decode(std::span<const uint8_t> row, Xr4DiskCacheFormat format, uint32_t expectedCrc,
                               uint32_t fileCount, CheckedPacket& out);
};

} // namespace zun
