#pragma once
// Writers of the world-map content: area records with their sub-areas
// ("details"), composite maps ("compositemap") and the area entries of the
// map-data archive with their tile records. Written from the formats
// (docs/world-map-content.md) apart from the client's readers and writers,
// field by field, so that one misreading cannot pass on both sides.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::testcontent {

// Sub-area records, kind byte first.
Bytes SquareRangeSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldMinX, uint16_t worldMinZ,
                               uint16_t worldMaxX, uint16_t worldMaxZ, uint16_t mapMinX, uint16_t mapMinZ,
                               uint16_t mapMaxX, uint16_t mapMaxZ);
Bytes SquareSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldX, uint16_t worldZ, uint16_t mapX,
                          uint16_t mapZ);
Bytes ZoneRangeSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldSquareX, uint8_t worldZoneMinX,
                             uint8_t worldZoneMaxX, uint16_t worldSquareZ, uint8_t worldZoneMinZ,
                             uint8_t worldZoneMaxZ, uint16_t mapSquareX, uint8_t mapZoneMinX, uint8_t mapZoneMaxX,
                             uint16_t mapSquareZ, uint8_t mapZoneMinZ, uint8_t mapZoneMaxZ);
Bytes ZoneSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldSquareX, uint8_t worldZoneX,
                        uint16_t worldSquareZ, uint8_t worldZoneZ, uint16_t mapSquareX, uint8_t mapZoneX,
                        uint16_t mapSquareZ, uint8_t mapZoneZ);

struct AreaRecordFields {
    std::string name = "area";
    std::string displayName = "Area";
    int32_t origin = -1;
    int32_t backgroundColour = 0x102030;
    uint8_t flag = 1;
    uint8_t isDefault = 0;
    uint8_t zoom = 0;
    std::vector<Bytes> subareas; // whole records
};
Bytes AreaRecord(const AreaRecordFields& fields);

struct SquareEntryFields {
    uint8_t kind = 0;
    uint8_t sourceLevel = 0;
    uint8_t levelCount = 1;
    uint16_t sourceSquareX = 0, sourceSquareZ = 0;
    uint16_t mapSquareX = 0, mapSquareZ = 0;
    int32_t group = 0, file = 0; // big smarts
};
struct ZoneEntryFields {
    uint8_t kind = 1;
    uint8_t sourceLevel = 0;
    uint8_t levelCount = 1;
    uint16_t sourceSquareX = 0, sourceSquareZ = 0;
    uint8_t sourceZoneX = 0, sourceZoneZ = 0;
    uint16_t mapSquareX = 0, mapSquareZ = 0;
    uint8_t mapZoneX = 0, mapZoneZ = 0;
    uint32_t group = 0, file = 0; // 2-or-4 smarts
};
struct ElementEntryFields {
    int32_t id = 0; // big smart
    int32_t packedCoord = 0;
    uint8_t members = 0;
};
Bytes SquareEntry(const SquareEntryFields& fields);
Bytes ZoneEntry(const ZoneEntryFields& fields);
Bytes ElementEntry(const ElementEntryFields& fields);
// Three sections, each a u16 count and its entries.
Bytes CompositeMap(const std::vector<Bytes>& squares, const std::vector<Bytes>& zones,
                   const std::vector<Bytes>& elements);

// Tile records.
struct TileOverlay {
    uint8_t id = 0; // plus one; 0 writes no shape byte
    uint8_t shape = 0;
    uint8_t rotation = 0;
};
struct TileLocation {
    int32_t id = 0;
    uint8_t shape = 0;
    uint8_t rotation = 0;
};
Bytes EmptyTile();
Bytes SimpleTile(uint8_t underlay, std::optional<uint8_t> overlay = std::nullopt);
// A full tile: the overlays of levels 0.. (bit 1 when given) and the
// location lists of levels 0.. (bit 2 when given; one to four levels).
Bytes FullTile(uint8_t underlay, const std::optional<std::vector<TileOverlay>>& overlays,
               const std::optional<std::vector<std::vector<TileLocation>>>& locations);

// Area entries: the kind, the target bytes, then the tiles (4096 for a
// square, 64 for a zone; fewer cut the entry short).
Bytes SquareAreaEntry(uint8_t mapSquareX, uint8_t mapSquareZ, const std::vector<Bytes>& tiles);
Bytes ZoneAreaEntry(uint8_t mapSquareX, uint8_t mapSquareZ, uint8_t mapZoneX, uint8_t mapZoneZ,
                    const std::vector<Bytes>& tiles);

} // namespace zun::testcontent
