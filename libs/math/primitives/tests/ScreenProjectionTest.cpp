#include "libs/math/primitives/AABB.h"
#include "libs/math/primitives/ScreenProjection.h"
#include "libs/math/primitives/tests/TestMatrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using zun::AABB;
using zun::Matrix4x4;

class ScreenProjectionTest : public testing::Test {
protected:
    // Camera at the origin looking down -z, 90 degrees, square 100 x 100 screen.
    const Matrix4x4 m_view = Matrix4x4::Identity();
    const Matrix4x4 m_projection = zun::test::Perspective(static_cast<float>(M_PI) / 2, 1.0f, 1.0f, 100.0f);
    const Matrix4x4 m_viewProjection = m_view * m_projection;
};

TEST_F(ScreenProjectionTest, BoundsInFront)
{
    zun::ScreenCircle circle;
    const AABB box({-1, -1, -11}, {1, 1, -9});
    ASSERT_TRUE(zun::ProjectBoundsToScreen(m_view, m_projection, m_viewProjection, 100, 100, box, circle));
    EXPECT_TRUE(circle.m_valid);
    EXPECT_EQ(circle.m_x, 50);
    EXPECT_EQ(circle.m_y, 50);
    EXPECT_EQ(circle.m_radius, 9); // sqrt(3) / 2 / 10 x 100 = 8.66
    EXPECT_TRUE(circle.Contains(58, 50, 0));
    EXPECT_FALSE(circle.Contains(60, 50, 0));
    EXPECT_TRUE(circle.Contains(60, 50, 1));

    const AABB right({4, 2, -11}, {6, 4, -9});
    ASSERT_TRUE(zun::ProjectBoundsToScreen(m_view, m_projection, m_viewProjection, 100, 100, right, circle));
    EXPECT_EQ(circle.m_x, 75);
    EXPECT_EQ(circle.m_y, 65);
}

TEST_F(ScreenProjectionTest, BoundsBehindTheCamera)
{
    zun::ScreenCircle circle;
    circle.m_valid = true;
    // The sphere lies behind the camera without reaching it: nothing to draw.
    EXPECT_FALSE(zun::ProjectBoundsToScreen(m_view, m_projection, m_viewProjection, 100, 80,
                                            AABB({-1, -1, 9}, {1, 1, 11}), circle));
    EXPECT_FALSE(circle.m_valid);
    // The camera inside the sphere: the whole screen.
    for (const AABB& box : {AABB({-1, -1, -0.5f}, {1, 1, 1.5f}), AABB({-1, -1, -1}, {1, 1, 1})}) {
        ASSERT_TRUE(zun::ProjectBoundsToScreen(m_view, m_projection, m_viewProjection, 100, 80, box, circle));
        EXPECT_EQ(circle.m_x, 50);
        EXPECT_EQ(circle.m_y, 40);
        EXPECT_EQ(circle.m_radius, 180);
    }
    EXPECT_FALSE(zun::ProjectBoundsToScreen(m_view, m_projection, m_viewProjection, 100, 80, AABB(), circle));
}

TEST_F(ScreenProjectionTest, BoundsJustInFrontOfTheCameraPlaneStayInRange)
{
    // w is tiny: the screen values are far out of range and must be clamped.
    zun::ScreenCircle circle;
    const AABB box({-1, -1, -1e-30f}, {3, 1, -1e-30f});
    ASSERT_TRUE(zun::ProjectBoundsToScreen(m_view, m_projection, m_viewProjection, 100, 100, box, circle));
    EXPECT_EQ(circle.m_radius, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(circle.m_x, std::numeric_limits<int32_t>::max());
}

TEST_F(ScreenProjectionTest, BoxAxis)
{
    zun::ScreenBoxAxis axis;
    const AABB box({-1, 0, -11}, {1, 2, -9});
    ASSERT_TRUE(zun::ProjectBoxAxisToScreen(m_projection, m_viewProjection, 100, 100, box, axis));
    EXPECT_TRUE(axis.m_valid);
    EXPECT_FLOAT_EQ(axis.m_bottomX, 50.0f);
    EXPECT_FLOAT_EQ(axis.m_bottomY, 50.0f);
    EXPECT_FLOAT_EQ(axis.m_topX, 50.0f);
    EXPECT_FLOAT_EQ(axis.m_topY, 60.0f);
    EXPECT_NEAR(axis.m_halfWidth, 5.0f, 1e-4f); // half extent 1 at distance 10

    // A wider box covers more; a farther one less.
    ASSERT_TRUE(zun::ProjectBoxAxisToScreen(m_projection, m_viewProjection, 100, 100,
                                            AABB({-1, 0, -14}, {1, 2, -6}), axis));
    EXPECT_NEAR(axis.m_halfWidth, 20.0f, 1e-4f);
    ASSERT_TRUE(zun::ProjectBoxAxisToScreen(m_projection, m_viewProjection, 100, 100,
                                            AABB({-1, 0, -21}, {1, 2, -19}), axis));
    EXPECT_NEAR(axis.m_halfWidth, 2.5f, 1e-4f);

    // Behind the camera, or between the camera and the near plane.
    EXPECT_FALSE(zun::ProjectBoxAxisToScreen(m_projection, m_viewProjection, 100, 100,
                                             AABB({-1, 0, 9}, {1, 2, 11}), axis));
    EXPECT_FALSE(axis.m_valid);
    EXPECT_FALSE(zun::ProjectBoxAxisToScreen(m_projection, m_viewProjection, 100, 100,
                                             AABB({-1, 0, -0.6f}, {1, 2, -0.4f}), axis));
    axis.Reset();
    EXPECT_EQ(axis.m_topY, 0.0f);
}

TEST(BillboardProjectedSize, UsesTheWorldLengthLaidAlongZ)
{
    // A projection in which z moves y one for one.
    Matrix4x4 viewProjection = Matrix4x4::Identity();
    viewProjection.m[2][1] = 1.0f;
    Matrix4x4 world = Matrix4x4::Identity();
    world.m[1][1] = 3.0f; // the height triples in the world
    float x = -1.0f;
    float y = -1.0f;
    EXPECT_FLOAT_EQ(zun::BillboardProjectedSize({1, 2, 3}, 2.0f, world, viewProjection, &x, &y), 36.0f);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 6.0f);
}

} // namespace
