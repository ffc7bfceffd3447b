#pragma once
// Map-square tile data and zone-copy tables, written from their tables for
// tests, benchmarks and fuzz seeds, apart from the client's decoder.
//
// Tile data: level blocks of one level byte and 66 x 66 tile records
// (x-major). A record: attributes; height; surface height (attribute bit
// 4); underlay smart (attributes != 0); underlay colour, big-endian 16 bits
// (underlay smart != 0); overlay smart (attributes != 0); water overlay
// smart (bit 4); shape byte (overlay smart != 0); second underlay smart
// (bit 4 and overlay smart != 0). A smart below 128 is one byte, else two
// bytes holding value + 0x8000. Id fields hold id + 1, 0 for none.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zun::testcontent {

inline constexpr int32_t kTileGridSize = 66;

struct TileDesc {
    uint8_t attributes = 0;
    uint8_t height = 0;
    uint8_t surfaceHeight = 0;
    uint16_t underlay = 0; // id + 1
    uint16_t underlayColour = 0;
    uint16_t overlay = 0;  // id + 1
    uint16_t waterOverlay = 0;
    uint8_t shape = 0;     // type << 2 | rotation
    uint16_t secondUnderlay = 0;
};

struct TileLevelDesc {
    uint8_t level = 0;
    // 66 x 66 records, x-major; missing records are height-only tiles of
    // height byte 0.
    std::vector<TileDesc> tiles;

    TileDesc& At(int32_t x, int32_t z);
};

// One level with every record `tile`.
TileLevelDesc UniformTileLevel(uint8_t level, const TileDesc& tile);

void AppendTileSmart(Bytes& out, uint32_t value);
void AppendTileRecord(Bytes& out, const TileDesc& tile);
Bytes WriteMapSquareTiles(const std::vector<TileLevelDesc>& levels);

// A zone-copy cell as a plain table row: source level (-1: none), source
// zone, rotation and source square index.
struct ZoneCellDesc {
    int32_t level = -1;
    int32_t zoneX = 0;
    int32_t zoneZ = 0;
    uint8_t rotation = 0;
    int32_t square = 0;
};

// Per level being built, 10 rows of 10 cells (1 to 8 the square's zones,
// 0 and 9 the border ring).
struct ZoneMapDesc {
    std::vector<std::vector<std::vector<ZoneCellDesc>>> levels;
    std::vector<std::pair<int32_t, int32_t>> sourceSquares;
    bool hasBorderZones = false;
};

// A map whose levels 0 to `levelCount` - 1 each copy, zone for zone, the
// same level of source square 0 turned by `rotation` (the ring included,
// clamped to the square's zones), with one source square.
ZoneMapDesc IdentityZoneMap(int32_t levelCount, uint8_t rotation, bool hasBorderZones);

} // namespace zun::testcontent
