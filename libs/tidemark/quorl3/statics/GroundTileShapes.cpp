#include "libs/tidemark/quorl3/statics/GroundTileShapes.h"

namespace zun::tidemark {

namespace {

constexpr int32_t POINTS_0[] = {1, 3, 5, 7};
constexpr int32_t POINTS_3[] = {1, 3, 5, 7, 6};
constexpr int32_t POINTS_7[] = {1, 3, 5, 7, 2, 6};
constexpr int32_t POINTS_8[] = {1, 3, 5, 7, 2, 8};
constexpr int32_t POINTS_10[] = {1, 3, 5, 7, 11, 12};
constexpr int32_t POINTS_12[] = {1, 3, 5, 7, 13, 14};

constexpr int32_t TRIANGLES_0[] = {0, 1, 2, 3, 0, 0, 1, 3};
constexpr int32_t TRIANGLES_1[] = {1, 1, 2, 3, 1, 0, 1, 3};
constexpr int32_t TRIANGLES_2[] = {0, 1, 2, 3, 1, 0, 1, 3};
constexpr int32_t TRIANGLES_3[] = {0, 0, 1, 2, 0, 0, 2, 4, 1, 0, 4, 3};
constexpr int32_t TRIANGLES_4[] = {0, 0, 1, 4, 0, 0, 4, 3, 1, 1, 2, 4};
constexpr int32_t TRIANGLES_5[] = {0, 0, 4, 3, 1, 0, 1, 2, 1, 0, 2, 4};
constexpr int32_t TRIANGLES_6[] = {0, 1, 2, 4, 1, 0, 1, 4, 1, 0, 4, 3};
constexpr int32_t TRIANGLES_7[] = {0, 4, 1, 2, 0, 4, 2, 5, 1, 0, 4, 5, 1, 0, 5, 3};
constexpr int32_t TRIANGLES_8[] = {0, 4, 1, 2, 0, 4, 2, 3, 0, 4, 3, 5, 1, 0, 4, 5};
constexpr int32_t TRIANGLES_9[] = {0, 0, 4, 5, 1, 4, 1, 2, 1, 4, 2, 3, 1, 4, 3, 5};
constexpr int32_t TRIANGLES_10[] = {0, 0, 1, 5, 0, 1, 4, 5, 0, 1, 2, 4, 1, 0, 5, 3, 1, 5, 4, 3, 1, 4, 2, 3};
constexpr int32_t TRIANGLES_11[] = {1, 0, 1, 5, 1, 1, 4, 5, 1, 1, 2, 4, 0, 0, 5, 3, 0, 5, 4, 3, 0, 4, 2, 3};
constexpr int32_t TRIANGLES_12[] = {1, 0, 5, 4, 1, 0, 1, 5, 0, 0, 4, 3, 0, 4, 5, 3, 0, 5, 2, 3, 0, 1, 2, 5};

} // namespace

const std::span<const int32_t> GroundTileShapePoints[GROUND_TILE_SHAPE_COUNT] = {
    POINTS_0, POINTS_0, POINTS_0, POINTS_3, POINTS_3,  POINTS_3,  POINTS_3,
    POINTS_7, POINTS_8, POINTS_8, POINTS_10, POINTS_10, POINTS_12,
};

const std::span<const int32_t> GroundTileShapeTriangles[GROUND_TILE_SHAPE_COUNT] = {
    TRIANGLES_0, TRIANGLES_1, TRIANGLES_2,  TRIANGLES_3,  TRIANGLES_4,  TRIANGLES_5,  TRIANGLES_6,
    TRIANGLES_7, TRIANGLES_8, TRIANGLES_9, TRIANGLES_10, TRIANGLES_11, TRIANGLES_12,
};

} // namespace zun::tidemark
