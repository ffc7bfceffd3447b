#include "libs/graphics/kestrel7/animation/Pose.h"

#include "libs/vmk/Assert.h"

#include <cmath>

namespace zun::graphics {

void Pose::Interpolate(std::span<const JointPose> jointPoses1, std::span<const JointPose> jointPoses2, float t,
                       std::span<JointPose> jointPosesOut)
{
    ZUN_ASSERT(jointPoses1.size() == jointPoses2.size());
    ZUN_ASSERT(jointPoses1.size() == jointPosesOut.size());
    for (uint64_t i = 0; i < jointPosesOut.size(); ++i) {
        const JointPose& a = jointPoses1[i];
        const JointPose& b = jointPoses2[i];
        JointPose& out = jointPosesOut[i];
        for (int c = 0; c < 4; ++c) {
            out.translation[c] = a.translation[c] + (b.translation[c] - a.translation[c]) * t;
            out.scale[c] = a.scale[c] + (b.scale[c] - a.scale[c]) * t;
        }
        const float* q1 = a.rotation;
        const float* q2 = b.rotation;
        const float d = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3];
        const float sign = d >= 0.0f ? 1.0f : -1.0f;
        float q[4];
        for (int c = 0; c < 4; ++c) {
            q[c] = q1[c] + (sign * q2[c] - q1[c]) * t;
        }
        const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        if (lengthSquared > 0.0f) {
            const float scale = 1.0f / std::sqrt(lengthSquared);
            for (int c = 0; c < 4; ++c) {
                out.rotation[c] = q[c] * scale;
            }
        } else {
            // Nothing to normalise (two zero rotations, or opposite ones
            // met halfway): no rotation rather than 0/0.
            out.rotation[0] = 0.0f;
            out.rotation[1] = 0.0f;
            out.rotation[2] = 0.0f;
            out.rotation[3] = 1.0f;
        }
    }
}

Matrix4x4 Pose::LocalMatrix(const JointPose& pose)
{
    const float x = pose.rotation[0];
    const float y = pose.rotation[1];
    const float z = pose.rotation[2];
    const float w = pose.rotation[3];
    const float sx = pose.scale[0];
    const float sy = pose.scale[1];
    const float sz = pose.scale[2];
    Matrix4x4 m;
    m.m[0][0] = (1.0f - 2.0f * y * y - 2.0f * z * z) * sx;
    m.m[0][1] = (2.0f * x * y + 2.0f * z * w) * sy;
    m.m[0][2] = (2.0f * x * z - 2.0f * y * w) * sz;
    m.m[1][0] = (2.0f * x * y - 2.0f * z * w) * sx;
    m.m[1][1] = (1.0f - 2.0f * x * x - 2.0f * z * z) * sy;
    m.m[1][2] = (2.0f * y * z + 2.0f * x * w) * sz;
    m.m[2][0] = (2.0f * x * z + 2.0f * y * w) * sx;
    m.m[2][1] = (2.0f * y * z - 2.0f * x * w) * sy;
    m.m[2][2] = (1.0f - 2.0f * x * x - 2.0f * y * y) * sz;
    m.m[3][0] = pose.translation[0];
    m.m[3][1] = pose.translation[1];
    m.m[3][2] = pose.translation[2];
    m.m[3][3] = 1.0f;
    return m;
}

void Pose::ComputeMatrices(std::span<const JointPose> jointPoses, std::span<const BindPoseJoint> bindPose,
                           std::span<Matrix4x4> matricesOut)
{
    ZUN_ASSERT(matricesOut.size() == jointPoses.size());
    ZUN_ASSERT(matricesOut.size() == bindPose.size());
    ZUN_ASSERT(!jointPoses.empty());
    matricesOut[0] = LocalMatrix(jointPoses[0]);
    for (uint64_t u = 1; u < jointPoses.size(); ++u) {
        const int32_t p = bindPose[u].parentIndex;
        // Skeletons keep parents first; a later parent would be read unset.
        ZUN_ASSERT_MSG(p >= 0 && uint64_t(p) < u, "Pose: joint %d has parent %d", int32_t(u), p);
        matricesOut[u] = LocalMatrix(jointPoses[u]) * matricesOut[uint64_t(p)];
    }
}

Matrix4x4 Pose::ComputeJointMatrix(int32_t jointIndex, std::span<const JointPose> jointPoses,
                                   std::span<const BindPoseJoint> bindPose)
{
    if (jointIndex < 0 || uint64_t(jointIndex) >= jointPoses.size() ||
        (jointIndex != 0 && uint64_t(jointIndex) >= bindPose.size())) {
        ZUN_FAIL("Pose: joint %d outside the pose of %d joints", jointIndex, int32_t(jointPoses.size()));
    }
    // local(j) x local(parent) x ... x local(0), walked up the chain; each
    // step moves to an earlier joint, so the walk ends.
    Matrix4x4 result = LocalMatrix(jointPoses[uint64_t(jointIndex)]);
    int32_t j = jointIndex;
    while (j != 0) {
        const int32_t p = bindPose[uint64_t(j)].parentIndex;
        ZUN_ASSERT_MSG(p >= 0 && p < j, "Pose: joint %d has parent %d", j, p);
        result = result * LocalMatrix(jointPoses[uint64_t(p)]);
        j = p;
    }
    return result;
}

} // namespace zun::graphics
