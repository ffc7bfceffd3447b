// Rotation matrices to quaternions through both branches (trace and largest
// diagonal, with its ties), and the spherical blend against GLM's.

#include "libs/math/Quaternion.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using zun::Quaternion;

void ExpectQuaternion(const Quaternion& q, float x, float y, float z, float w, float tolerance = 1e-6f)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

TEST(Quaternion, FromRotationMatrixTakesEachBranch)
{
    const float c = std::cos(float(M_PI) / 3.0f);
    const float s = std::sin(float(M_PI) / 3.0f);
    const struct {
        const char* what;
        float m[9];
        float x, y, z, w;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0, 1},
        {"60 degrees about y", {c, 0, -s, 0, 1, 0, s, 0, c}, 0, 0.5f, 0, 0.8660254f},
        {"half turn about x (i = 0)", {1, 0, 0, 0, -1, 0, 0, 0, -1}, 1, 0, 0, 0},
        {"half turn about y (i = 1)", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, 0, 1, 0, 0},
        {"half turn about z (i = 2)", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, 0, 0, 1, 0},
        {"a tie of m00 and m11 keeps i = 0", {0, 1, 0, 1, 0, 0, 0, 0, -1}, 0.7071068f, 0.7071068f, 0, 0},
        {"a trace of exactly 0 takes the second branch", {0, 0, 1, 1, 0, 0, 0, 1, 0}, 0.5f, 0.5f, 0.5f, -0.5f},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ExpectQuaternion(Quaternion::FromRotationMatrix(test.m), test.x, test.y, test.z, test.w);
    }
}

TEST(Quaternion, FromRotationMatrixOfZerosGivesZeroWithoutDividing)
{
    const float zeros[9] = {};
    const Quaternion q = Quaternion::FromRotationMatrix(zeros);
    ExpectQuaternion(q, 0.5f, 0, 0, 0);
    EXPECT_FALSE(std::isnan(q.w));
}

TEST(Quaternion, SlerpMatchesGlmAlongTheShorterArc)
{
    const glm::quat a = glm::normalize(glm::quat(0.9f, 0.1f, -0.3f, 0.2f));
    const glm::quat b = glm::normalize(glm::quat(-0.2f, 0.7f, 0.4f, -0.5f));
    const Quaternion qa{a.x, a.y, a.z, a.w};
    const Quaternion qb{b.x, b.y, b.z, b.w};
    for (const float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(t);
        // GLM also turns the second rotation round when the dot product
        // is negative.
        const glm::quat expected = glm::slerp(a, b, t);
        ExpectQuaternion(Quaternion::Slerp(qa, qb, t), expected.x, expected.y, expected.z, expected.w, 1e-5f);
    }
}

TEST(Quaternion, SlerpOfEqualOrOppositeRotationsKeepsTheFirst)
{
    const Quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
    const Quaternion negated{-0.5f, -0.5f, -0.5f, -0.5f};
    // Slightly longer than unit: a dot product just past 1 must not reach
    // acos.
    const Quaternion longer{0.50001f, 0.50001f, 0.50001f, 0.50001f};
    for (const float t : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(t);
        ExpectQuaternion(Quaternion::Slerp(q, q, t), 0.5f, 0.5f, 0.5f, 0.5f);
        ExpectQuaternion(Quaternion::Slerp(q, negated, t), 0.5f, 0.5f, 0.5f, 0.5f);
        const Quaternion blended = Quaternion::Slerp(q, longer, t);
        EXPECT_FALSE(std::isnan(blended.x));
        EXPECT_NEAR(blended.w, 0.5f, 1e-4f);
    }
}

} // namespace
