#include "libs/graphics/kestrel7/animation/SampledPoseAnimationSampler.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationTiming.h"
#include "libs/graphics/kestrel7/animation/Pose.h"
#include "libs/graphics/kestrel7/animation/PoseSkinning.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::graphics {

void SampledPoseAnimationSampler::SamplePoses(const AnimationInfo& animInfo)
{
    ZUN_ASSERT(animInfo.m_animation != nullptr);
    const Animation& animation = *animInfo.m_animation;
    if (animation.m_keyFrameSet == nullptr) {
        return;
    }
    const uint32_t sampled = uint32_t(animation.m_sampledPoses.size());
    ZUN_ASSERT(sampled > 0);
    float fraction = 0.0f;
    int32_t before = GetPoseFrameAtTime(ElapsedSince(animInfo.m_startTime), animation, animInfo.m_loopFrames,
                                        animInfo.m_loopMode, fraction);
    if (before < 0) {
        // A set of one frame: its only pose.
        before = 0;
        fraction = 0.0f;
    }
    int32_t after = before + 1;
    if (uint32_t(after) >= sampled) {
        const uint32_t frames = animation.GetFrameCount();
        if (IsRepeating(frames, animInfo.m_loopFrames, animInfo.m_loopMode)) {
            after = int32_t(frames) - animInfo.m_loopFrames;
        } else {
            after = animInfo.m_loopFrames == -1 && animInfo.m_wrapToFirst ? 0 : before;
        }
    }
    ZUN_ASSERT(uint32_t(before) < sampled && uint32_t(after) < sampled);
    const vmk::Array<JointPose>& beforePoses = animation.m_sampledPoses[uint32_t(before)];
    const vmk::Array<JointPose>& afterPoses = animation.m_sampledPoses[uint32_t(after)];
    m_latestPoses.assign(beforePoses.size(), JointPose{});
    ZUN_ASSERT(m_latestPoses.size() == afterPoses.size());
    Pose::Interpolate(std::span<const JointPose>(beforePoses.data(), beforePoses.size()),
                      std::span<const JointPose>(afterPoses.data(), afterPoses.size()), fraction, m_latestPoses);
}

void SampledPoseAnimationSampler::Update(std::span<const LabelCentre>, const void*)
{
    ZUN_ASSERT(m_animationInfo.m_animation != nullptr);
    const Animation& animation = *m_animationInfo.m_animation;
    if (animation.m_keyFrameSet == nullptr) {
        return;
    }
    SamplePoses(m_animationInfo);
    const AnimKeyFrameSet& set = *animation.m_keyFrameSet;
    const std::span<const BindPoseJoint> bindPose = BindPoseOf(*set.GetBase(), set.GetBindID());
    m_skinningMatrices.clear();
    if (!m_latestPoses.empty() && bindPose.size() == m_latestPoses.size()) {
        m_skinningMatrices.resize(m_latestPoses.size());
        ComputeSkinningMatrices(m_latestPoses, bindPose, m_skinningMatrices);
    }
    m_updated = true;
}

void SampledPoseAnimationSampler::GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                                                const void*)
{
    ZUN_ASSERT(m_animationInfo.m_animation != nullptr && m_animationInfo.m_animation->m_keyFrameSet != nullptr);
    const vmk::vector<int32_t>& labelJoints = m_animationInfo.m_animation->m_keyFrameSet->GetBase()->GetLabelJoints();
    for (const BoneMapEntry& entry : boneMap) {
        ZUN_ASSERT(entry.slot < bones.size());
        const int32_t joint = entry.source < labelJoints.size() ? labelJoints[entry.source] : -1;
        bones[entry.slot] = joint >= 0 && uint32_t(joint) < m_skinningMatrices.size()
                                ? ToBoneTransform(m_skinningMatrices[uint32_t(joint)])
                                : IDENTITY_BONE_TABLE[0];
    }
}

void SampledPoseAnimationSampler::GetTransformData(std::span<float> output, std::span<const BoneMapEntry>,
                                                   LabelKind kind)
{
    WriteDefaultLabels(output, kind);
}

void SampledPoseAnimationSampler::WriteDefaultLabels(std::span<float> output, LabelKind kind)
{
    const std::span<const float> table = kind == LabelKind::LABEL
                                             ? std::span<const float>(DEFAULT_LABEL_TABLE)
                                             : std::span<const float>(DEFAULT_BILLBOARD_LABEL_TABLE);
    ZUN_ASSERT(!output.empty() && output.size() <= table.size());
    std::copy_n(table.begin(), output.size(), output.begin());
}

} // namespace zun::graphics
