#include "libs/graphics/kestrel7/animation/KS5FramePair.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimationTransforms.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

void ApplyKS5FramePair(std::span<BoneTransform> bones, std::span<float> labelValues,
                       std::span<float> billboardValues, const AnimationFrameKS5& current,
                       const AnimationFrameKS5& next, std::span<const LabelCentre> labelTable,
                       const uint8_t* pMask, uint64_t maskSize, uint8_t maskValue, float t, bool sampledFrames)
{
    ZUN_ASSERT(current.GetBase() != nullptr);
    const AnimBase& base = *current.GetBase();
    const vmk::vector<FrameTransform>& before = current.GetTransforms();
    const vmk::vector<FrameTransform>& after = next.GetTransforms();
    float pivot[3] = {0.0f, 0.0f, 0.0f};
    uint64_t a = 0, b = 0;
    for (uint32_t i = 0; i < base.GetTransformCount(); ++i) {
        const AnimTransform* pKind = base.GetTransformType(i);
        const bool inA = a < before.size() && before[a].m_transform == int32_t(i);
        const bool inB = b < after.size() && after[b].m_transform == int32_t(i);
        if (!inA && !inB) {
            continue;
        }
        if (pMask != nullptr && pKind != AnimTransform::ORIGIN && (i >= maskSize || pMask[i] != maskValue)) {
            a += inA ? 1 : 0;
            b += inB ? 1 : 0;
            continue;
        }
        FrameTransform defaultRecord;
        defaultRecord.m_transform = int32_t(i);
        const float unit = pKind == AnimTransform::SCALE || pKind == AnimTransform::BILLBOARD_SCALE ? 1.0f : 0.0f;
        for (int c = 0; c < 3; ++c) {
            defaultRecord.value[c] = unit;
            defaultRecord.cosines[c] = 0.0f;
        }
        const FrameTransform& from = inA ? before[a++] : defaultRecord;
        const FrameTransform& to = inB ? after[b++] : defaultRecord;

        FrameTransform record;
        for (int c = 0; c < 3; ++c) {
            record.cosines[c] = 0.0f;
        }
        FrameTransform::Interpolate(record, from, to, pKind, t);
        if (sampledFrames) {
            for (int c = 0; c < 3; ++c) {
                pivot[c] = to.origin[c];
            }
        } else {
            ComputeTransformPivot(pKind, base, labelTable, bones, int32_t(i), record.originTransform, record.value,
                                  pivot);
        }
        if (pKind == AnimTransform::ORIGIN) {
            continue;
        }
        const vmk::vector<uint16_t>& ids = base.GetLabels(i);
        if (ApplyBoneTransform(pKind, ids, record.value, record.cosines, record.rotation, true, pivot, bones)) {
            continue;
        }
        if (ApplyLabelTransform(pKind, ids, record.value, labelValues, sampledFrames)) {
            continue;
        }
        ApplyBillboardTransform(pKind, ids, record.value, billboardValues);
    }
}

} // namespace zun::graphics
