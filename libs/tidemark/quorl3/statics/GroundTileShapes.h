#pragma once
// The shapes of a ground tile, by shape number 0 to 12, for the ground-tile
// model builder: the tile points each shape uses, and its triangles.

#include <cstdint>
#include <span>

namespace zun::tidemark {

constexpr int32_t GROUND_TILE_SHAPE_COUNT = 13;

// The points a shape uses.
extern const std::span<const int32_t> GroundTileShapePoints[GROUND_TILE_SHAPE_COUNT];
// Triangles in groups of four: which of the tile's two colour sets (0 or 1),
// then three indices into the shape's point list.
extern const std::span<const int32_t> GroundTileShapeTriangles[GROUND_TILE_SHAPE_COUNT];

} // namespace zun::tidemark
