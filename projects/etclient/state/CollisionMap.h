#pragma once
// The walking and projectile flags of every tile of one level of the build
// area: which edges and corners of the tile carry a wall, whether a blocking
// location or floor decoration stands on it, whether its terrain blocks
// walking or has not been loaded, and which walls and locations also stop
// projectiles. The route finder reads it; the map build fills it and the
// location changes update it.
//
// The client holds one per level (104 x 104, origin at the build area's tile
// 0, 0) for its lifetime and resets them when the build area is rebuilt and
// at logout. Operations take absolute tile coordinates and subtract the
// origin themselves, except AddFlag and RemoveFlag, which take column and
// row indices.
//
// Coordinates, sizes, shapes and rotations come from map data and the
// server. A location's rectangle is clipped to the map. A wall whose tile or
// neighbour, or a single-tile operation whose tile, lies outside the map is
// refused as a whole (nothing changes) and warned about, so that adding and
// removing stay symmetric. A shape or rotation that is not one of the four
// walls' changes nothing. Logic thread only.

#include "libs/vmk/Array.h"
#include "libs/vmk/WarningChannel.h"

#include <cstdint>

namespace zun {

extern constinit WarningChannel g_collisionWarnings;

class CollisionMap {
public:
    // The flag bits of a tile's word. A wall's projectile bit is its
    // walking bit shifted left by 9.
    enum CollisionFlag : int32_t {
        WALL_NORTHWEST = 0x1,
        WALL_NORTH = 0x2,
        WALL_NORTHEAST = 0x4,
        WALL_EAST = 0x8,
        WALL_SOUTHEAST = 0x10,
        WALL_SOUTH = 0x20,
        WALL_SOUTHWEST = 0x40,
        WALL_WEST = 0x80,
        LOC = 0x100,
        WALL_NORTHWEST_PROJ = 0x200,
        WALL_NORTH_PROJ = 0x400,
        WALL_NORTHEAST_PROJ = 0x800,
        WALL_EAST_PROJ = 0x1000,
        WALL_SOUTHEAST_PROJ = 0x2000,
        WALL_SOUTH_PROJ = 0x4000,
        WALL_SOUTHWEST_PROJ = 0x8000,
        WALL_WEST_PROJ = 0x10000,
        LOC_PROJ = 0x20000,
        FLOOR_DECOR = 0x40000,
        BLOCKED_FLOOR = 0x200000,
        NOT_LOADED = 0x1000000,
    };

    // A border tile: blocked in every way (bits 0-23).
    static constexpr int32_t BORDER = 0xffffff;
    // The border is one tile wide on the low sides and this wide on the high.
    static constexpr int32_t HIGH_BORDER_WIDTH = 5;
    static constexpr int32_t PROJECTILE_SHIFT = 9;

    // A width x height map at origin 0, 0, reset. A negative size counts as
    // 0 (a map without tiles, which refuses every tile).
    CollisionMap(int32_t width, int32_t height);

    // Border tiles (column or row 0, or one of the last five) get BORDER,
    // the others NOT_LOADED.
    void Reset();

    // Sets the bits of a wall of shape 0-3 on its tile and the neighbour(s)
    // across the covered edges or corner; with blocksProjectiles also their
    // projectile bits.
    void AddWall(int32_t x, int32_t z, int32_t shape, int32_t rotation, bool blocksProjectiles);
    // Clears exactly what AddWall sets (bits shared with another wall go
    // too).
    void RemoveWall(int32_t x, int32_t z, int32_t shape, int32_t rotation, bool blocksProjectiles);
    // Sets LOC (and LOC_PROJ) over the sizeX x sizeZ rectangle whose south-
    // west tile is (x, z), as it lies: callers exchange the sizes for a
    // turned location.
    void AddLoc(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ, bool blocksProjectiles);
    // Clears them; for rotation 1 or 3 the rectangle is sizeZ along x and
    // sizeX along z.
    void RemoveLoc(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ, int32_t rotation, bool blocksProjectiles);
    void AddFloorDecor(int32_t x, int32_t z);
    void RemoveFloorDecor(int32_t x, int32_t z);
    void AddBlockedFloor(int32_t x, int32_t z);
    // word |= mask / word &= ~mask at a column and row index.
    void AddFlag(int32_t column, int32_t row, int32_t mask);
    void RemoveFlag(int32_t column, int32_t row, int32_t mask);
    // RemoveFlag over the columns x rows rectangle from (column, row), one
    // column after another: the words on the map are changed in place, a
    // tile off it is refused and warned about as RemoveFlag does, in the
    // same order. The map build marks a square loaded with it.
    void RemoveFlagArea(int32_t column, int32_t row, int32_t columns, int32_t rows, int32_t mask);
    // Whether every tile of that rectangle is on the map.
    bool HoldsArea(int32_t column, int32_t row, int32_t columns, int32_t rows) const
    {
        return column >= 0 && row >= 0 && columns >= 0 && rows >= 0 && int64_t(column) + columns <= m_width &&
               int64_t(row) + rows <= m_height;
    }

    // The word at a column and row index; BORDER outside the map, which is
    // what lies beyond it for a reader.
    int32_t GetFlags(int32_t column, int32_t row) const;
    // The words of one column (height of them, row 0 first), or null outside
    // the map; the route finder copies its window through it.
    const int32_t* GetColumn(int32_t column) const
    {
        return column >= 0 && column < m_width ? m_flags.data() + int64_t(column) * m_height : nullptr;
    }
    int32_t GetOriginX() const { return m_originX; }
    int32_t GetOriginZ() const { return m_originZ; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

private:
    void ChangeWall(const char* operation, int32_t x, int32_t z, int32_t shape, int32_t rotation,
                    bool blocksProjectiles, bool set);
    void ChangeLocArea(int32_t x, int32_t z, int32_t extentX, int32_t extentZ, int32_t mask, bool set);
    void ChangeCell(const char* operation, int64_t column, int64_t row, int32_t mask, bool set);
    // The word at a column and row index, or null outside the map.
    int32_t* FindCell(int64_t column, int64_t row);

    int32_t m_originX = 0;
    int32_t m_originZ = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Column after column: the word of (column, row) is at column x height
    // + row.
    vmk::Array<int32_t> m_flags;
};

} // namespace zun
