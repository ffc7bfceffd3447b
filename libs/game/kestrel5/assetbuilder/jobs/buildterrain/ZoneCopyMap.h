#pragma once
// A map square assembled from 8 x 8-tile zones of other squares: per level
// being built, a 10 x 10 table of cells (rows are zone x, cells zone z;
// 1 to 8 are the square's zones, 0 and 9 the ring just outside it). Each
// cell names a level and zone of a source square and a quarter-turn
// rotation; the source squares' tile data is fetched in list order.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zun::game {

struct ZoneCopyCell {
    int32_t sourceLevel = -1; // -1: the zone has no source
    int32_t sourceZoneX = 0;
    int32_t sourceZoneZ = 0;
    uint8_t rotation = 0;
    int32_t sourceSquare = 0; // index into the source list
};

struct ZoneCopyMap {
    static constexpr int32_t ZONES = 10;

    // Index = level being built; a level may have no table.
    std::vector<std::vector<std::vector<ZoneCopyCell>>> m_levels;
    // (square x, square z) of each source square.
    std::vector<std::pair<int32_t, int32_t>> m_sourceSquares;
    // The ring of cells 0 and 9 holds real references.
    bool m_hasBorderZones = false;

    // The cell of (level, zone x, zone z); null when the map has none.
    const ZoneCopyCell* FindCell(int32_t level, int32_t zoneX, int32_t zoneZ) const;
    // True when a table cell with a source names a square at or past
    // `squareCount` (the data refers to tile data that is not there).
    bool NamesSquareBeyond(size_t squareCount) const;
};

// A tile position (0 to 7 each) inside a zone turned by r quarter turns.
int32_t RotateZoneTileX(int32_t x, int32_t z, int32_t r);
int32_t RotateZoneTileZ(int32_t x, int32_t z, int32_t r);

// Where grid position (flagX, flagZ) of `level` reads its data. All
// coordinates are grid indices (0 to 65) and in-out: the type coordinates
// give the floor types, the flag coordinates the flags, and the height
// coordinates (equal to the flag ones on entry) the heights. On success
// `level` is the source level, `square` the source square and `rotation`
// the zone's stored rotation. False when the position has no source,
// including a cell naming a square outside `squares`.
bool LookUpZoneTile(const ZoneCopyMap& map, const std::vector<MapSquareTiles>& squares, int32_t& typeX,
                    int32_t& flagX, int32_t& typeZ, int32_t& flagZ, int32_t& level, const MapSquareTiles*& square,
                    int32_t& heightX, int32_t& heightZ, int32_t& rotation);

} // namespace zun::game
