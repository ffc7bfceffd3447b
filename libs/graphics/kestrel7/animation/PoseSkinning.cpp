#include "libs/graphics/kestrel7/animation/PoseSkinning.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel7/animation/Pose.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

namespace zun::graphics {

namespace {

constexpr size_t STACK_MATRICES = 64;

} // namespace

void ComputeSkinningMatrices(std::span<const JointPose> jointPoses, std::span<const BindPoseJoint> bindPose,
                             std::span<Matrix4x4> matricesOut)
{
    const size_t count = jointPoses.size();
    ZUN_ASSERT(count > 0 && bindPose.size() == count && matricesOut.size() == count);
    Matrix4x4 stackMatrices[STACK_MATRICES];
    vmk::vector<Matrix4x4> heapMatrices;
    std::span<Matrix4x4> model(stackMatrices, count <= STACK_MATRICES ? count : 0);
    if (count > STACK_MATRICES) {
        heapMatrices.resize(count);
        model = heapMatrices;
    }
    Pose::ComputeMatrices(jointPoses, bindPose, model);
    for (size_t i = 0; i < count; ++i) {
        matricesOut[i] = bindPose[i].worldBindMatrixInverse * Z_FLIP_MATRIX * model[i];
    }
}

BoneTransform ToBoneTransform(const Matrix4x4& matrix)
{
    BoneTransform bone;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            bone.rows[r][c] = matrix.m[r][c];
        }
    }
    return bone;
}

std::span<const BindPoseJoint> BindPoseOf(const AnimBase& base, uint32_t bindID)
{
    if (bindID >= base.GetBindPoseCount()) {
        return {};
    }
    const vmk::vector<BindPoseJoint>& pose = base.GetBindPose(bindID);
    return {pose.data(), pose.size()};
}

} // namespace zun::graphics
