#pragma once
// Evaluates a tree of nodes into the joint poses of a skeleton and turns
// them into skinning matrices. The owner keeps the tree and sets m_ppRoot
// (where the root node pointer lives) before Update. The getters copy into
// the caller's arrays and never allocate; the tree has no label animation.

#include "libs/graphics/kestrel7/animation/AnimationSampler.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Containers.h"

namespace zun::graphics {

class BlendTreeNode;

class BlendTreeAnimationSampler : public AnimationSampler {
public:
    void Update(std::span<const LabelCentre> context, const void* pExtra) override;
    // A label beyond the skeleton's, or whose joint has no matrix, gives the
    // identity.
    void GetTransforms(std::span<BoneTransform> bones, std::span<const BoneMapEntry> boneMap,
                       const void* pExtra) override;
    // Such a label leaves the point unchanged.
    void TransformPoint(float point[3], std::span<const BoneMapEntry> boneMap, const void* pExtra) override;
    void GetTransformData(std::span<float> output, std::span<const BoneMapEntry> labelMap, LabelKind kind) override;
    // Forgets the root; the poses and matrices keep their storage.
    void Reset() override { m_ppRoot = nullptr; }

    vmk::vector<JointPose> m_jointPoses;
    vmk::vector<Matrix4x4> m_boneTransforms;
    BlendTreeNode* const* m_ppRoot = nullptr;

private:
    const BlendTreeNode& Root() const;
};

} // namespace zun::graphics
