#include "tests/support/content/ModelPacketWriter.h"

#include <bit>

namespace zun::testcontent {

namespace {

void PutLE16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLE32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutPoint(Bytes& out, const ModelPointDesc& point)
{
    PutLE32(out, std::bit_cast<uint32_t>(point.x));
    PutLE32(out, std::bit_cast<uint32_t>(point.y));
    PutLE32(out, std::bit_cast<uint32_t>(point.z));
    PutLE16(out, point.label);
}

} // namespace

Bytes WriteModelPacket(const ModelPacketDesc& desc)
{
    Bytes out;
    out.push_back(desc.type);
    out.push_back(desc.version);
    out.push_back(desc.reserved);
    PutLE16(out, desc.geometryCount.value_or(static_cast<uint16_t>(desc.geometry.size())));
    out.push_back(desc.billboardCount.value_or(static_cast<uint8_t>(desc.billboards.size())));
    out.push_back(desc.emitterCount.value_or(static_cast<uint8_t>(desc.emitters.size())));
    out.push_back(desc.effectorCount.value_or(static_cast<uint8_t>(desc.effectors.size())));
    for (const ModelGeometrySectionDesc& section : desc.geometry) {
        PutLE32(out, section.flags);
        out.push_back(section.partTag);
        PutLE16(out, section.material);
        AppendBytes(out, section.body);
    }
    for (const ModelBillboardSectionDesc& section : desc.billboards) {
        out.push_back(section.partTag);
        PutLE16(out, section.firstMaterial);
        PutLE16(out, section.secondMaterial);
        AppendBytes(out, section.body);
    }
    for (const ModelEmitterDesc& emitter : desc.emitters) {
        PutLE16(out, emitter.id);
        for (const ModelPointDesc& point : emitter.points) {
            PutPoint(out, point);
        }
    }
    for (const ModelEffectorDesc& effector : desc.effectors) {
        PutLE16(out, effector.id);
        PutPoint(out, effector.point);
    }
    return out;
}

} // namespace zun::testcontent
