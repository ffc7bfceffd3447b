#include "libs/tidemark/quorl3/statics/GroundTileShapes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using zun::tidemark::GROUND_TILE_SHAPE_COUNT;
using zun::tidemark::GroundTileShapePoints;
using zun::tidemark::GroundTileShapeTriangles;

// Catches a mistyped entry: every triangle names a colour set and three
// distinct points of its own shape, and every point of a shape is used.
TEST(GroundTileShapes, TrianglesUseTheirShapesPoints)
{
    for (int32_t shape = 0; shape < GROUND_TILE_SHAPE_COUNT; ++shape) {
        const auto points = GroundTileShapePoints[shape];
        const auto triangles = GroundTileShapeTriangles[shape];
        ASSERT_EQ(triangles.size() % 4, 0u) << shape;
        // The four corners come first in every shape.
        ASSERT_GE(points.size(), 4u);
        EXPECT_EQ(points[0], 1);
        EXPECT_EQ(points[1], 3);
        EXPECT_EQ(points[2], 5);
        EXPECT_EQ(points[3], 7);
        std::set<int32_t> used;
        for (size_t t = 0; t < triangles.size(); t += 4) {
            EXPECT_TRUE(triangles[t] == 0 || triangles[t] == 1) << shape;
            std::set<int32_t> corners;
            for (size_t k = 1; k < 4; ++k) {
                EXPECT_GE(triangles[t + k], 0) << shape;
                EXPECT_LT(size_t(triangles[t + k]), points.size()) << shape;
                corners.insert(triangles[t + k]);
                used.insert(triangles[t + k]);
            }
            EXPECT_EQ(corners.size(), 3u) << shape << " triangle " << t / 4;
        }
        EXPECT_EQ(used.size(), points.size()) << shape;
    }
}

} // namespace
