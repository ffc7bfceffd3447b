#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaData.h"
#include "tests/support/content/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using namespace zun::testcontent;

std::vector<std::string> g_mapDataWarnings;

class MapDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_mapDataWarnings.clear();
        m_previous = SetWorldMapLogSink([](const char* message) { g_mapDataWarnings.emplace_back(message); });
    }
    void TearDown() override { SetWorldMapLogSink(m_previous); }

    WorldMapLogSink m_previous = nullptr;
};

// 4096 tiles: `first` at tile 0, then empty ones.
std::vector<Bytes> TilesStartingWith(const std::vector<Bytes>& first, size_t count = 4096)
{
    std::vector<Bytes> tiles = first;
    tiles.resize(count, EmptyTile());
    return tiles;
}

MapSquareData Square(int32_t mapX, int32_t mapZ, int32_t levelCount)
{
    MapSquareData square;
    square.SetPlacement(50, 50, mapX, mapZ, 0, levelCount);
    return square;
}

zun::ErrorInfo ReadEntry(MapData& data, const Bytes& entry)
{
    zun::ErrorInfo error(true);
    zun::CheckedPacket packet(entry.data(), entry.size());
    data.UnpackAreaEntry(packet, error);
    return error;
}

TEST_F(MapDataTest, TileRecordsFillTheLayers)
{
    const std::vector<Bytes> tiles = {
        EmptyTile(),
        SimpleTile(7),
        SimpleTile(8, 9),
        FullTile(10, std::vector<TileOverlay>{{11, 5, 3}, {0}, {12, 0, 1}}, std::nullopt),
        FullTile(0, std::nullopt, std::vector<std::vector<TileLocation>>{{}, {{-1, 22, 0}, {40000, 10, 2}}}),
    };
    ASSERT_EQ(tiles[0].size(), 1u);
    ASSERT_EQ(tiles[1].size(), 2u);
    MapSquareData square = Square(3, 4, 4);
    ASSERT_FALSE(ReadEntry(square, SquareAreaEntry(3, 4, TilesStartingWith(tiles))).HasError());
    EXPECT_EQ(square.GetUnderlay(1), 7);
    EXPECT_EQ(square.GetOverlay(0, 1), 0);
    EXPECT_EQ(square.GetUnderlay(2), 8);
    EXPECT_EQ(square.GetOverlay(0, 2), 9);
    EXPECT_EQ(square.GetUnderlay(3), 10);
    EXPECT_EQ(square.GetOverlay(0, 3), 11);
    EXPECT_EQ(square.GetShape(0, 3), 5);
    EXPECT_EQ(square.GetRotation(0, 3), 3);
    EXPECT_EQ(square.GetOverlay(1, 3), 0);
    EXPECT_EQ(square.GetOverlay(2, 3), 12);
    EXPECT_EQ(square.GetRotation(2, 3), 1);
    EXPECT_TRUE(square.GetLocs(0, 4).empty());
    const std::vector<MapTileLoc> locs(square.GetLocs(1, 4).begin(), square.GetLocs(1, 4).end());
    // A big smart of 0x7fff is -1.
    EXPECT_EQ(locs, (std::vector<MapTileLoc>{{-1, 22, 0}, {40000, 10, 2}}));
    EXPECT_EQ(square.GetUnderlay(5), 0);
}

TEST_F(MapDataTest, AnAreaEntryHoldsAtMostFourLevelsAndMustMatchItsTarget)
{
    // Level count 6 holds 4 levels.
    MapSquareData square = Square(3, 4, 6);
    const Bytes fourLevels =
        SquareAreaEntry(3, 4, TilesStartingWith({FullTile(1, std::vector<TileOverlay>(4, {5, 0, 0}), std::nullopt)}));
    ASSERT_FALSE(ReadEntry(square, fourLevels).HasError());
    EXPECT_EQ(square.GetLevelCount(), 4);
    EXPECT_EQ(square.GetOverlay(3, 0), 5);

    struct Case {
        const char* what;
        Bytes entry;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"another square", SquareAreaEntry(3, 5, TilesStartingWith({SimpleTile(1)})), "same target"},
        {"a zone entry", ZoneAreaEntry(3, 4, 0, 0, TilesStartingWith({SimpleTile(1)}, 64)), "not for a map square"},
        {"a level past the count",
         SquareAreaEntry(3, 4, TilesStartingWith({SimpleTile(1), FullTile(1, std::vector<TileOverlay>(3), {})})),
         "level"},
        {"locations past the count",
         SquareAreaEntry(3, 4, TilesStartingWith({SimpleTile(1), FullTile(1, {}, std::vector<std::vector<TileLocation>>(3))})),
         "level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapSquareData twoLevels = Square(3, 4, 2);
        const zun::ErrorInfo error = ReadEntry(twoLevels, c.entry);
        ASSERT_TRUE(error.HasError());
        EXPECT_NE(error.GetMessage().find(c.message), vmk::string::npos) << error.GetMessage();
        // Sized before reading: the layers are there, zero past the failure.
        EXPECT_EQ(twoLevels.GetLayerLevels(), 2);
        EXPECT_EQ(twoLevels.GetOverlay(1, 1), 0);
    }
}

TEST_F(MapDataTest, AnEntryCutAtEveryByteFailsAndKeepsTheTilesBefore)
{
    std::vector<Bytes> first;
    for (int32_t i = 0; i < 6; ++i) {
        first.push_back(FullTile(uint8_t(i + 1), std::vector<TileOverlay>{{uint8_t(i + 2), 1, 1}},
                                 std::vector<std::vector<TileLocation>>{{{i * 1000, 10, 0}}, {{40000, 0, 0}}}));
    }
    const Bytes whole = SquareAreaEntry(3, 4, TilesStartingWith(first));
    MapSquareData complete = Square(3, 4, 2);
    ASSERT_FALSE(ReadEntry(complete, whole).HasError());
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        MapSquareData square = Square(3, 4, 2);
        ASSERT_TRUE(ReadEntry(square, Bytes(whole.begin(), whole.begin() + long(cut))).HasError());
        // Every whole tile before the cut is as in the complete read.
        size_t end = 3;
        for (int32_t pos = 0; pos < 6; ++pos) {
            end += first[size_t(pos)].size();
            if (end > cut) {
                break;
            }
            EXPECT_EQ(square.GetUnderlay(pos), complete.GetUnderlay(pos));
            EXPECT_EQ(square.GetOverlay(0, pos), complete.GetOverlay(0, pos));
            EXPECT_EQ(square.GetLocs(1, pos).size(), 1u);
        }
    }
}

TEST_F(MapDataTest, TheLastTilesLocationsCutAtEveryByteFail)
{
    // The last tile of the entry: short ids then a long one, so the list's
    // three bytes a location leave too little for the long id near a cut.
    std::vector<Bytes> tiles(4095, EmptyTile());
    tiles.push_back(FullTile(9, std::nullopt, std::vector<std::vector<TileLocation>>{
                                                  {{5, 3, 1}, {6, 0, 0}, {40000, 1, 2}}}));
    const Bytes whole = SquareAreaEntry(3, 4, tiles);
    MapSquareData complete = Square(3, 4, 1);
    ASSERT_FALSE(ReadEntry(complete, whole).HasError());
    ASSERT_EQ(complete.GetLocs(0, 4095).size(), 3u);
    EXPECT_EQ(complete.GetLocs(0, 4095)[0], (MapTileLoc{5, 3, 1}));
    EXPECT_EQ(complete.GetLocs(0, 4095)[2], (MapTileLoc{40000, 1, 2}));
    const size_t lastTile = whole.size() - tiles.back().size();
    for (size_t cut = lastTile; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        MapSquareData square = Square(3, 4, 1);
        EXPECT_TRUE(ReadEntry(square, Bytes(whole.begin(), whole.begin() + long(cut))).HasError());
    }
}

TEST_F(MapDataTest, CompositeEntriesReadTheirSmartFormsAndWriteThemBack)
{
    SquareEntryFields squareFields;
    squareFields.sourceLevel = 1;
    squareFields.levelCount = 3;
    squareFields.sourceSquareX = 50;
    squareFields.sourceSquareZ = 51;
    squareFields.mapSquareX = 3;
    squareFields.mapSquareZ = 4;
    squareFields.group = -1;
    squareFields.file = 40000;
    ZoneEntryFields zoneFields;
    zoneFields.sourceZoneX = 2;
    zoneFields.sourceZoneZ = 7;
    zoneFields.mapZoneX = 5;
    zoneFields.mapZoneZ = 6;
    zoneFields.group = 0x7fff; // 32767 in the 2-or-4 form, not -1
    zoneFields.file = 70000;

    const Bytes squareEntry = SquareEntry(squareFields);
    zun::CheckedPacket squarePacket(squareEntry.data(), squareEntry.size());
    MapSquareData square;
    zun::ErrorInfo error(true);
    square.UnpackCompositeMapEntry(squarePacket, error);
    EXPECT_EQ(square.GetDataGroup(), -1);
    EXPECT_EQ(square.GetDataFile(), 40000);
    EXPECT_EQ(square.GetSourceLevel(), 1);
    EXPECT_EQ(square.GetMapSquareZ(), 4);

    const Bytes zoneEntry = ZoneEntry(zoneFields);
    zun::CheckedPacket zonePacket(zoneEntry.data(), zoneEntry.size());
    MapZoneData zone;
    zone.UnpackCompositeMapEntry(zonePacket, error);
    ASSERT_FALSE(error.HasError());
    EXPECT_EQ(zone.GetDataGroup(), 32767);
    EXPECT_EQ(zone.GetDataFile(), 70000);
    EXPECT_EQ(zone.GetSourceZoneZ(), 7);
    EXPECT_EQ(zone.GetMapZoneX(), 5);

    for (const std::pair<const MapData*, const Bytes*>& entry :
         {std::pair<const MapData*, const Bytes*>{&square, &squareEntry}, {&zone, &zoneEntry}}) {
        zun::Packet written;
        ASSERT_TRUE(entry.first->PackCompositeMapEntry(written));
        EXPECT_EQ(Bytes(written.GetData(), written.GetData() + written.GetPos()), *entry.second);
        zun::Packet short_;
        ASSERT_TRUE(entry.first->PackCompositeMapEntry(short_, MapData::PACK_WITHOUT_DATA_LOCATION));
        EXPECT_EQ(short_.GetPos(), entry.first == &square ? 11u : 15u);
    }
    // Forms that cannot hold the value fail the write.
    zone.SetDataLocation(-1, 0);
    square.SetDataLocation(-2, 0);
    zun::Packet refused;
    EXPECT_FALSE(zone.PackCompositeMapEntry(refused));
    EXPECT_FALSE(square.PackCompositeMapEntry(refused));
}

MapLocTypeInfo TestLocTypes(int32_t locId)
{
    // Every third type shows an element, every fifth a map scene, 7 the
    // ground-decoration scene that does not count.
    MapLocTypeInfo info;
    info.mapElementId = locId % 3 == 0 ? 1 : -1;
    info.mapSceneId = locId % 5 == 0 ? 4 : locId % 7 == 0 ? 22 : -1;
    return info;
}

// Fills absolute levels min..3 of a producer piece with a random mixture.
void FillRandomly(MapData& data, int32_t minLevel, uint32_t seed)
{
    std::mt19937 random(seed);
    auto chance = [&](uint32_t percent) { return random() % 100 < percent; };
    data.SetProducerLevels(3);
    for (int32_t level = minLevel; level <= 3; ++level) {
        for (int32_t pos = 0; pos < MapData::TILE_COUNT; ++pos) {
            if (chance(50)) {
                data.SetUnderlay(level, pos, uint8_t(1 + random() % 200));
            }
            if (chance(30)) {
                data.SetOverlay(level, pos, uint8_t(1 + random() % 200), uint8_t(random() % 12),
                                uint8_t(random() % 4));
            }
            data.SetTileFlags(level, pos, uint8_t(random() % 16));
            const uint32_t locs = chance(20) ? 1 + random() % 3 : 0;
            for (uint32_t i = 0; i < locs; ++i) {
                const int32_t id = chance(10) ? int32_t(32767 + random() % 100000) : int32_t(random() % 1000);
                data.AddLoc(level, pos, MapTileLoc{id, int32_t(random() % 23), int32_t(random() % 4)});
            }
        }
    }
}

// What the reader must hold at reader position `readPos` for producer tile
// `pos`: the levels the writer picked, renumbered from 0.
void ExpectTileReadBack(const MapData& producer, int32_t pos, const MapData& reader, int32_t readPos)
{
    const MapTileDescription tile = producer.DescribeTile(pos, TestLocTypes);
    if (tile.baseLevel == MapTileDescription::NO_BASE_LEVEL) {
        EXPECT_EQ(reader.GetUnderlay(readPos), 0);
        EXPECT_EQ(reader.GetOverlay(0, readPos), 0);
        return;
    }
    EXPECT_EQ(reader.GetUnderlay(readPos), producer.GetUnderlayOfLevel(tile.baseLevel, pos));
    int32_t overlayLevel = 0;
    int32_t locLevel = 0;
    for (int32_t level = producer.GetSourceLevel(); level <= 3; ++level) {
        if (((tile.levelMask >> level) & 1) == 0) {
            continue;
        }
        if (tile.hasOverlay && level >= tile.baseLevel && (!tile.simple || level == tile.baseLevel)) {
            EXPECT_EQ(reader.GetOverlay(overlayLevel, readPos), producer.GetOverlay(level, pos));
            if (!tile.simple && producer.GetOverlay(level, pos) != 0) {
                EXPECT_EQ(reader.GetShape(overlayLevel, readPos), producer.GetShape(level, pos));
                EXPECT_EQ(reader.GetRotation(overlayLevel, readPos), producer.GetRotation(level, pos));
            }
            ++overlayLevel;
        }
        if (tile.hasLocs) {
            const std::span<const MapTileLoc> written = producer.GetLocs(level, pos);
            const std::span<const MapTileLoc> read = reader.GetLocs(locLevel, readPos);
            EXPECT_EQ(std::vector<MapTileLoc>(read.begin(), read.end()),
                      std::vector<MapTileLoc>(written.begin(), written.end()));
            ++locLevel;
        }
    }
}

TEST_F(MapDataTest, WrittenAreaEntriesReadBack)
{
    for (const int32_t minLevel : {0, 1}) {
        SCOPED_TRACE(minLevel);
        MapSquareData producer;
        producer.SetPlacement(50, 51, 7, 8, minLevel, 4);
        FillRandomly(producer, minLevel, uint32_t(11 + minLevel));
        zun::Packet written;
        ASSERT_TRUE(producer.PackAreaEntry(written, TestLocTypes));
        const Bytes entry(written.GetData(), written.GetData() + written.GetPos());
        MapSquareData reader = Square(7, 8, 4);
        ASSERT_FALSE(ReadEntry(reader, entry).HasError());
        for (int32_t pos = 0; pos < MapData::TILE_COUNT; ++pos) {
            ExpectTileReadBack(producer, pos, reader, pos);
            if (::testing::Test::HasFailure()) {
                FAIL() << "tile " << pos;
            }
        }
    }
    // A zone takes its tiles from the source zone's place and reads them at
    // the map zone's.
    MapZoneData zoneProducer;
    zoneProducer.SetPlacement(50, 51, 7, 8, 0, 4);
    zoneProducer.SetZones(2, 3, 6, 1);
    FillRandomly(zoneProducer, 0, 5);
    zun::Packet written;
    ASSERT_TRUE(zoneProducer.PackAreaEntry(written, TestLocTypes));
    MapZoneData zoneReader;
    zoneReader.SetPlacement(50, 51, 7, 8, 0, 4);
    zoneReader.SetZones(2, 3, 6, 1);
    ASSERT_FALSE(ReadEntry(zoneReader, Bytes(written.GetData(), written.GetData() + written.GetPos())).HasError());
    for (int32_t x = 0; x < 8; ++x) {
        for (int32_t z = 0; z < 8; ++z) {
            ExpectTileReadBack(zoneProducer, (16 + x) * 64 + 24 + z, zoneReader, (48 + x) * 64 + 8 + z);
        }
    }
}

TEST_F(MapDataTest, TheWriterClassifiesTiles)
{
    MapSquareData producer;
    producer.SetPlacement(0, 0, 0, 0, 0, 4);
    producer.SetProducerLevels(1);
    // Tile 0: an underlay only: simple. Tile 1: a shaped overlay. Tile 2: a
    // wall. Tile 3: a ground decoration with scene 22 only: nothing to write.
    // Tile 4: underlays on two levels, level 1 selected by its flags.
    producer.SetUnderlay(0, 0, 5);
    producer.SetOverlay(0, 1, 6, 3, 0);
    producer.AddLoc(0, 2, MapTileLoc{1, 0, 0});
    producer.AddLoc(0, 3, MapTileLoc{7, 22, 0});
    producer.SetUnderlay(0, 4, 1);
    producer.SetUnderlay(1, 4, 2);
    producer.SetTileFlags(1, 4, 2);
    struct Case {
        int32_t pos;
        bool simple;
        int32_t base;
        int32_t used;
        Bytes written;
    };
    const std::vector<Case> cases = {
        {0, true, 0, 1, {1, 5}},
        {1, false, 0, 1, {2, 0, 1, 6, 12}},
        {2, false, 0, 1, {4, 0, 1, 0, 1, 0}},
        {3, true, MapTileDescription::NO_BASE_LEVEL, 0, {0}},
        {4, false, 1, 2, {8, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        const MapTileDescription tile = producer.DescribeTile(c.pos, TestLocTypes);
        EXPECT_EQ(tile.simple, c.simple);
        EXPECT_EQ(tile.baseLevel, c.base);
        EXPECT_EQ(tile.usedLevelCount, c.used);
        zun::Packet written;
        ASSERT_TRUE(producer.PackTile(written, c.pos, TestLocTypes));
        EXPECT_EQ(Bytes(written.GetData(), written.GetData() + written.GetPos()), c.written);
    }
    // A location id below -1 cannot be written: the write fails.
    producer.AddLoc(0, 5, MapTileLoc{-2, 0, 0});
    zun::Packet refused;
    EXPECT_FALSE(producer.PackTile(refused, 5, TestLocTypes));
}

zun::ErrorInfo ReadArea(WorldmapAreaData& area, const Bytes& compositeMap, bool members)
{
    AreaRecordFields fields;
    fields.subareas = {SquareRangeSubareaRecord(0, 1, 0, 0, 3, 3, 0, 0, 3, 3)};
    const Bytes details = AreaRecord(fields);
    zun::CheckedPacket detailsPacket(details.data(), details.size());
    zun::CheckedPacket mapPacket(compositeMap.data(), compositeMap.size());
    zun::ErrorInfo error(true);
    area.Unpack(detailsPacket, mapPacket, 3, members, error);
    return error;
}

TEST_F(MapDataTest, ACompositeMapListsItsPiecesAndElements)
{
    const Bytes elements[] = {ElementEntry({5, 0x10000 | 3, 0}), ElementEntry({6, 0x20000 | 4, 1})};
    const Bytes compositeMap =
        CompositeMap({SquareEntry({}), SquareEntry({.mapSquareX = 1})},
                     {ZoneEntry({.mapZoneX = 8}), ZoneEntry({.mapZoneZ = 7})}, {elements[0], elements[1]});
    for (const bool members : {false, true}) {
        SCOPED_TRACE(members);
        WorldmapAreaData area;
        ASSERT_FALSE(ReadArea(area, compositeMap, members).HasError());
        EXPECT_EQ(area.m_metadata.m_id, 3);
        EXPECT_EQ(area.m_squares.size(), 2u);
        // The zone entry with map zone 8 names no zone: dropped, warned.
        ASSERT_EQ(area.m_zones.size(), 1u);
        EXPECT_EQ(area.m_zones[0]->GetMapZoneZ(), 7);
        // The members-only element shows on a members world only.
        ASSERT_EQ(area.m_elements.size(), members ? 2u : 1u);
        EXPECT_EQ(area.m_elements[0]->GetElementId(), 5);
        EXPECT_EQ(area.m_elements[0]->GetMapCoord(), (zun::game::Coord{0, 4, 3}));
        EXPECT_EQ(area.m_elements[0]->GetWorldCoord(), zun::game::Coord{});
    }
}

TEST_F(MapDataTest, ACompositeMapStopsAtAnEntryThatDoesNotRead)
{
    // A first square entry of kind 1: nothing after it is in step.
    WorldmapAreaData area;
    const Bytes wrongKind = CompositeMap({SquareEntry({.kind = 1}), SquareEntry({})}, {ZoneEntry({})}, {});
    EXPECT_FALSE(ReadArea(area, wrongKind, true).HasError());
    EXPECT_TRUE(area.m_squares.empty());
    EXPECT_TRUE(area.m_zones.empty());
    EXPECT_EQ(g_mapDataWarnings.size(), 1u);

    // Cut at every byte: what was read before the cut stays, nothing more.
    const Bytes whole = CompositeMap({SquareEntry({}), SquareEntry({})}, {ZoneEntry({}), ZoneEntry({})},
                                     {ElementEntry({}), ElementEntry({})});
    size_t lastCount = 0;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        WorldmapAreaData cutArea;
        EXPECT_FALSE(ReadArea(cutArea, Bytes(whole.begin(), whole.begin() + long(cut)), true).HasError());
        const size_t count = cutArea.m_squares.size() + cutArea.m_zones.size() + cutArea.m_elements.size();
        EXPECT_GE(count, lastCount);
        lastCount = count;
    }
    EXPECT_EQ(lastCount, 6u);
}

} // namespace
