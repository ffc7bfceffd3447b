#pragma once
// Skeletal pose arithmetic: blending two arrays of joint poses, and turning
// joint poses into model-space matrices through the parent links of a bind
// pose. Pure functions over caller-owned arrays; they allocate nothing and
// run on any thread (the pose samplers call them on pool workers).
//
// A joint's local matrix, for rotation (x, y, z, w), translation t and scale
// s, scales the columns of the rotation (scale after rotation) and puts t in
// row 3; the quaternion is used as stored. A child's model matrix is its
// local matrix times its parent's (row vectors).

#include "libs/graphics/kestrel7/animation/BindPoseJoint.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/math/Matrix4x4.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class Pose {
public:
    // Per joint: translation and scale blended linearly, rotation by
    // normalised linear interpolation along the shorter arc. t is not
    // clamped. Two zero rotations give the identity. All three arrays have
    // one size.
    static void Interpolate(std::span<const JointPose> jointPoses1, std::span<const JointPose> jointPoses2, float t,
                            std::span<JointPose> jointPosesOut);

    // Model-space matrix of every joint; joint 0 is the root (its parent is
    // not read). Parents come before their children, as skeletons keep
    // them. All three arrays have one size, at least one joint.
    static void ComputeMatrices(std::span<const JointPose> jointPoses, std::span<const BindPoseJoint> bindPose,
                                std::span<Matrix4x4> matricesOut);

    // The model-space matrix of one joint, without computing the others: the
    // same value as ComputeMatrices gives for it.
    static Matrix4x4 ComputeJointMatrix(int32_t jointIndex, std::span<const JointPose> jointPoses,
                                        std::span<const BindPoseJoint> bindPose);

    static Matrix4x4 LocalMatrix(const JointPose& pose);
};

} // namespace zun::graphics
