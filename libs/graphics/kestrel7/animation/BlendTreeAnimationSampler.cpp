#include "libs/graphics/kestrel7/animation/BlendTreeAnimationSampler.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/BlendTreeNode.h"
#include "libs/graphics/kestrel7/animation/PoseSkinning.h"
#include "libs/graphics/kestrel7/animation/SampledPoseAnimationSampler.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

const BlendTreeNode& BlendTreeAnimationSampler::Root() const
{
    ZUN_ASSERT(m_ppRoot != nullptr && *m_ppRoot != nullptr);
    return **m_ppRoot;
}

void BlendTreeAnimationSampler::Update(std::span<const LabelCentre> context, const void* pExtra)
{
    ZUN_ASSERT(m_ppRoot != nullptr && *m_ppRoot != nullptr);
    BlendTreeNode& root = **m_ppRoot;
    {
        const SkeletonRef& skeleton = root.GetSkeleton();
        ZUN_ASSERT(skeleton.base != nullptr);
        m_jointPoses.resize(uint32_t(skeleton.base->GetJointCount()));
    }
    root.Evaluate(m_jointPoses, context, pExtra);
    const SkeletonRef& skeleton = root.GetSkeleton();
    ZUN_ASSERT(skeleton.base != nullptr);
    const std::span<const BindPoseJoint> bindPose = BindPoseOf(*skeleton.base, skeleton.bindPoseIndex);
    // A skeleton without this bind pose has no matrices: the getters give
    // identities.
    if (m_jointPoses.empty() || bindPose.size() < m_jointPoses.size()) {
        m_boneTransforms.clear();
        return;
    }
    m_boneTransforms.resize(m_jointPoses.size());
    ComputeSkinningMatrices(m_jointPoses, bindPose.first(m_jointPoses.size()), m_boneTransforms);
}

void BlendTreeAnimationSampler::GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                                              const void*)
{
    const SkeletonRef& skeleton = Root().GetSkeleton();
    ZUN_ASSERT(skeleton.base != nullptr);
    const vmk::vector<int32_t>& labelJoints = skeleton.base->GetLabelJoints();
    for (const BoneMapEntry& entry : boneMap) {
        ZUN_ASSERT(entry.slot < bones.size());
        const int32_t joint = entry.source < labelJoints.size() ? labelJoints[entry.source] : -1;
        bones[entry.slot] = joint >= 0 && uint32_t(joint) < m_boneTransforms.size()
                                ? ToBoneTransform(m_boneTransforms[uint32_t(joint)])
                                : IDENTITY_BONE_TABLE[0];
    }
}

void BlendTreeAnimationSampler::TransformPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void*)
{
    ZUN_ASSERT(boneMap.size() == 1);
    const SkeletonRef& skeleton = Root().GetSkeleton();
    ZUN_ASSERT(skeleton.base != nullptr);
    const vmk::vector<int32_t>& labelJoints = skeleton.base->GetLabelJoints();
    const uint16_t label = boneMap[0].source;
    const int32_t joint = label < labelJoints.size() ? labelJoints[label] : -1;
    if (joint < 0 || uint32_t(joint) >= m_boneTransforms.size()) {
        return;
    }
    ToBoneTransform(m_boneTransforms[uint32_t(joint)]).TransformPoint(point);
}

void BlendTreeAnimationSampler::GetTransformData(std::span<float> output, std::span<const BoneMapEntry>,
                                                 LabelKind kind)
{
    SampledPoseAnimationSampler::WriteDefaultLabels(output, kind);
}

} // namespace zun::graphics
