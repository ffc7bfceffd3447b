#include "tests/support/content/BillboardBodyWriter.h"

#include <cstring>

namespace zun::testcontent {

namespace {

void AppendBillboardLittle16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendBillboardLittleFloat(Bytes& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

// `count` billboards, each with its own id of the chosen kind (0, 1, ...).
BillboardBodyDesc BillboardsWithDistinctIDs(BrokenBillboardBody kind, uint16_t count)
{
    BillboardBodyDesc desc;
    for (uint16_t i = 0; i < count; ++i) {
        BillboardDesc billboard;
        billboard.x = static_cast<float>(i);
        if (kind == BrokenBillboardBody::TOO_MANY_FACE_LABELS) {
            billboard.faceLabel = i;
        } else if (kind == BrokenBillboardBody::TOO_MANY_BONES) {
            billboard.bone = i;
        } else {
            billboard.billboardLabel = i;
        }
        desc.billboards.push_back(billboard);
    }
    return desc;
}

uint16_t BillboardLimitOf(BrokenBillboardBody kind)
{
    switch (kind) {
    case BrokenBillboardBody::TOO_MANY_FACE_LABELS:
        return 32;
    case BrokenBillboardBody::TOO_MANY_BONES:
        return 56;
    case BrokenBillboardBody::TOO_MANY_BILLBOARD_LABELS:
        return 10;
    case BrokenBillboardBody::TOO_MANY_VERTICES:
        return 16384;
    default:
        return 3;
    }
}

} // namespace

void AppendBillboardBody(Bytes& out, const BillboardBodyDesc& desc)
{
    AppendBillboardLittle16(out, desc.count.value_or(static_cast<uint16_t>(desc.billboards.size())));
    for (const BillboardDesc& billboard : desc.billboards) {
        AppendBillboardLittleFloat(out, billboard.x);
        AppendBillboardLittleFloat(out, billboard.y);
        AppendBillboardLittleFloat(out, billboard.z);
        AppendBillboardLittleFloat(out, billboard.width);
        AppendBillboardLittleFloat(out, billboard.height);
        AppendBillboardLittle16(out, billboard.colour);
        out.push_back(billboard.alpha);
        AppendBillboardLittle16(out, billboard.faceLabel);
        AppendBillboardLittle16(out, billboard.bone);
        AppendBillboardLittle16(out, billboard.billboardLabel);
        out.push_back(static_cast<uint8_t>(billboard.depthOffset));
    }
}

Bytes WriteBillboardBody(const BillboardBodyDesc& desc)
{
    Bytes out;
    AppendBillboardBody(out, desc);
    return out;
}

BillboardBodyDesc BillboardBodyNearLimit(BrokenBillboardBody kind)
{
    const uint16_t limit = BillboardLimitOf(kind);
    if (kind == BrokenBillboardBody::TOO_MANY_VERTICES) {
        BillboardBodyDesc desc;
        desc.billboards.resize(limit - 1u);
        return desc;
    }
    if (kind == BrokenBillboardBody::TOO_MANY_FACE_LABELS || kind == BrokenBillboardBody::TOO_MANY_BONES ||
        kind == BrokenBillboardBody::TOO_MANY_BILLBOARD_LABELS) {
        return BillboardsWithDistinctIDs(kind, static_cast<uint16_t>(limit - 1u));
    }
    BillboardBodyDesc desc;
    desc.billboards.resize(limit);
    return desc;
}

Bytes WriteBrokenBillboardBody(BrokenBillboardBody kind)
{
    switch (kind) {
    case BrokenBillboardBody::EMPTY:
        return {};
    case BrokenBillboardBody::HALF_COUNT:
        return {0x01};
    case BrokenBillboardBody::COUNT_ABOVE_RECORDS: {
        BillboardBodyDesc desc = BillboardBodyNearLimit(kind);
        desc.count = static_cast<uint16_t>(desc.billboards.size() + 1);
        return WriteBillboardBody(desc);
    }
    case BrokenBillboardBody::SHORT_LAST_RECORD: {
        Bytes out = WriteBillboardBody(BillboardBodyNearLimit(kind));
        out.pop_back();
        return out;
    }
    case BrokenBillboardBody::TOO_MANY_VERTICES: {
        BillboardBodyDesc desc;
        desc.billboards.resize(BillboardLimitOf(kind));
        return WriteBillboardBody(desc);
    }
    case BrokenBillboardBody::TOO_MANY_FACE_LABELS:
    case BrokenBillboardBody::TOO_MANY_BONES:
    case BrokenBillboardBody::TOO_MANY_BILLBOARD_LABELS:
        return WriteBillboardBody(BillboardsWithDistinctIDs(kind, BillboardLimitOf(kind)));
    }
    return {};
}

} // namespace zun::testcontent
