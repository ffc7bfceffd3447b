#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/ZoneCopyMap.h"

#include <algorithm>

namespace zun::game {

const ZoneCopyCell* ZoneCopyMap::FindCell(int32_t level, int32_t zoneX, int32_t zoneZ) const
{
    if (level < 0 || zoneX < 0 || zoneZ < 0 || size_t(level) >= m_levels.size())
        return nullptr;
    const auto& table = m_levels[size_t(level)];
    if (size_t(zoneX) >= table.size() || size_t(zoneZ) >= table[size_t(zoneX)].size())
        return nullptr;
    return &table[size_t(zoneX)][size_t(zoneZ)];
}

bool ZoneCopyMap::NamesSquareBeyond(size_t squareCount) const
{
    for (const auto& table : m_levels)
        for (const auto& row : table)
            for (const ZoneCopyCell& cell : row)
                if (cell.sourceLevel != -1 && (cell.sourceSquare < 0 || size_t(cell.sourceSquare) >= squareCount))
                    return true;
    return false;
}

int32_t RotateZoneTileX(int32_t x, int32_t z, int32_t r)
{
    switch (r & 3) {
    case 0: return x;
    case 1: return z;
    case 2: return 7 - x;
    default: return 7 - z;
    }
}

int32_t RotateZoneTileZ(int32_t x, int32_t z, int32_t r)
{
    switch (r & 3) {
    case 0: return z;
    case 1: return 7 - x;
    case 2: return 7 - z;
    default: return x;
    }
}

bool LookUpZoneTile(const ZoneCopyMap& map, const std::vector<MapSquareTiles>& squares, int32_t& typeX,
                    int32_t& flagX, int32_t& typeZ, int32_t& flagZ, int32_t& level, const MapSquareTiles*& square,
                    int32_t& heightX, int32_t& heightZ, int32_t& rotation)
{
    const bool border = map.m_hasBorderZones;
    const int32_t low = border ? 7 : 8;
    const int32_t high = border ? 72 : 71;
    auto offset = [border](int32_t c) { return border ? 0 : (c == 0 ? -1 : (c == 65 ? 1 : 0)); };
    auto turn = [low, high](int32_t c) { return std::clamp(c + 7, low, high); };

    const int32_t tTypeX = turn(typeX);
    const int32_t tFlagX = turn(flagX);
    const int32_t tTypeZ = turn(typeZ);
    const int32_t tFlagZ = turn(flagZ);
    const ZoneCopyCell* cell = map.FindCell(level, tFlagX >> 3, tFlagZ >> 3);
    if (cell == nullptr || cell->sourceLevel == -1)
        return false;
    if (cell->sourceSquare < 0 || size_t(cell->sourceSquare) >= squares.size())
        return false;
    square = &squares[size_t(cell->sourceSquare)];
    level = cell->sourceLevel;

    const int32_t r = cell->rotation & 3;
    static constexpr int32_t kTurns[4] = {0, 3, 2, 1};
    const int32_t turnR = kTurns[r];
    const int32_t shiftX = (r == 1 || r == 2) ? 1 : 0;
    const int32_t shiftZ = (r == 2 || r == 3) ? 1 : 0;
    const int32_t zx = cell->sourceZoneX;
    const int32_t zz = cell->sourceZoneZ;

    const int32_t rTypeX = RotateZoneTileX(tTypeX & 7, tTypeZ & 7, turnR);
    const int32_t rTypeZ = RotateZoneTileZ(tTypeX & 7, tTypeZ & 7, turnR);
    const int32_t rFlagX = RotateZoneTileX(tFlagX & 7, tFlagZ & 7, turnR);
    const int32_t rFlagZ = RotateZoneTileZ(tFlagX & 7, tFlagZ & 7, turnR);
    const int32_t newTypeX = offset(typeX) + ((rTypeX + zx * 8) & 63) + 1;
    const int32_t newFlagX = offset(flagX) + ((rFlagX + zx * 8) & 63) + 1;
    const int32_t newTypeZ = offset(typeZ) + ((rTypeZ + zz * 8) & 63) + 1;
    const int32_t newFlagZ = offset(flagZ) + ((rFlagZ + zz * 8) & 63) + 1;
    typeX = newTypeX;
    flagX = newFlagX;
    typeZ = newTypeZ;
    flagZ = newFlagZ;
    // A turned zone brings another corner of the tile to its origin: the
    // height sample moves one tile along the turned axis, except on the
    // zone's last tile.
    heightX = flagX + (rFlagX < 7 ? shiftX : 0);
    heightZ = flagZ + (rFlagZ < 7 ? shiftZ : 0);
    rotation = r;
    return true;
}

} // namespace zun::game
