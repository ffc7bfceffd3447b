#pragma once
// Plays a keyframe Animation by blending the two nearest pose frames the
// animation sampled when it was built, and computes every joint's skinning
// matrix during the update, so that the getters only gather. Labels are not
// animated: their output is the defaults.

#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Containers.h"

namespace zun::graphics {

class SampledPoseAnimationSampler : public AnimationSampler {
public:
    void Update(std::span<const LabelCentre> context, const void* pExtra) override;
    // A label without a joint, or a joint without a matrix, gives the
    // identity.
    void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                       const void* pExtra) override;
    void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind) override;

    // m_latestPoses = the pre-sampled frames around the time, blended.
    // Without a keyframe set nothing happens.
    void SamplePoses(const AnimationInfo& animInfo);

    // Defaults of the kind from the start of its default table.
    static void WriteDefaultLabels(std::span<float> output, LabelKind kind);

    AnimationInfo m_animationInfo;
    vmk::vector<JointPose> m_latestPoses;
    vmk::vector<Matrix4x4> m_skinningMatrices;
};

} // namespace zun::graphics
