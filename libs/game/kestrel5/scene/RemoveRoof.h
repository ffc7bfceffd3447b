#pragma once
// Roof removal: which tiles of which levels belong to the currently removed
// area around the viewer (RemoveRoof, a member of the scene), the rule that
// hides an entity under a roof above the visible level (IsRoofHidden), and a
// per-tile set of level bits over at most 256 x 256 tiles (RemoveRoofGrid),
// the visited set of flood fills over tiles. Runs on its caller's thread;
// nothing here is shared.
//
// The removed area is the set of tiles whose stamp equals the current one,
// so a new area only needs a new stamp value. The scene's owner fills the
// map.

#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>

namespace zun::game {

class MapTileFlags;

// Whether an entity on `level` under a roof on `roofLevel` (-1: none) is
// hidden while `visibleLevel` is the visible level.
inline bool IsRoofHidden(int32_t level, int32_t roofLevel, int32_t visibleLevel)
{
    return roofLevel != -1 && roofLevel >= visibleLevel && level > visibleLevel;
}

class RemoveRoof {
public:
    static constexpr int32_t LEVELS = 4;
    static constexpr int32_t SIZE = 192;
    // Tiles with this flag count one level lower.
    static constexpr int32_t FLAG_LOWER_LEVEL = 8;

    RemoveRoof();

    // Whether the tile lies in the removed area.
    bool IsRoofRemoved(int32_t level, int32_t tileX, int32_t tileZ) const;

    void SetTileFlags(const MapTileFlags* pTileFlags) { m_pTileFlags = pTileFlags; }
    // The rectangle the stamps cover (max exclusive, at most SIZE tiles a
    // side; larger is cut to SIZE).
    void SetRectangle(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ);
    // Marks a tile of a level with `stamp`; ignored outside the rectangle.
    void SetTileStamp(int32_t level, int32_t tileX, int32_t tileZ, int32_t stamp);
    void SetStamp(int32_t stamp) { m_stamp = stamp; }
    void SetAreaCount(int32_t count) { m_areaCount = count; }
    int32_t GetStamp() const { return m_stamp; }
    // Removal is active only over a positive number of areas.
    int32_t GetAreaCount() const { return m_areaCount; }

private:
    int32_t m_stamp = 0;
    int32_t m_reserved[3] = {};
    int32_t m_minX = 0;
    int32_t m_minZ = 0;
    int32_t m_maxX = 0;
    int32_t m_maxZ = 0;
    int32_t m_areaCount = 0;
    // [level][x - minX][z - minZ].
    vmk::vector<int32_t> m_stamps;
    const MapTileFlags* m_pTileFlags = nullptr;
};

class RemoveRoofGrid {
public:
    static constexpr int32_t SIZE = 256;

    // A rectangle larger than SIZE on a side is a broken invariant.
    RemoveRoofGrid(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ);

    // `bit` is the bit's index, 0 to 7.
    void Set(uint32_t bit, int32_t x, int32_t z);
    // Outside the rectangle every bit counts as set (already visited).
    bool IsSet(uint32_t bit, int32_t x, int32_t z) const;

private:
    bool Contains(int32_t x, int32_t z) const { return x >= m_minX && x < m_maxX && z >= m_minZ && z < m_maxZ; }

    int32_t m_minX;
    int32_t m_minZ;
    int32_t m_maxX;
    int32_t m_maxZ;
    std::array<std::array<uint8_t, SIZE>, SIZE> m_grid;
};

} // namespace zun::game
