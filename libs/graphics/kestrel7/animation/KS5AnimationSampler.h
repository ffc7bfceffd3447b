#pragma once
// Plays an Animation of kestrel5 frames: each update picks the current and
// next frame from the clock and applies the pair, blended at the position
// between them, to a VertexTransformData; the getters copy bones and label
// values out through the maps. With a shared target set it writes into
// another sampler's results instead (the second layer of a masked sampler),
// and with a mask it applies only the transforms whose mask byte is its
// mask value (ORIGIN transforms always set the pivot).

#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"

namespace zun::graphics {

class KS5AnimationSampler : public AnimationSampler {
public:
    void Update(std::span<const LabelCentre> context, const void* pExtra) override;
    // A bone beyond the results gives the identity.
    void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                       const void* pExtra) override;
    void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind) override;
    // Unconfigured: no shared target, mask or secondary animation; mask
    // value 1.
    void Reset() override;

    // The results the getters read: the shared target when set.
    const VertexTransformData& GetResults() const
    {
        return m_pSharedTransformData != nullptr ? *m_pSharedTransformData : m_transformData;
    }

    VertexTransformData m_transformData;
    VertexTransformData* m_pSharedTransformData = nullptr;
    // One byte per transform of the skeleton; empty: no mask.
    std::span<const uint8_t> m_transformMask;
    uint8_t m_maskValue = 1;
    AnimationInfo m_animationInfo;
    // A second animation that writes into these results: counted when they
    // are sized.
    const AnimationInfo* m_pSecondaryAnimationInfo = nullptr;
};

} // namespace zun::graphics
