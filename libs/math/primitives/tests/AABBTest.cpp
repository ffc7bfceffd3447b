#include "libs/math/primitives/AABB.h"
#include "libs/math/primitives/OrientedBox.h"
#include "libs/math/primitives/tests/TestMatrices.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

using zun::AABB;
using zun::BoxCorner;
using zun::OrientedBox;
using zun::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(AABB, EmptyBoxAndPoints)
{
    AABB box;
    EXPECT_FALSE(box.IsValid());
    EXPECT_EQ(box.GetMin(), Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
    box.AddPoint({1, 2, 3});
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(box.GetMin(), box.GetMax());
    EXPECT_EQ(box.GetRadius(), 0.0f);
    box.AddPoint({-1, 4, 0});
    EXPECT_EQ(box.GetMin(), Vector3(-1, 2, 0));
    EXPECT_EQ(box.GetMax(), Vector3(1, 4, 3));
    box.Reset();
    EXPECT_FALSE(box.IsValid());
}

TEST(AABB, RadiusIsRecomputedAfterEveryChange)
{
    AABB box({0, 0, 0}, {2, 4, 4});
    EXPECT_FLOAT_EQ(box.GetRadius(), 3.0f);
    box.Translate({1, 1, 1});
    EXPECT_FLOAT_EQ(box.GetRadius(), 3.0f);
    box.Scale({2, 2, 2});
    EXPECT_FLOAT_EQ(box.GetRadius(), 6.0f);
    box.AddPoint({-8, 2, 2});
    EXPECT_FLOAT_EQ(box.GetRadius(), std::sqrt(14.0f * 14.0f + 8.0f * 8.0f + 8.0f * 8.0f) / 2.0f);
    box.MergeUnchecked(AABB({0, 0, 0}, {0, 20, 0}));
    EXPECT_FLOAT_EQ(box.GetRadius(), std::sqrt(14.0f * 14.0f + 20.0f * 20.0f + 10.0f * 10.0f) / 2.0f);
    box.Transform(zun::Matrix4x4::Identity());
    box.Reset();
    box.AddPoint({0, 0, 0});
    EXPECT_EQ(box.GetRadius(), 0.0f);
}

TEST(AABB, Corners)
{
    const AABB box({1, 2, 3}, {4, 5, 6});
    const Vector3 expected[zun::BOX_CORNER_NTYPES] = {{1, 5, 3}, {4, 5, 3}, {1, 2, 3}, {4, 2, 3},
                                                       {1, 5, 6}, {4, 5, 6}, {1, 2, 6}, {4, 2, 6}};
    for (int i = 0; i < zun::BOX_CORNER_NTYPES; ++i) {
        EXPECT_EQ(box.GetCorner(static_cast<BoxCorner>(i)), expected[i]) << i;
    }
    EXPECT_EQ(box.GetCorner(BoxCorner::MIN_X_MAX_Y_MIN_Z), Vector3(1, 5, 3));
    EXPECT_EQ(box.GetCorner(BoxCorner::MAX_X_MIN_Y_MAX_Z), Vector3(4, 2, 6));

    EXPECT_EQ(box.GetFarthestCorner({0, 0, 0}), Vector3(4, 5, 6));
    EXPECT_EQ(box.GetFarthestCorner({10, 10, 10}), Vector3(1, 2, 3));
    EXPECT_EQ(box.GetFarthestCorner({2.5f, 3.5f, 4.5f}), Vector3(4, 5, 6)); // ties take the maximum
}

TEST(AABBDeathTest, BrokenPreconditions)
{
    EXPECT_DEATH(AABB().Translate({1, 0, 0}), "IsValid\\(\\)");
    AABB box({0, 0, 0}, {1, 1, 1});
    EXPECT_DEATH(box.Merge(AABB()), "other.IsValid\\(\\)");
    EXPECT_DEATH((void)box.GetCorner(static_cast<BoxCorner>(8)),
                 "static_cast<int>\\(boxCorner\\) < BOX_CORNER_NTYPES");
}

TEST(AABB, MergeAndScale)
{
    AABB box({0, 0, 0}, {1, 1, 1});
    box.Merge(AABB({-1, 0.5f, 0}, {0.5f, 3, 0.5f}));
    EXPECT_EQ(box.GetMin(), Vector3(-1, 0, 0));
    EXPECT_EQ(box.GetMax(), Vector3(1, 3, 1));
    AABB unchecked = box;
    unchecked.MergeUnchecked(AABB()); // the empty box changes nothing
    EXPECT_EQ(unchecked.GetMin(), box.GetMin());
    EXPECT_EQ(unchecked.GetMax(), box.GetMax());
    box.Scale({-1, 1, 1}); // not corrected: the box turns inside out
    EXPECT_FALSE(box.IsValid());
}

// The transformed box must be exactly the bounds of the eight transformed
// corners, for any affine matrix.
TEST(AABB, TransformBoundsTheTransformedCorners)
{
    std::mt19937 engine(3);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int trial = 0; trial < 200; ++trial) {
        zun::Matrix4x4 matrix = zun::Matrix4x4::Identity();
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                matrix.m[r][c] = value(engine);
            }
        }
        const Vector3 a{value(engine), value(engine), value(engine)};
        const Vector3 b{value(engine), value(engine), value(engine)};
        AABB box;
        box.AddPoint(a);
        box.AddPoint(b);
        AABB expected;
        for (int i = 0; i < zun::BOX_CORNER_NTYPES; ++i) {
            const zun::Vector4 p = matrix.TransformPoint(box.GetCorner(static_cast<BoxCorner>(i)));
            expected.AddPoint({p.x, p.y, p.z});
        }
        box.Transform(matrix);
        ExpectNear(box.GetMin(), expected.GetMin(), 1e-4f);
        ExpectNear(box.GetMax(), expected.GetMax(), 1e-4f);
    }
}

TEST(AABB, DistanceXZ)
{
    const AABB a({0, 0, 0}, {2, 5, 2});
    float x = -1.0f;
    float z = -1.0f;
    // x: |0-5|, |2-9|, |0-9| -> 5; z: |0-1|, |2-3|, |0-3| -> 1.
    EXPECT_FLOAT_EQ(a.DistanceXZ(AABB({5, 100, 1}, {9, 200, 3}), &x, &z), 26.0f);
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(z, 1.0f);
    EXPECT_FLOAT_EQ(a.DistanceXZ(a), 0.0f);
}

TEST(OrientedBox, FromAndToAxisAlignedBoxes)
{
    const AABB box({-1, 0, 2}, {3, 2, 4});
    const OrientedBox oriented = box.ToOrientedBox();
    EXPECT_EQ(oriented.GetCentre(), Vector3(1, 1, 3));
    EXPECT_EQ(oriented.GetHalfExtents(), Vector3(2, 1, 1));
    const AABB back = oriented.GetAABB();
    EXPECT_EQ(back.GetMin(), box.GetMin());
    EXPECT_EQ(back.GetMax(), box.GetMax());

    Vector3 centre;
    float radius = 0.0f;
    oriented.GetBoundingSphere(centre, radius);
    EXPECT_EQ(centre, Vector3(1, 1, 3));
    EXPECT_FLOAT_EQ(radius, std::sqrt(6.0f));
}

TEST(OrientedBox, RotatedBox)
{
    // A 2 x 2 x 2 box turned 45 degrees about y, centred at (10, 0, 0).
    const float s = std::sqrt(0.5f);
    const Vector3 axes[3] = {{s, 0, -s}, {0, 1, 0}, {s, 0, s}};
    const OrientedBox box({10, 0, 0}, {1, 1, 1}, axes);
    const AABB bounds = box.GetAABB();
    ExpectNear(bounds.GetMin(), {10 - 2 * s, -1, -2 * s});
    ExpectNear(bounds.GetMax(), {10 + 2 * s, 1, 2 * s});

    EXPECT_TRUE(box.Contains({10, 0, 0}));
    EXPECT_TRUE(box.Contains({10 + 1.4f, 0.5f, 0}));   // along the diagonal, inside
    EXPECT_FALSE(box.Contains({10 + 0.9f, 0, 0.9f}));  // inside the bounds, outside the box
    EXPECT_FALSE(box.Contains({10, 1.5f, 0}));

    OrientedBox moved = box;
    moved.Transform(zun::test::Translation(0, 5, 0) * zun::Matrix4x4::Identity());
    EXPECT_EQ(moved.GetCentre(), Vector3(10, 5, 0));
    ExpectNear(moved.GetAxis(0), axes[0]);
    EXPECT_TRUE(moved.Contains({10, 5.5f, 0}));

    OrientedBox turned(AABB({-1, -1, -2}, {1, 1, 2}));
    turned.Transform(zun::test::RotationY(static_cast<float>(M_PI) / 2));
    ExpectNear(turned.GetAxis(0), {0, 0, -1});
    EXPECT_TRUE(turned.Contains({1.9f, 0, 0}));
    EXPECT_FALSE(turned.Contains({0, 0, 1.9f}));
}

} // namespace
