// Pose arithmetic against GLM: local matrices (scale after rotation),
// parent chains, world bind matrices and their inverses, and the blend of
// two poses along the shorter arc.

#include "libs/graphics/kestrel7/animation/BindPoseJoint.h"
#include "libs/graphics/kestrel7/animation/Pose.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zun::Matrix4x4;
using zun::graphics::BindPoseJoint;
using zun::graphics::JointPose;
using zun::graphics::Pose;
using zun::graphics::Z_FLIP_MATRIX;

JointPose PoseOf(glm::quat q, glm::vec3 t, glm::vec3 s)
{
    JointPose pose;
    pose.rotation[0] = q.x;
    pose.rotation[1] = q.y;
    pose.rotation[2] = q.z;
    pose.rotation[3] = q.w;
    pose.translation[0] = t.x;
    pose.translation[1] = t.y;
    pose.translation[2] = t.z;
    pose.scale[0] = s.x;
    pose.scale[1] = s.y;
    pose.scale[2] = s.z;
    return pose;
}

// The column-vector matrix T x S x R of GLM is, element for element, the
// row-vector matrix of the same transform: m[r][c] of one is m[r][c] of the
// other.
glm::mat4 GlmLocal(const JointPose& pose)
{
    const glm::quat q(pose.rotation[3], pose.rotation[0], pose.rotation[1], pose.rotation[2]);
    const glm::vec3 t(pose.translation[0], pose.translation[1], pose.translation[2]);
    const glm::vec3 s(pose.scale[0], pose.scale[1], pose.scale[2]);
    return glm::translate(glm::mat4(1.0f), t) * glm::scale(glm::mat4(1.0f), s) * glm::mat4_cast(q);
}

void ExpectMatrix(const Matrix4x4& actual, const glm::mat4& expected, float tolerance = 1e-4f)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual.m[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
}

glm::mat4 ToGlm(const Matrix4x4& m)
{
    glm::mat4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] = m.m[r][c];
        }
    }
    return out;
}

std::vector<JointPose> SamplePoses()
{
    return {
        PoseOf(glm::angleAxis(0.4f, glm::normalize(glm::vec3(1, 2, 3))), {1, 2, 3}, {1, 1, 1}),
        PoseOf(glm::angleAxis(-1.1f, glm::vec3(0, 0, 1)), {0, 5, 0}, {2, 1, 0.5f}),
        PoseOf(glm::angleAxis(2.0f, glm::normalize(glm::vec3(-1, 0, 1))), {3, -1, 2}, {1, 3, 1}),
        PoseOf(glm::angleAxis(0.7f, glm::vec3(1, 0, 0)), {-2, 0, 1}, {1, 1, 1}),
    };
}

TEST(Pose, LocalMatrixScalesAfterTheRotation)
{
    // 90 degrees about z with scale (2, 1, 1).
    const JointPose pose = PoseOf(glm::angleAxis(float(M_PI / 2), glm::vec3(0, 0, 1)), {0, 0, 0}, {2, 1, 1});
    const Matrix4x4 m = Pose::LocalMatrix(pose);
    const float row0[4] = {0, 1, 0, 0};
    const float row1[4] = {-2, 0, 0, 0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(m.m[0][c], row0[c], 1e-6f);
        EXPECT_NEAR(m.m[1][c], row1[c], 1e-6f);
    }
    for (const JointPose& sample : SamplePoses()) {
        ExpectMatrix(Pose::LocalMatrix(sample), GlmLocal(sample));
    }
}

TEST(Pose, ModelMatricesFollowTheParentsAndAgreeJointByJoint)
{
    const std::vector<JointPose> poses = SamplePoses();
    // Joint 1 and 2 hang from 0, joint 3 from 2.
    std::vector<BindPoseJoint> bind(4);
    const int32_t parents[4] = {-1, 0, 0, 2};
    for (int j = 0; j < 4; ++j) {
        bind[uint32_t(j)].parentIndex = parents[j];
    }
    std::vector<Matrix4x4> matrices(4);
    Pose::ComputeMatrices(poses, bind, matrices);
    std::vector<glm::mat4> expected(4);
    expected[0] = GlmLocal(poses[0]);
    for (int j = 1; j < 4; ++j) {
        // Column vectors: the parent applies after the child.
        expected[uint32_t(j)] = expected[uint32_t(parents[j])] * GlmLocal(poses[uint32_t(j)]);
    }
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        ExpectMatrix(matrices[uint32_t(j)], expected[uint32_t(j)]);
        ExpectMatrix(Pose::ComputeJointMatrix(j, poses, bind), ToGlm(matrices[uint32_t(j)]), 1e-5f);
    }

    // One joint: its own local matrix.
    std::vector<Matrix4x4> one(1);
    Pose::ComputeMatrices(std::span(poses).first(1), std::span(bind).first(1), one);
    ExpectMatrix(one[0], GlmLocal(poses[0]));
}

TEST(Pose, InterpolationNormalisesAndTakesTheShorterArc)
{
    const glm::quat a = glm::angleAxis(0.3f, glm::normalize(glm::vec3(1, 1, 0)));
    const glm::quat b = -glm::angleAxis(1.2f, glm::normalize(glm::vec3(0, 1, 1)));
    const std::vector<JointPose> first = {PoseOf(a * 2.0f, {0, 0, 0}, {1, 1, 1}),
                                          PoseOf({1, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}),
                                          PoseOf({0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0})};
    const std::vector<JointPose> second = {PoseOf(b, {2, 4, 6}, {3, 1, 1}), PoseOf({-1, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}),
                                           PoseOf({0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0})};
    std::vector<JointPose> out(3);
    const struct {
        float t;
        glm::quat rotation;
    } cases[] = {
        {0.0f, a},
        // b has a negative dot product with a: it is taken as -b.
        {1.0f, -b},
        {0.5f, glm::normalize(a * 2.0f + -b)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.t);
        Pose::Interpolate(first, second, test.t, out);
        EXPECT_NEAR(out[0].rotation[0], test.rotation.x, 1e-5f);
        EXPECT_NEAR(out[0].rotation[1], test.rotation.y, 1e-5f);
        EXPECT_NEAR(out[0].rotation[2], test.rotation.z, 1e-5f);
        EXPECT_NEAR(out[0].rotation[3], test.rotation.w, 1e-5f);
        EXPECT_FLOAT_EQ(out[0].translation[1], 4.0f * test.t);
        EXPECT_FLOAT_EQ(out[0].scale[0], 1.0f + 2.0f * test.t);
        // (0, 0, 0, 1) and (0, 0, 0, -1) at any t: the first.
        EXPECT_FLOAT_EQ(out[1].rotation[3], 1.0f);
        // Two zero rotations: no rotation, not 0/0.
        EXPECT_EQ(out[2].rotation[0], 0.0f);
        EXPECT_EQ(out[2].rotation[3], 1.0f);
    }
}

TEST(BindPoseJoint, WorldMatricesAndInversesFollowTheParents)
{
    std::vector<BindPoseJoint> joints(3);
    const glm::mat4 locals[3] = {
        glm::translate(glm::mat4(1.0f), {1, 2, 3}) * glm::mat4_cast(glm::angleAxis(0.5f, glm::vec3(0, 1, 0))),
        glm::translate(glm::mat4(1.0f), {0, 4, 0}) * glm::mat4_cast(glm::angleAxis(-0.8f, glm::vec3(1, 0, 0))),
        glm::translate(glm::mat4(1.0f), {2, 0, -1}) * glm::scale(glm::mat4(1.0f), {1, 2, 1}),
    };
    for (int j = 0; j < 3; ++j) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                joints[uint32_t(j)].bindMatrix.m[r][c] = locals[j][r][c];
            }
        }
        joints[uint32_t(j)].bindMatrixInverse = joints[uint32_t(j)].bindMatrix;
        Matrix4x4::Invert(joints[uint32_t(j)].bindMatrixInverse);
        joints[uint32_t(j)].parentIndex = j - 1;
        joints[uint32_t(j)].m_pParent = j == 0 ? nullptr : &joints[uint32_t(j) - 1];
    }
    // The leaf first: its ancestors are computed on the way.
    joints[2].ComputeWorldMatrix();
    const glm::mat4 flip = glm::scale(glm::mat4(1.0f), {1, 1, -1});
    const glm::mat4 world[3] = {flip * locals[0], flip * locals[0] * locals[1], flip * locals[0] * locals[1] * locals[2]};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        ExpectMatrix(joints[uint32_t(j)].worldBindMatrix, world[j]);
        ExpectMatrix(joints[uint32_t(j)].worldBindMatrixInverse, glm::inverse(world[j]));
        ExpectMatrix(joints[uint32_t(j)].bindMatrixInverse, glm::inverse(locals[j]));
    }

    // A computed matrix is kept; a root with the identity maps through the
    // z flip.
    BindPoseJoint root;
    root.bindMatrix = Matrix4x4::Identity();
    root.ComputeWorldMatrix();
    ExpectMatrix(root.worldBindMatrix, ToGlm(Z_FLIP_MATRIX));
    root.bindMatrix.m[3][0] = 7.0f;
    root.ComputeWorldMatrix();
    EXPECT_EQ(root.worldBindMatrix.m[3][0], 0.0f);
}

} // namespace
