#include "tests/support/content/EngineAnimWriter.h"

#include "tests/support/content/RecordFields.h"

#include <bit>

namespace zun::testcontent {

namespace {

void AppendKs5Float(Bytes& out, float value)
{
    AppendBig32(out, std::bit_cast<uint32_t>(value));
}

} // namespace

std::array<float, 16> IdentityRows(float tx, float ty, float tz)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
}

Bytes WriteKs5Base(const Ks5BaseDesc& desc)
{
    Bytes out;
    const uint32_t n = uint32_t(desc.kinds.size());
    AppendBig16(out, n);
    for (const uint8_t kind : desc.kinds) {
        out.push_back(kind);
    }
    // The two fields nothing reads: one byte, then two bytes per transform.
    for (uint32_t i = 0; i < n; ++i) {
        out.push_back(0xA5);
    }
    for (uint32_t i = 0; i < n; ++i) {
        AppendBig16(out, 0x5A5A);
    }
    for (uint32_t i = 0; i < n; ++i) {
        AppendSmart(out, i < desc.labels.size() ? uint32_t(desc.labels[i].size()) : 0);
    }
    for (uint32_t i = 0; i < n && i < desc.labels.size(); ++i) {
        for (const uint16_t label : desc.labels[i]) {
            AppendSmart(out, label);
        }
    }
    AppendBig16(out, uint16_t(desc.jointCountField.value_or(int16_t(desc.joints.size()))));
    out.push_back(desc.bindPoseCount);
    for (const Ks5JointDesc& joint : desc.joints) {
        AppendBig16(out, uint16_t(joint.parent));
        for (uint32_t b = 0; b < desc.bindPoseCount; ++b) {
            const std::array<float, 16> matrix = b < joint.matrices.size() ? joint.matrices[b] : IdentityRows();
            for (const float value : matrix) {
                AppendKs5Float(out, value);
            }
            const std::array<float, 3> vector = b < joint.vectors.size() ? joint.vectors[b] : std::array<float, 3>{};
            for (const float value : vector) {
                AppendKs5Float(out, value);
            }
        }
    }
    AppendBig16(out, uint16_t(desc.originJoints.size()));
    for (const int16_t joint : desc.originJoints) {
        AppendBig16(out, uint16_t(joint));
    }
    return out;
}

Bytes WriteKs5Frame(const Ks5FrameDesc& desc)
{
    Bytes out;
    out.push_back(desc.version);
    AppendBig16(out, desc.baseId);
    AppendBig16(out, uint32_t(desc.flags.size()));
    for (const uint8_t flag : desc.flags) {
        out.push_back(flag);
    }
    for (const int32_t value : desc.values) {
        AppendSignedSmart(out, value);
    }
    return out;
}

} // namespace zun::testcontent
