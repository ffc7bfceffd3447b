#pragma once
// Plays two kestrel5 animations on one skeleton: transforms whose mask byte
// is 1 follow the first animation, those whose byte is 0 the second. Layer
// 0 sizes and resets the common results (counting both animations' frames)
// and applies its transforms; layer 1 applies its own on top, on the same
// thread.

#include "libs/graphics/kestrel7/animation/KS5AnimationSampler.h"

namespace zun::graphics {

class MaskedKS5AnimationSampler : public AnimationSampler {
public:
    void Update(std::span<const LabelCentre> context, const void* pExtra) override;
    void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                       const void* pExtra) override;
    void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind) override;
    // Clears the mask.
    void Reset() override;

    // Kept by the owner.
    std::span<const uint8_t> m_transformMask;
    KS5AnimationSampler m_layer0;
    KS5AnimationSampler m_layer1;
    AnimationInfo m_animationInfo0;
    AnimationInfo m_animationInfo1;
};

} // namespace zun::graphics
