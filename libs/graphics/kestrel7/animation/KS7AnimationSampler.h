#pragma once
// Plays an Animation of kestrel7 frames: a copy of the current frame or a
// blend of the current and the next. With m_asyncUpdate, Update blends every
// bone on the pool worker into the sampler's own results and GetTransforms
// copies from them; without it, GetTransforms samples the requested bones at
// the time of the call. Label values are sampled when GetTransformData is
// called.

#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"

namespace zun::graphics {

class KS7AnimationSampler : public AnimationSampler {
public:
    void Update(std::span<const LabelCentre> context, const void* pExtra) override;
    // A bone beyond the results (asynchronous mode) or the frames (direct
    // mode) gives the identity.
    void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                       const void* pExtra) override;
    void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind) override;

    VertexTransformData m_transformData;
    AnimationInfo m_animInfo;
    bool m_asyncUpdate = false;
};

} // namespace zun::graphics
