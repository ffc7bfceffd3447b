#include "libs/graphics/kestrel7/animation/BlendTreeNode.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/SampledPoseAnimationSampler.h"

#include <algorithm>

namespace zun::graphics {

void AnimationBlendTreeNode::Evaluate(std::span<JointPose> jointPosesOut, std::span<const LabelCentre>, const void*)
{
    SampledPoseAnimationSampler sampler;
    sampler.SamplePoses(m_animationInfo);
    const size_t count = std::min(sampler.m_latestPoses.size(), jointPosesOut.size());
    std::copy_n(sampler.m_latestPoses.begin(), count, jointPosesOut.begin());
}

const SkeletonRef& AnimationBlendTreeNode::GetSkeleton() const
{
    static const SkeletonRef s_empty;
    return m_animationInfo.m_animation != nullptr ? m_skeleton : s_empty;
}

} // namespace zun::graphics
