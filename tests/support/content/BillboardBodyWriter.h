#pragma once
// The billboard section body of the engine's model packets, written from a
// table for tests, benchmarks and fuzz seeds, apart from the client's
// decoder: a 16-bit billboard count, then 30-byte records. Little-endian;
// floats as their IEEE-754 single pattern. The broken variants each break
// one rule the decoder refuses.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zun::testcontent {

struct BillboardDesc {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    uint16_t colour = 0;
    uint8_t alpha = 255;
    // 0xFFFF: none.
    uint16_t faceLabel = 0xFFFF;
    uint16_t bone = 0xFFFF;
    uint16_t billboardLabel = 0xFFFF;
    int8_t depthOffset = 0;
};

struct BillboardBodyDesc {
    std::vector<BillboardDesc> billboards;
    // Written instead of the number of billboards when set.
    std::optional<uint16_t> count;
};

inline constexpr uint32_t BILLBOARD_RECORD_SIZE = 30;

void AppendBillboardBody(Bytes& out, const BillboardBodyDesc& desc);
Bytes WriteBillboardBody(const BillboardBodyDesc& desc);

enum class BrokenBillboardBody {
    // No count at all.
    EMPTY,
    // One byte of the count.
    HALF_COUNT,
    // The count names one billboard more than the records hold.
    COUNT_ABOVE_RECORDS,
    // The last record lacks its final byte.
    SHORT_LAST_RECORD,
    // 16384 whole records: 65536 vertices, past 16-bit indices.
    TOO_MANY_VERTICES,
    // One id past the per-batch limits: 32 face labels, 56 bones, 10
    // billboard labels.
    TOO_MANY_FACE_LABELS,
    TOO_MANY_BONES,
    TOO_MANY_BILLBOARD_LABELS,
};

// The table of a body that stays just inside the broken one's limit (for
// the count variants, a small whole body).
BillboardBodyDesc BillboardBodyNearLimit(BrokenBillboardBody kind);
Bytes WriteBrokenBillboardBody(BrokenBillboardBody kind);

} // namespace zun::testcontent
