#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"

#include "libs/vmk/Assert.h"

#include <cmath>

namespace zun::graphics {

TerrainPatch::TerrainPatch(int32_t tileSize, int32_t tilesPerSide, std::span<TerrainTileRecord> tiles)
    : m_tileSize(tileSize), m_tilesPerSide(tilesPerSide), m_tiles(tiles) {
    ZUN_ASSERT(tilesPerSide >= 0);
    ZUN_ASSERT(tiles.size() == static_cast<size_t>(tilesPerSide + 2) * static_cast<size_t>(tilesPerSide + 2));
}

const TerrainTileRecord* TerrainPatch::FindTile(int32_t row, int32_t column) const {
    const int32_t side = m_tilesPerSide + 2;
    if (row < 0 || column < 0 || row >= side || column >= side)
        return nullptr;
    return &m_tiles[static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(column)];
}

TerrainTileRecord* TerrainPatch::FindTile(int32_t row, int32_t column) {
    return const_cast<TerrainTileRecord*>(static_cast<const TerrainPatch*>(this)->FindTile(row, column));
}

int32_t TerrainPatch::GetHeight(int32_t row, int32_t column) const {
    const TerrainTileRecord* tile = FindTile(row, column);
    return tile != nullptr && tile->present != 0 ? tile->height : 0;
}

Vector3f TerrainPatch::CalculateNormal(int32_t row, int32_t column) const {
    auto difference = [this](int32_t r0, int32_t c0, int32_t r1, int32_t c1) -> float {
        const TerrainTileRecord* a = FindTile(r0, c0);
        const TerrainTileRecord* b = FindTile(r1, c1);
        if (a == nullptr || b == nullptr || a->present == 0 || b->present == 0)
            return 0.0f;
        return static_cast<float>(a->height) - static_cast<float>(b->height);
    };
    float dx = difference(row - 1, column, row + 1, column);
    float dz = difference(row, column - 1, row, column + 1);
    if (row == 1 || row == m_tilesPerSide + 1)
        dx = 0.0f;
    if (column == 1 || column == m_tilesPerSide + 1)
        dz = 0.0f;
    const float dy = 2.0f * static_cast<float>(m_tileSize);
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {dx / length, dy / length, dz / length};
}

} // namespace zun::graphics
