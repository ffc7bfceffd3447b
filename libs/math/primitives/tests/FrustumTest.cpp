#include "libs/math/primitives/AABB.h"
#include "libs/math/primitives/Frustum.h"
#include "libs/math/primitives/tests/TestMatrices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zun::AABB;
using zun::Frustum;
using zun::Matrix4x4;

TEST(Frustum, DefaultPlaneIsYZero)
{
    const zun::Plane plane;
    EXPECT_EQ(plane.Distance({5, 2, -7}), 2.0f);
}

// With identity matrices the frustum is the clip cube -1 to 1.
TEST(Frustum, ClipCubePlanes)
{
    const Frustum frustum(Matrix4x4::Identity(), Matrix4x4::Identity());
    const float expected[Frustum::PLANE_COUNT][4] = {
        {-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1},
    };
    for (int i = 0; i < Frustum::PLANE_COUNT; ++i) {
        const zun::Plane& plane = frustum.GetPlane(static_cast<Frustum::PlaneIndex>(i));
        EXPECT_EQ(plane.a, expected[i][0]) << i;
        EXPECT_EQ(plane.b, expected[i][1]) << i;
        EXPECT_EQ(plane.c, expected[i][2]) << i;
        EXPECT_EQ(plane.d, expected[i][3]) << i;
    }

    EXPECT_TRUE(frustum.IntersectsAABB(AABB({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})));
    EXPECT_TRUE(frustum.IntersectsAABB(AABB({-5, -5, -5}, {5, 5, 5}))); // around the whole frustum
    EXPECT_TRUE(frustum.IntersectsAABB(AABB({0.999f, 0, 0}, {3, 0.1f, 0.1f})));
    // Touching a plane from behind (distance exactly 0) is outside.
    EXPECT_FALSE(frustum.IntersectsAABB(AABB({1, 0, 0}, {3, 0.1f, 0.1f})));
    EXPECT_FALSE(frustum.IntersectsAABB(AABB({0, -3, 0}, {0.1f, -1, 0.1f})));
    EXPECT_FALSE(frustum.IntersectsAABB(AABB({0, 0, 2}, {0.1f, 0.1f, 3})));
}

TEST(Frustum, PerspectiveView)
{
    // Camera at (0, 0, 5) looking down -z: the view matrix moves the world by -5.
    const Matrix4x4 view = zun::test::Translation(0, 0, -5);
    const Frustum frustum(view, zun::test::Perspective(static_cast<float>(M_PI) / 2, 1.0f, 1.0f, 100.0f));
    EXPECT_TRUE(frustum.IntersectsAABB(AABB({-1, -1, -1}, {1, 1, 1})));
    EXPECT_FALSE(frustum.IntersectsAABB(AABB({-1, -1, 6}, {1, 1, 8})));     // behind the camera
    EXPECT_FALSE(frustum.IntersectsAABB(AABB({-1, -1, -200}, {1, 1, -150}))); // beyond the far plane
    EXPECT_FALSE(frustum.IntersectsAABB(AABB({20, -1, -6}, {22, 1, -4})));   // right of the view
    EXPECT_TRUE(frustum.IntersectsAABB(AABB({9, -1, -6}, {22, 1, -4})));     // partly inside
    // Every plane's normal has unit length.
    for (int i = 0; i < Frustum::PLANE_COUNT; ++i) {
        EXPECT_NEAR(frustum.GetPlane(static_cast<Frustum::PlaneIndex>(i)).Normal().Length(), 1.0f, 1e-6f);
    }
}

TEST(Frustum, IntersectPlanes)
{
    const zun::Plane x{1, 0, 0, -1};
    const zun::Plane y{0, 1, 0, -2};
    const zun::Plane z{0, 0, 1, -3};
    EXPECT_EQ(zun::IntersectPlanes(x, y, z), zun::Vector3(1, 2, 3));

    const float s = std::sqrt(0.5f);
    const zun::Plane slanted{s, s, 0, -s * 4}; // x + y = 4
    const zun::Vector3 p = zun::IntersectPlanes(slanted, y, z);
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
}

} // namespace
