#pragma once
// Skinning matrices of a skeleton's pose, shared by the pose samplers and
// the blend tree: S(j) = worldBindMatrixInverse(j) x Z_FLIP_MATRIX x P(j),
// P(j) the joint's model-space pose matrix (row vectors: a vertex in bind
// space is taken back to joint space, flipped in z, then placed by the
// pose). Model-space matrices of up to 64 joints are kept on the stack.

#include "libs/graphics/kestrel7/animation/BindPoseJoint.h"
#include "libs/graphics/kestrel7/animation/BoneTransform.h"
#include "libs/graphics/kestrel7/animation/JointPose.h"
#include "libs/math/Matrix4x4.h"

#include <span>

namespace zun::graphics {

class AnimBase;

// matricesOut[i] = S(i) for every joint; all three have one size (at least
// one joint).
void ComputeSkinningMatrices(std::span<const JointPose> jointPoses, std::span<const BindPoseJoint> bindPose,
                             std::span<Matrix4x4> matricesOut);

// The bone transform of a matrix: the first three columns of its rows.
BoneTransform ToBoneTransform(const Matrix4x4& matrix);

// The bind pose a set of poses plays against, or empty when the base has no
// bind pose of that index.
std::span<const BindPoseJoint> BindPoseOf(const AnimBase& base, uint32_t bindID);

} // namespace zun::graphics
