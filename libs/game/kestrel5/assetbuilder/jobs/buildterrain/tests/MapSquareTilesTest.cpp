// Map-square tile data: the decoder and the floor-id scan against the
// writer's bytes, broken buffers refused without a read out of range, and
// the zone-copy lookup with its border ring, rotations and height shifts.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/ZoneCopyMap.h"
#include "tests/support/content/MapSquareWriter.h"

#include <gtest/gtest.h>

namespace {

using zun::game::DecodeMapSquareTiles;
using zun::game::LookUpZoneTile;
using zun::game::MapSquareTile;
using zun::game::MapSquareTiles;
using zun::game::ScanMapSquareFloorIds;
using zun::game::ZoneCopyCell;
using zun::game::ZoneCopyMap;
using zun::testcontent::Bytes;
using zun::testcontent::TileDesc;
using zun::testcontent::TileLevelDesc;
using zun::testcontent::WriteMapSquareTiles;

// A level block whose first record is `record` (raw bytes) and whose other
// records are height-only tiles.
Bytes LevelWithFirstRecord(uint8_t level, const Bytes& record)
{
    Bytes out;
    out.reserve(1 + record.size() + 2 * 66 * 66);
    out.push_back(level);
    for (uint8_t byte : record)
        out.push_back(byte);
    for (int i = 1; i < 66 * 66; ++i) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

MapSquareTile DecodeFirst(const Bytes& bytes)
{
    MapSquareTiles square;
    EXPECT_TRUE(DecodeMapSquareTiles(bytes, square));
    EXPECT_EQ(square.levels[0].size(), 66u);
    return square.levels[0][0][0];
}

TEST(MapSquareTilesTest, DecodesEachRecordKindFromItsBytes)
{
    struct Case {
        const char* name;
        Bytes record;
        MapSquareTile want;
        int shapeType; // -1: none
    };
    MapSquareTile heightOnly;
    heightOnly.height = 7;
    MapSquareTile plain;
    plain.height = 3;
    plain.underlayId = 4;
    plain.underlayColour = 0x1234;
    plain.overlayId = -1;
    MapSquareTile flagged;
    flagged.flags = 0x1F;
    flagged.height = 2;
    MapSquareTile waterNoOverlay;
    waterNoOverlay.water = 1;
    waterNoOverlay.height = 4;
    waterNoOverlay.surfaceHeight = 9;
    waterNoOverlay.waterOverlayId = 2;
    MapSquareTile full;
    full.flags = 0x04;
    full.water = 1;
    full.height = 1;
    full.surfaceHeight = 5;
    full.underlayId = 0;
    full.underlayColour = 0xABCD;
    full.overlayId = 6;
    full.waterOverlayId = 7;
    full.overlayRotation = 3;
    full.secondUnderlayId = 8;
    MapSquareTile smartZero;
    smartZero.flags = 0;
    MapSquareTile smartMax;
    smartMax.overlayId = 32766;
    smartMax.overlayRotation = 1;

    const Case cases[] = {
        {"attributes 0: height only", {0x00, 0x07}, heightOnly, -1},
        {"attributes 1: smarts follow the height", {0x01, 0x03, 0x05, 0x12, 0x34, 0x00}, plain, -1},
        {"flag bits 1-3 and 5-6", {0x6F, 0x02, 0x00, 0x00}, flagged, -1},
        {"water without an overlay reads no shape", {0x11, 0x04, 0x09, 0x00, 0x00, 0x03}, waterNoOverlay, -1},
        {"water, overlay, shape and second underlay",
         {0x19, 0x01, 0x05, 0x01, 0xAB, 0xCD, 0x07, 0x08, (2 << 2) | 3, 0x09},
         full,
         2},
        {"smart 0x80 0x00 is no id", {0x01, 0x00, 0x80, 0x00, 0x80, 0x00}, smartZero, -1},
        {"smart 0xFF 0xFF is id 32766", {0x01, 0x00, 0x00, 0xFF, 0xFF, (1 << 2) | 1}, smartMax, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapSquareTile got = DecodeFirst(LevelWithFirstRecord(0, c.record));
        EXPECT_EQ(got.flags, c.want.flags);
        EXPECT_EQ(got.water, c.want.water);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_EQ(got.surfaceHeight, c.want.surfaceHeight);
        EXPECT_EQ(got.underlayId, c.want.underlayId);
        EXPECT_EQ(got.underlayColour, c.want.underlayColour);
        EXPECT_EQ(got.overlayId, c.want.overlayId);
        EXPECT_EQ(got.overlayRotation, c.want.overlayRotation);
        EXPECT_EQ(got.secondUnderlayId, c.want.secondUnderlayId);
        EXPECT_EQ(got.waterOverlayId, c.want.waterOverlayId);
        if (c.shapeType < 0) {
            EXPECT_EQ(got.GetShape(), nullptr);
        } else {
            ASSERT_NE(got.GetShape(), nullptr);
            EXPECT_EQ(got.GetShape()->GetShapeType(), c.shapeType);
        }
    }
}

TEST(MapSquareTilesTest, HeightOnlyRecordKeepsWhatTheTileHeld)
{
    TileDesc tile;
    tile.attributes = 0x09;
    tile.height = 5;
    tile.underlay = 3;
    tile.overlay = 4;
    tile.shape = 0;
    TileLevelDesc first = UniformTileLevel(0, tile);
    TileLevelDesc second = UniformTileLevel(0, TileDesc{0, 6});
    MapSquareTiles square;
    ASSERT_TRUE(DecodeMapSquareTiles(WriteMapSquareTiles({first, second}), square));
    const MapSquareTile& got = square.levels[0][10][20];
    EXPECT_EQ(got.height, 6);
    EXPECT_EQ(got.flags, 0x04);
    EXPECT_EQ(got.underlayId, 2);
    EXPECT_EQ(got.overlayId, 3);
}

TEST(MapSquareTilesTest, OnlyTheLevelsWithABlockHaveTiles)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{0, 1});
    TileLevelDesc level2 = UniformTileLevel(2, TileDesc{0, 2});
    level2.At(65, 65).height = 9;
    MapSquareTiles square;
    ASSERT_TRUE(DecodeMapSquareTiles(WriteMapSquareTiles({level0}), square));
    EXPECT_EQ(square.levels[0].size(), 66u);
    for (int level = 1; level < 4; ++level)
        EXPECT_TRUE(square.levels[level].empty()) << level;

    MapSquareTiles two;
    ASSERT_TRUE(DecodeMapSquareTiles(WriteMapSquareTiles({level0, level2}), two));
    EXPECT_TRUE(two.levels[1].empty());
    ASSERT_EQ(two.levels[2].size(), 66u);
    EXPECT_EQ(two.levels[2][65].size(), 66u);
    EXPECT_EQ(two.levels[2][65][65].height, 9);
    EXPECT_EQ(two.levels[2][65][64].height, 2);
}

// Every cut of a buffer, and a level byte of 4 or more, is refused by both
// readers; under the sanitizers a read past the end would stop the test.
TEST(MapSquareTilesTest, BrokenBuffersAreRefused)
{
    TileDesc tile;
    tile.attributes = 0x19;
    tile.height = 2;
    tile.surfaceHeight = 3;
    tile.underlay = 200;
    tile.underlayColour = 0x4321;
    tile.overlay = 300;
    tile.waterOverlay = 5;
    tile.shape = 4;
    tile.secondUnderlay = 400;
    const Bytes whole = WriteMapSquareTiles({UniformTileLevel(1, tile)});
    std::set<int32_t> overlays[4];
    std::set<int32_t> underlays[4];
    for (size_t cut : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(6), size_t(9), whole.size() / 2,
                       whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const Bytes part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        MapSquareTiles square;
        EXPECT_FALSE(DecodeMapSquareTiles(part, square));
        EXPECT_FALSE(ScanMapSquareFloorIds(part, overlays, underlays));
        // A smart cut after its first byte adds no id.
        for (int level = 0; level < 4; ++level) {
            for (int32_t id : overlays[level])
                EXPECT_GE(id, 0);
            for (int32_t id : underlays[level])
                EXPECT_GE(id, 0);
        }
    }
    for (uint8_t level : {uint8_t(4), uint8_t(255)}) {
        const Bytes bad = LevelWithFirstRecord(level, {0, 0});
        MapSquareTiles square;
        EXPECT_FALSE(DecodeMapSquareTiles(bad, square));
        EXPECT_FALSE(ScanMapSquareFloorIds(bad, overlays, underlays));
    }
    MapSquareTiles square;
    EXPECT_TRUE(DecodeMapSquareTiles(whole, square));
    EXPECT_TRUE(DecodeMapSquareTiles({}, square));
}

TEST(MapSquareTilesTest, ScanCollectsTheFloorIdsOfEachLevel)
{
    TileLevelDesc level0 = UniformTileLevel(0, TileDesc{});
    TileDesc& water = level0.At(3, 4);
    water = TileDesc{0x11, 1, 2, 10, 0x0101, 20, 30, 0x05, 40};
    TileDesc& plainTile = level0.At(5, 6);
    plainTile = TileDesc{0x01, 1, 0, 200, 0x0202, 0, 0, 0, 0};
    TileLevelDesc level3 = UniformTileLevel(3, TileDesc{0x01, 0, 0, 0, 0, 7, 0, 0, 0});
    std::set<int32_t> overlays[4];
    std::set<int32_t> underlays[4];
    ASSERT_TRUE(ScanMapSquareFloorIds(WriteMapSquareTiles({level0, level3}), overlays, underlays));
    EXPECT_EQ(underlays[0], (std::set<int32_t>{9, 39, 199}));
    EXPECT_EQ(overlays[0], (std::set<int32_t>{19, 29}));
    EXPECT_TRUE(underlays[3].empty());
    EXPECT_EQ(overlays[3], (std::set<int32_t>{6}));
    EXPECT_TRUE(overlays[1].empty() && underlays[2].empty());
}

TEST(ZoneCopyMapTest, RotatesTilesInsideAZone)
{
    const int want[4][2] = {{1, 2}, {2, 6}, {6, 5}, {5, 1}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(zun::game::RotateZoneTileX(1, 2, r), want[r][0]) << r;
        EXPECT_EQ(zun::game::RotateZoneTileZ(1, 2, r), want[r][1]) << r;
    }
}

ZoneCopyMap MapWithCell(bool border, int32_t zoneX, int32_t zoneZ, const ZoneCopyCell& cell)
{
    ZoneCopyMap map;
    map.m_hasBorderZones = border;
    map.m_sourceSquares = {{1, 1}};
    map.m_levels.assign(1, std::vector<std::vector<ZoneCopyCell>>(10, std::vector<ZoneCopyCell>(10)));
    map.m_levels[0][size_t(zoneX)][size_t(zoneZ)] = cell;
    return map;
}

TEST(ZoneCopyMapTest, GridIndicesMapToZonesAndSourceTiles)
{
    struct Case {
        const char* name;
        bool border;
        int32_t index;   // grid x, and z fixed at 10
        int32_t zoneX;   // the zone the index lands in
        int32_t wantX;   // the source grid x for source zone x 3
    };
    const Case cases[] = {
        {"border ring: index 0 is zone 0, local 7", true, 0, 0, ((7 + 24) & 63) + 1},
        {"border ring: index 65 is zone 9, local 0", true, 65, 9, ((0 + 24) & 63) + 1},
        {"border ring: index 10 is zone 2, local 1", true, 10, 2, ((1 + 24) & 63) + 1},
        {"no ring: index 0 reads zone 1 one tile before", false, 0, 1, -1 + ((0 + 24) & 63) + 1},
        {"no ring: index 65 reads zone 8 one tile past", false, 65, 8, 1 + ((7 + 24) & 63) + 1},
        {"no ring: index 64 is zone 8, local 7", false, 64, 8, ((7 + 24) & 63) + 1},
    };
    const std::vector<MapSquareTiles> squares(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoneCopyMap map = MapWithCell(c.border, c.zoneX, 2, ZoneCopyCell{2, 3, 5, 0, 0});
        int32_t typeX = c.index, flagX = c.index, typeZ = 10, flagZ = 10, level = 0;
        int32_t heightX = flagX, heightZ = flagZ, rotation = -1;
        const MapSquareTiles* square = nullptr;
        ASSERT_TRUE(LookUpZoneTile(map, squares, typeX, flagX, typeZ, flagZ, level, square, heightX, heightZ,
                                   rotation));
        EXPECT_EQ(square, &squares[0]);
        EXPECT_EQ(level, 2);
        EXPECT_EQ(flagX, c.wantX);
        EXPECT_EQ(typeX, c.wantX);
        EXPECT_EQ(heightX, c.wantX);
        EXPECT_EQ(flagZ, ((1 + 40) & 63) + 1);
        EXPECT_EQ(rotation, 0);
    }
}

TEST(ZoneCopyMapTest, RotationsTurnTheTileAndShiftTheHeightSample)
{
    // Grid (2, 3) with the ring lies in zone (1, 1) at local (1, 2).
    struct Case {
        uint8_t rotation;
        int32_t flagX, flagZ, heightX, heightZ;
    };
    // Stored r turns by r' = 0, 3, 2, 1; shifts: x for 1 and 2, z for 2 and 3.
    const Case cases[] = {
        {0, 2, 3, 2, 3},
        {1, (7 - 2) + 1, 1 + 1, (7 - 2) + 2, 1 + 1},
        {2, (7 - 1) + 1, (7 - 2) + 1, (7 - 1) + 2, (7 - 2) + 2},
        {3, 2 + 1, (7 - 1) + 1, 2 + 1, (7 - 1) + 2},
    };
    const std::vector<MapSquareTiles> squares(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.rotation));
        const ZoneCopyMap map = MapWithCell(true, 1, 1, ZoneCopyCell{0, 0, 0, c.rotation, 0});
        int32_t typeX = 2, flagX = 2, typeZ = 3, flagZ = 3, level = 0, heightX = 2, heightZ = 3, rotation = -1;
        const MapSquareTiles* square = nullptr;
        ASSERT_TRUE(LookUpZoneTile(map, squares, typeX, flagX, typeZ, flagZ, level, square, heightX, heightZ,
                                   rotation));
        EXPECT_EQ(flagX, c.flagX);
        EXPECT_EQ(flagZ, c.flagZ);
        EXPECT_EQ(typeX, c.flagX);
        EXPECT_EQ(typeZ, c.flagZ);
        EXPECT_EQ(heightX, c.heightX);
        EXPECT_EQ(heightZ, c.heightZ);
        EXPECT_EQ(rotation, c.rotation);
    }

    // The zone's last tile takes no shift: grid 8 is local 7 of zone 1.
    const ZoneCopyMap map = MapWithCell(true, 1, 1, ZoneCopyCell{0, 0, 0, 2, 0});
    int32_t typeX = 1, flagX = 1, typeZ = 1, flagZ = 1, level = 0, heightX = 1, heightZ = 1, rotation = 0;
    const MapSquareTiles* square = nullptr;
    ASSERT_TRUE(LookUpZoneTile(map, squares, typeX, flagX, typeZ, flagZ, level, square, heightX, heightZ, rotation));
    EXPECT_EQ(flagX, 8);
    EXPECT_EQ(heightX, 8);
    EXPECT_EQ(heightZ, 8);
}

TEST(ZoneCopyMapTest, PositionsWithoutASourceFindNothing)
{
    const std::vector<MapSquareTiles> squares(1);
    auto lookUp = [&squares](const ZoneCopyMap& map, int32_t level) {
        int32_t typeX = 2, flagX = 2, typeZ = 3, flagZ = 3, heightX = 2, heightZ = 3, rotation = 0;
        const MapSquareTiles* square = nullptr;
        return LookUpZoneTile(map, squares, typeX, flagX, typeZ, flagZ, level, square, heightX, heightZ, rotation);
    };
    EXPECT_FALSE(lookUp(MapWithCell(true, 1, 1, ZoneCopyCell{-1, 0, 0, 0, 0}), 0));
    EXPECT_FALSE(lookUp(MapWithCell(true, 1, 1, ZoneCopyCell{0, 0, 0, 0, 0}), 1)) << "a level without a table";
    const ZoneCopyMap beyond = MapWithCell(true, 1, 1, ZoneCopyCell{0, 0, 0, 0, 1});
    EXPECT_FALSE(lookUp(beyond, 0)) << "a source square past those decoded";
    EXPECT_TRUE(beyond.NamesSquareBeyond(1));
    EXPECT_FALSE(beyond.NamesSquareBeyond(2));
    EXPECT_TRUE(lookUp(MapWithCell(true, 1, 1, ZoneCopyCell{0, 0, 0, 0, 0}), 0));
}

} // namespace
