#include "libs/graphics/kestrel7/animation/RealtimePoseAnimationSampler.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationTiming.h"
#include "libs/graphics/kestrel7/animation/Pose.h"
#include "libs/graphics/kestrel7/animation/PoseSkinning.h"
#include "libs/graphics/kestrel7/animation/SampledPoseAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

void RealtimePoseAnimationSampler::Update(std::span<const LabelCentre>, const void*)
{
    ZUN_ASSERT(m_animationInfo.m_animation != nullptr);
    const Animation& animation = *m_animationInfo.m_animation;
    if (animation.m_keyFrameSet == nullptr) {
        return;
    }
    const AnimKeyFrameSet& set = *animation.m_keyFrameSet;
    float fraction = 0.0f;
    int32_t frame = GetPoseFrameAtTime(ElapsedSince(m_animationInfo.m_startTime), animation,
                                       m_animationInfo.m_loopFrames, m_animationInfo.m_loopMode, fraction);
    if (frame < 0) {
        // A set of one frame: its only pose.
        frame = 0;
        fraction = 0.0f;
    }
    ZUN_ASSERT(!animation.m_sampledPoses.empty());
    const uint64_t joints = animation.m_sampledPoses[0].size();
    m_jointPoses.assign(joints, JointPose{});
    AnimKeyCurveCacheSet caches(set);
    set.Sample(int32_t(joints), m_jointPoses, caches, float(frame) + fraction);
    m_updated = true;
}

void RealtimePoseAnimationSampler::GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                                                 const void*)
{
    ZUN_ASSERT(m_animationInfo.m_animation != nullptr && m_animationInfo.m_animation->m_keyFrameSet != nullptr);
    const AnimKeyFrameSet& set = *m_animationInfo.m_animation->m_keyFrameSet;
    const AnimBase& base = *set.GetBase();
    const std::span<const BindPoseJoint> bindPose = BindPoseOf(base, set.GetBindID());
    vmk::vector<Matrix4x4> matrices;
    const bool posed = !m_jointPoses.empty() && bindPose.size() == m_jointPoses.size();
    if (posed) {
        matrices.resize(m_jointPoses.size());
        ComputeSkinningMatrices(m_jointPoses, bindPose, matrices);
    }
    const vmk::vector<int32_t>& labelJoints = base.GetLabelJoints();
    for (const BoneMapEntry& entry : boneMap) {
        ZUN_ASSERT(entry.slot < bones.size());
        const int32_t joint = entry.source < labelJoints.size() ? labelJoints[entry.source] : -1;
        bones[entry.slot] = joint >= 0 && uint32_t(joint) < matrices.size() ? ToBoneTransform(matrices[uint32_t(joint)])
                                                                            : IDENTITY_BONE_TABLE[0];
    }
}

void RealtimePoseAnimationSampler::TransformPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void*)
{
    ZUN_ASSERT(boneMap.size() == 1);
    ZUN_ASSERT(m_animationInfo.m_animation != nullptr && m_animationInfo.m_animation->m_keyFrameSet != nullptr);
    const AnimKeyFrameSet& set = *m_animationInfo.m_animation->m_keyFrameSet;
    const AnimBase& base = *set.GetBase();
    const std::span<const BindPoseJoint> bindPose = BindPoseOf(base, set.GetBindID());
    const vmk::vector<int32_t>& labelJoints = base.GetLabelJoints();
    const uint16_t label = boneMap[0].source;
    const int32_t joint = label < labelJoints.size() ? labelJoints[label] : -1;
    if (joint < 0 || uint32_t(joint) >= m_jointPoses.size() || bindPose.size() != m_jointPoses.size()) {
        return;
    }
    const Matrix4x4 matrix = bindPose[uint32_t(joint)].worldBindMatrixInverse * Z_FLIP_MATRIX *
                             Pose::ComputeJointMatrix(joint, m_jointPoses, bindPose);
    ToBoneTransform(matrix).TransformPoint(point);
}

void RealtimePoseAnimationSampler::GetTransformData(std::span<float> output, std::span<const BoneMapEntry>,
                                                    LabelKind kind)
{
    SampledPoseAnimationSampler::WriteDefaultLabels(output, kind);
}

} // namespace zun::graphics
