#pragma once
// Plays a keyframe Animation by evaluating its curves at the exact time on
// every update; skinning matrices are computed only when asked for. Labels
// are not animated: their output is the defaults.

#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/vmk/Containers.h"

namespace zun::graphics {

class RealtimePoseAnimationSampler : public AnimationSampler {
public:
    // Without a keyframe set nothing happens (not even the updated flag).
    void Update(std::span<const LabelCentre> context, const void* pExtra) override;
    // A label without a joint, or a joint without a pose, gives the identity.
    void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                       const void* pExtra) override;
    // Only the joint's parent chain is computed; a label without a joint
    // leaves the point as it is.
    void TransformPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void* pExtra) override;
    void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind) override;

    AnimationInfo m_animationInfo;
    vmk::vector<JointPose> m_jointPoses;
};

} // namespace zun::graphics
