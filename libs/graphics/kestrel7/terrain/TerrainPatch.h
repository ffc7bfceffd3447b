#pragma once
// The part of a terrain patch that the overlay shapes read while the patch
// is built: the tile size, the number of tiles per side N and the grid of
// (N + 2) x (N + 2) tile records, the outer ring supplying neighbours.
// The grid belongs to the build job and must outlive the build.

#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"

#include <cstdint>
#include <span>

namespace zun::graphics {

class TerrainPatch {
public:
    // `tiles` holds (tilesPerSide + 2)^2 records, row by row.
    TerrainPatch(int32_t tileSize, int32_t tilesPerSide, std::span<TerrainTileRecord> tiles);

    int32_t GetTileSize() const { return m_tileSize; }
    int32_t GetTilesPerSide() const { return m_tilesPerSide; }

    // The record of grid point (row, column); null outside the grid.
    const TerrainTileRecord* FindTile(int32_t row, int32_t column) const;
    TerrainTileRecord* FindTile(int32_t row, int32_t column);

    // The height of grid point (row, column): 0 when it is missing or not
    // present.
    int32_t GetHeight(int32_t row, int32_t column) const;

    // The unit normal at grid point (row, column) from its neighbours'
    // heights, flat across the patch's outer rows and columns.
    Vector3f CalculateNormal(int32_t row, int32_t column) const;

private:
    int32_t m_tileSize;
    int32_t m_tilesPerSide;
    std::span<TerrainTileRecord> m_tiles;
};

} // namespace zun::graphics
