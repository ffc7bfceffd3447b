#pragma once
// A node of an animation blend tree: it writes the joint poses of a skeleton
// and names that skeleton. The two node kinds the animation state fills:
// - AnimationBlendTreeNode: the poses of one keyframe animation at the
//   current time (as the sampled pose sampler blends them);
// - SkeletonBlendTreeNode: a skeleton only; the poses keep their values.

#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class AnimBase;

struct SkeletonRef {
    vmk::shared_ptr<AnimBase> base;
    uint8_t bindPoseIndex = 0;
};

class BlendTreeNode {
public:
    virtual ~BlendTreeNode() = default;
    virtual void Evaluate(std::span<JointPose> jointPosesOut, std::span<const LabelCentre> context,
                          const void* pExtra) = 0;
    virtual const SkeletonRef& GetSkeleton() const = 0;
};

class AnimationBlendTreeNode : public BlendTreeNode {
public:
    // Copies at most as many poses as the output holds.
    void Evaluate(std::span<JointPose> jointPosesOut, std::span<const LabelCentre> context,
                  const void* pExtra) override;
    // The shared empty reference while no animation is given.
    const SkeletonRef& GetSkeleton() const override;

    AnimationInfo m_animationInfo;
    SkeletonRef m_skeleton;
};

class SkeletonBlendTreeNode : public BlendTreeNode {
public:
    void Evaluate(std::span<JointPose>, std::span<const LabelCentre>, const void*) override {}
    const SkeletonRef& GetSkeleton() const override { return m_skeleton; }

    SkeletonRef m_skeleton;
};

} // namespace zun::graphics
