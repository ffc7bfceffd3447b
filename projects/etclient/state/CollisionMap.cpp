#include "projects/etclient/state/CollisionMap.h"

#include "libs/tidemark/sv2lib/constants/LocShape.h"

#include <algorithm>
#include <cstring>

namespace zun {

constinit WarningChannel g_collisionWarnings{"collision map"};

namespace {

using tidemark::LocShapeID;

struct CollisionWallCell {
    int32_t m_dx = 0;
    int32_t m_dz = 0;
    int32_t m_mask = 0;
};

// Straight walls by rotation: the edge they stand on (west, north, east,
// south) and the step to the tile across it, whose facing edge is the one
// two rotations on.
constexpr int32_t COLLISION_EDGE_BITS[4] = {CollisionMap::WALL_WEST, CollisionMap::WALL_NORTH,
                                            CollisionMap::WALL_EAST, CollisionMap::WALL_SOUTH};
constexpr int32_t COLLISION_EDGE_STEP[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
// Corner walls by rotation: the corner they cross (north-west, north-east,
// south-east, south-west) and the step to the diagonal neighbour, whose
// opposite corner is the one two rotations on.
constexpr int32_t COLLISION_CORNER_BITS[4] = {CollisionMap::WALL_NORTHWEST, CollisionMap::WALL_NORTHEAST,
                                              CollisionMap::WALL_SOUTHEAST, CollisionMap::WALL_SOUTHWEST};
constexpr int32_t COLLISION_CORNER_STEP[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

// The tiles and walking bits of a wall, relative to its tile; the count, 0
// when the shape or rotation is not a wall's.
int32_t GetWallCells(int32_t shape, int32_t rotation, CollisionWallCell (&cells)[3])
{
    if (rotation < 0 || rotation > 3) {
        return 0;
    }
    const int32_t opposite = (rotation + 2) & 3;
    switch (static_cast<LocShapeID>(shape)) {
    case LocShapeID::WALL_STRAIGHT:
        cells[0] = {0, 0, COLLISION_EDGE_BITS[rotation]};
        cells[1] = {COLLISION_EDGE_STEP[rotation][0], COLLISION_EDGE_STEP[rotation][1], COLLISION_EDGE_BITS[opposite]};
        return 2;
    case LocShapeID::WALL_DIAGONALCORNER:
    case LocShapeID::WALL_SQUARECORNER:
        cells[0] = {0, 0, COLLISION_CORNER_BITS[rotation]};
        cells[1] = {COLLISION_CORNER_STEP[rotation][0], COLLISION_CORNER_STEP[rotation][1],
                    COLLISION_CORNER_BITS[opposite]};
        return 2;
    case LocShapeID::WALL_L: {
        // The edges of straight walls of this rotation and the next.
        const int32_t next = (rotation + 1) & 3;
        const int32_t nextOpposite = (rotation + 3) & 3;
        cells[0] = {0, 0, COLLISION_EDGE_BITS[rotation] | COLLISION_EDGE_BITS[next]};
        cells[1] = {COLLISION_EDGE_STEP[rotation][0], COLLISION_EDGE_STEP[rotation][1], COLLISION_EDGE_BITS[opposite]};
        cells[2] = {COLLISION_EDGE_STEP[next][0], COLLISION_EDGE_STEP[next][1], COLLISION_EDGE_BITS[nextOpposite]};
        return 3;
    }
    default:
        return 0;
    }
}

} // namespace

CollisionMap::CollisionMap(int32_t width, int32_t height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_flags(uint64_t(m_width) * uint64_t(m_height))
{
    Reset();
}

void CollisionMap::Reset()
{
    const int32_t width = m_width;
    const int32_t height = m_height;
    if (width == 0 || height == 0) {
        return;
    }
    // Every border column holds the same words, and so does every inside
    // column: the first of each is written and the others are copies,
    // which run at memory speed. A region rebuild resets all four maps;
    // filling each column instead made the whole rebuild about 15% slower
    // (region rebuild benchmark).
    const int32_t insideRows = std::max(height - HIGH_BORDER_WIDTH - 1, 0);
    const size_t columnBytes = size_t(height) * sizeof(int32_t);
    int32_t* const pBorder = m_flags.data();
    std::fill(pBorder, pBorder + height, BORDER);
    const int32_t* pInside = nullptr;
    for (int32_t column = 1; column < width; ++column) {
        int32_t* const pColumn = pBorder + size_t(column) * size_t(height);
        if (column >= width - HIGH_BORDER_WIDTH || insideRows == 0) {
            memcpy(pColumn, pBorder, columnBytes);
        } else if (pInside != nullptr) {
            memcpy(pColumn, pInside, columnBytes);
        } else {
            pColumn[0] = BORDER;
            std::fill(pColumn + 1, pColumn + 1 + insideRows, NOT_LOADED);
            std::fill(pColumn + 1 + insideRows, pColumn + height, BORDER);
            pInside = pColumn;
        }
    }
}

int32_t* CollisionMap::FindCell(int64_t column, int64_t row)
{
    if (column < 0 || column >= m_width || row < 0 || row >= m_height) {
        return nullptr;
    }
    return m_flags.data() + column * m_height + row;
}

int32_t CollisionMap::GetFlags(int32_t column, int32_t row) const
{
    if (column < 0 || column >= m_width || row < 0 || row >= m_height) {
        return BORDER;
    }
    return m_flags.data()[int64_t(column) * m_height + row];
}

void CollisionMap::ChangeWall(const char* operation, int32_t x, int32_t z, int32_t shape, int32_t rotation,
                              bool blocksProjectiles, bool set)
{
    CollisionWallCell cells[3];
    const int32_t count = GetWallCells(shape, rotation, cells);
    if (count == 0) {
        return;
    }
    // Every tile the wall touches must be there before any changes, so
    // that a refused add leaves nothing for a remove to miss.
    int32_t* pWords[3] = {};
    for (int32_t i = 0; i < count; ++i) {
        pWords[i] = FindCell(int64_t(x) - m_originX + cells[i].m_dx, int64_t(z) - m_originZ + cells[i].m_dz);
        if (pWords[i] == nullptr) {
            g_collisionWarnings.Warn("%s: wall of shape %d, rotation %d at (%d, %d) reaches outside the map.",
                                     operation, static_cast<int>(shape), static_cast<int>(rotation),
                                     static_cast<int>(x), static_cast<int>(z));
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t mask = blocksProjectiles ? cells[i].m_mask | (cells[i].m_mask << PROJECTILE_SHIFT)
                                               : cells[i].m_mask;
        *pWords[i] = set ? *pWords[i] | mask : *pWords[i] & ~mask;
    }
}

void CollisionMap::AddWall(int32_t x, int32_t z, int32_t shape, int32_t rotation, bool blocksProjectiles)
{
    ChangeWall("AddWall", x, z, shape, rotation, blocksProjectiles, true);
}

void CollisionMap::RemoveWall(int32_t x, int32_t z, int32_t shape, int32_t rotation, bool blocksProjectiles)
{
    ChangeWall("RemoveWall", x, z, shape, rotation, blocksProjectiles, false);
}

void CollisionMap::ChangeLocArea(int32_t x, int32_t z, int32_t extentX, int32_t extentZ, int32_t mask, bool set)
{
    if (extentX <= 0 || extentZ <= 0) {
        return;
    }
    // Only the part of the rectangle on the map is walked: sizes from data
    // can be far larger than the map.
    const int64_t firstColumn = int64_t(x) - m_originX;
    const int64_t firstRow = int64_t(z) - m_originZ;
    const int64_t columnBegin = std::max<int64_t>(firstColumn, 0);
    const int64_t columnEnd = std::min<int64_t>(firstColumn + extentX, m_width);
    const int64_t rowBegin = std::max<int64_t>(firstRow, 0);
    const int64_t rowEnd = std::min<int64_t>(firstRow + extentZ, m_height);
    for (int64_t column = columnBegin; column < columnEnd; ++column) {
        int32_t* pColumn = m_flags.data() + column * m_height;
        for (int64_t row = rowBegin; row < rowEnd; ++row) {
            pColumn[row] = set ? pColumn[row] | mask : pColumn[row] & ~mask;
        }
    }
}

void CollisionMap::AddLoc(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ, bool blocksProjectiles)
{
    ChangeLocArea(x, z, sizeX, sizeZ, blocksProjectiles ? LOC | LOC_PROJ : LOC, true);
}

void CollisionMap::RemoveLoc(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ, int32_t rotation,
                             bool blocksProjectiles)
{
    const bool turned = rotation == 1 || rotation == 3;
    ChangeLocArea(x, z, turned ? sizeZ : sizeX, turned ? sizeX : sizeZ, blocksProjectiles ? LOC | LOC_PROJ : LOC,
                  false);
}

void CollisionMap::ChangeCell(const char* operation, int64_t column, int64_t row, int32_t mask, bool set)
{
    int32_t* pWord = FindCell(column, row);
    if (pWord == nullptr) {
        g_collisionWarnings.Warn("%s: cell (%lld, %lld) is outside the %d x %d map.", operation,
                                 static_cast<long long>(column), static_cast<long long>(row), static_cast<int>(m_width),
                                 static_cast<int>(m_height));
        return;
    }
    *pWord = set ? *pWord | mask : *pWord & ~mask;
}

void CollisionMap::AddFloorDecor(int32_t x, int32_t z)
{
    ChangeCell("AddFloorDecor", int64_t(x) - m_originX, int64_t(z) - m_originZ, FLOOR_DECOR, true);
}

void CollisionMap::RemoveFloorDecor(int32_t x, int32_t z)
{
    ChangeCell("RemoveFloorDecor", int64_t(x) - m_originX, int64_t(z) - m_originZ, FLOOR_DECOR, false);
}

void CollisionMap::AddBlockedFloor(int32_t x, int32_t z)
{
    ChangeCell("AddBlockedFloor", int64_t(x) - m_originX, int64_t(z) - m_originZ, BLOCKED_FLOOR, true);
}

void CollisionMap::AddFlag(int32_t column, int32_t row, int32_t mask)
{
    ChangeCell("AddFlag", column, row, mask, true);
}

void CollisionMap::RemoveFlag(int32_t column, int32_t row, int32_t mask)
{
    ChangeCell("RemoveFlag", column, row, mask, false);
}

void CollisionMap::RemoveFlagArea(int32_t column, int32_t row, int32_t columns, int32_t rows, int32_t mask)
{
    if (columns <= 0 || rows <= 0) {
        return;
    }
    const int64_t rowEnd = int64_t(row) + rows;
    const int64_t rowBegin = std::max<int64_t>(row, 0);
    const int64_t rowOnMapEnd = std::min<int64_t>(rowEnd, m_height);
    for (int64_t c = column; c < int64_t(column) + columns; ++c) {
        if (c < 0 || c >= m_width || rowBegin >= rowOnMapEnd) {
            for (int64_t r = row; r < rowEnd; ++r) {
                ChangeCell("RemoveFlag", c, r, mask, false);
            }
            continue;
        }
        for (int64_t r = row; r < rowBegin; ++r) {
            ChangeCell("RemoveFlag", c, r, mask, false);
        }
        int32_t* const pColumn = m_flags.data() + c * m_height;
        for (int64_t r = rowBegin; r < rowOnMapEnd; ++r) {
            pColumn[r] &= ~mask;
        }
        for (int64_t r = rowOnMapEnd; r < rowEnd; ++r) {
            ChangeCell("RemoveFlag", c, r, mask, false);
        }
    }
}

} // namespace zun
