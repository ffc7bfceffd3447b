#pragma once
// The tile data of a map square: per level a block of 66 x 66 tile records
// (x-major; index 0 and 65 are the neighbouring squares' edge tiles),
// decoded into four level grids, and the scan that collects the floor-type
// ids a buffer uses.
//
// The bytes come from the content archives: a record cut off by the end of
// the buffer or a level byte of 4 or more refuses the whole buffer (the
// functions return false and leave nothing half read); no read ever leaves
// the buffer.

#include "libs/graphics/kestrel7/terrain/TerrainOverlayShape.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace zun::game {

inline constexpr int32_t kMapSquareLevels = 4;
inline constexpr int32_t kMapSquareGridSize = 66;

// Ids are below 32767 (a smart minus 1), so they are kept in 16 bits, and
// the shape as its type: a square's grid stays small enough to be decoded
// without a trip to the system's allocator.
struct MapSquareTile {
    static constexpr uint8_t NO_SHAPE = 0xFF;

    // Attribute bits 1-3 as bits 0-2 and bits 5-6 as bits 3-4; bit 2 is the
    // roof flag.
    uint8_t flags = 0;
    uint8_t water = 0;
    uint8_t height = 0;
    uint8_t surfaceHeight = 0;
    uint16_t underlayColour = 0;
    uint8_t overlayRotation = 0;
    uint8_t overlayShapeType = NO_SHAPE; // 0 to 63
    int16_t underlayId = -1;
    int16_t overlayId = -1;
    int16_t secondUnderlayId = -1;
    int16_t waterOverlayId = -1;

    // The calling thread's shape object of the tile's type; null for none.
    graphics::TerrainOverlayShape* GetShape() const
    {
        return overlayShapeType == NO_SHAPE ? nullptr : graphics::TerrainOverlayShape::Get(overlayShapeType);
    }
};
static_assert(sizeof(MapSquareTile) == 16);

// 66 rows (x) of 66 tiles (z) in one block, or empty for a level without a
// block. grid[x][z] reads a tile; size() counts rows.
class MapSquareTileGrid {
public:
    bool empty() const { return m_tiles.empty(); }
    size_t size() const { return m_tiles.empty() ? 0 : size_t(kMapSquareGridSize); }
    std::span<MapSquareTile> operator[](size_t x)
    {
        return std::span<MapSquareTile>(m_tiles).subspan(x * kMapSquareGridSize, kMapSquareGridSize);
    }
    std::span<const MapSquareTile> operator[](size_t x) const
    {
        return std::span<const MapSquareTile>(m_tiles).subspan(x * kMapSquareGridSize, kMapSquareGridSize);
    }
    // Makes the grid 66 x 66, new tiles default.
    void Grow() { m_tiles.resize(size_t(kMapSquareGridSize) * kMapSquareGridSize); }

private:
    std::vector<MapSquareTile> m_tiles;
};

struct MapSquareTiles {
    MapSquareTileGrid levels[kMapSquareLevels];
};

// Decodes every level block of `bytes` into `square`, growing or trimming
// each level met to 66 x 66 (fields a record does not carry keep their
// values). False for a truncated record or a level byte of 4 or more; the
// square is then in an unspecified but valid state.
bool DecodeMapSquareTiles(std::span<const uint8_t> bytes, MapSquareTiles& square);

// The floor-type ids of each level, read from the same format without
// decoding the tiles. False under the same conditions as the decoder; the
// sets may then hold the ids read before the fault.
bool ScanMapSquareFloorIds(std::span<const uint8_t> bytes, std::set<int32_t> (&overlayIds)[kMapSquareLevels],
                           std::set<int32_t> (&underlayIds)[kMapSquareLevels]);

} // namespace zun::game
