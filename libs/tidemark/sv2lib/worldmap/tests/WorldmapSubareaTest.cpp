#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaMetadata.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapSubarea.h"
#include "tests/support/content/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zun::tidemark;
using namespace zun::testcontent;
using zun::game::Coord;

std::vector<std::string> g_subareaWarnings;

class SubareaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_subareaWarnings.clear();
        m_previous = SetWorldMapLogSink([](const char* message) { g_subareaWarnings.emplace_back(message); });
    }
    void TearDown() override { SetWorldMapLogSink(m_previous); }

    static vmk::unique_ptr<WorldmapSubarea> Read(const Bytes& record, zun::ErrorInfo& error)
    {
        zun::CheckedPacket packet(record.data(), record.size());
        vmk::unique_ptr<WorldmapSubarea> pSubarea = WorldmapSubarea::Unpack(packet, error);
        if (pSubarea) {
            EXPECT_EQ(packet.GetPos(), record.size());
        }
        return pSubarea;
    }

    WorldMapLogSink m_previous = nullptr;
};

TEST_F(SubareaTest, EachKindReadsItsRecordAndWritesItBack)
{
    const std::vector<std::pair<Bytes, size_t>> records = {
        {SquareRangeSubareaRecord(0, 1, 48, 50, 49, 52, 10, 20, 11, 22), 19},
        {SquareSubareaRecord(1, 2, 50, 50, 40, 60), 11},
        {ZoneRangeSubareaRecord(0, 4, 50, 2, 4, 51, 0, 1, 40, 3, 3, 41, 5, 5), 19},
        {ZoneSubareaRecord(2, 1, 50, 3, 51, 4, 40, 5, 41, 6), 15},
    };
    for (size_t kind = 0; kind < records.size(); ++kind) {
        SCOPED_TRACE(kind);
        const Bytes& record = records[kind].first;
        ASSERT_EQ(record.size(), records[kind].second);
        zun::ErrorInfo error(true);
        vmk::unique_ptr<WorldmapSubarea> pSubarea = Read(record, error);
        ASSERT_TRUE(pSubarea);
        EXPECT_FALSE(error.HasError());
        EXPECT_EQ(uint32_t(pSubarea->GetType()), kind);
        zun::Packet written;
        pSubarea->Pack(written);
        EXPECT_EQ(Bytes(written.GetData(), written.GetData() + written.GetPos()), record);
        // Every shorter record fails cleanly.
        for (size_t cut = 0; cut < record.size(); ++cut) {
            zun::ErrorInfo cutError(true);
            EXPECT_FALSE(Read(Bytes(record.begin(), record.begin() + long(cut)), cutError));
            EXPECT_TRUE(cutError.HasError());
        }
    }
}

TEST_F(SubareaTest, ASquareMapsWorldToMapAndBackOnItsFirstLevel)
{
    zun::ErrorInfo error(true);
    const vmk::unique_ptr<WorldmapSubarea> pSubarea = Read(SquareSubareaRecord(1, 2, 50, 50, 40, 60), error);
    ASSERT_TRUE(pSubarea);
    struct Case {
        int32_t level, x, z;
        bool contained;
    };
    for (const Case& c : {Case{1, 3210, 3215, true}, Case{2, 3210, 3215, true}, Case{3, 3210, 3215, false},
                          Case{0, 3210, 3215, false}, Case{1, 3263, 3200, true}, Case{1, 3264, 3200, false}}) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.x));
        EXPECT_EQ(pSubarea->ContainsWorld(c.level, c.x, c.z), c.contained);
        EXPECT_EQ(pSubarea->WorldToMap(c.level, c.x, c.z).has_value(), c.contained);
    }
    EXPECT_EQ(pSubarea->WorldToMap(1, 3210, 3215), (MapPosition{2570, 3855}));
    EXPECT_TRUE(pSubarea->ContainsMap(2570, 3855));
    // Back on the first level, also for a position seen from level 2.
    EXPECT_EQ(pSubarea->MapToWorld(2570, 3855), (Coord{1, 3210, 3215}));
    EXPECT_EQ(pSubarea->MapToWorld(2570 + 64, 3855), Coord{});
}

TEST_F(SubareaTest, ZoneKindsConvertWithTheirZoneOffsets)
{
    zun::ErrorInfo error(true);
    // World zones x 2..4, z 0..1 of square (50, 51) at map zones from (3, 5)
    // of square (40, 41).
    const vmk::unique_ptr<WorldmapSubarea> pRange =
        Read(ZoneRangeSubareaRecord(0, 1, 50, 2, 4, 51, 0, 1, 40, 3, 3, 41, 5, 5), error);
    const vmk::unique_ptr<WorldmapSubarea> pZone = Read(ZoneSubareaRecord(0, 1, 50, 3, 51, 4, 40, 5, 41, 6), error);
    ASSERT_TRUE(pRange && pZone);
    const int32_t worldX = 50 * 64 + 2 * 8 + 1;
    const int32_t worldZ = 51 * 64 + 0 * 8 + 2;
    const MapPosition map{40 * 64 + 3 * 8 + 1, 41 * 64 + 5 * 8 + 2};
    EXPECT_EQ(pRange->WorldToMap(0, worldX, worldZ), map);
    EXPECT_EQ(pRange->MapToWorld(map.x, map.z), (Coord{0, worldX, worldZ}));
    EXPECT_FALSE(pRange->ContainsWorld(0, 50 * 64 + 5 * 8, worldZ));
    // The map rectangle is the map zone minimum to the maximum (3..3 x 5..5).
    EXPECT_FALSE(pRange->ContainsMap(40 * 64 + 4 * 8, map.z));

    const int32_t zoneWorldX = 50 * 64 + 3 * 8 + 7;
    const int32_t zoneWorldZ = 51 * 64 + 4 * 8;
    const MapPosition zoneMap{40 * 64 + 5 * 8 + 7, 41 * 64 + 6 * 8};
    EXPECT_EQ(pZone->WorldToMap(0, zoneWorldX, zoneWorldZ), zoneMap);
    EXPECT_EQ(pZone->MapToWorld(zoneMap.x, zoneMap.z), (Coord{0, zoneWorldX, zoneWorldZ}));
    EXPECT_FALSE(pZone->ContainsWorld(0, zoneWorldX + 1, zoneWorldZ));
}

TEST_F(SubareaTest, RangesListTheirEntriesInMapOrder)
{
    zun::ErrorInfo error(true);
    const vmk::unique_ptr<WorldmapSubarea> pSquares =
        Read(SquareRangeSubareaRecord(1, 2, 48, 50, 49, 52, 10, 20, 11, 22), error);
    ASSERT_TRUE(pSquares);
    vmk::vector<vmk::shared_ptr<MapSquareData>> squares;
    pSquares->MakeSquareEntries(squares);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{10, 20}, {10, 21}, {10, 22},
                                                               {11, 20}, {11, 21}, {11, 22}};
    ASSERT_EQ(squares.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(squares[i]->GetMapSquareX(), expected[i].first);
        EXPECT_EQ(squares[i]->GetMapSquareZ(), expected[i].second);
        EXPECT_EQ(squares[i]->GetSourceSquareX(), 48 + expected[i].first - 10);
        EXPECT_EQ(squares[i]->GetSourceSquareZ(), 50 + expected[i].second - 20);
        EXPECT_EQ(squares[i]->GetSourceLevel(), 1);
        EXPECT_EQ(squares[i]->GetLevelCount(), 2);
    }
    // A second call appends its own entries; each entry is a square of its
    // own, and one kept alone outlives the lists and the other entries.
    pSquares->MakeSquareEntries(squares);
    ASSERT_EQ(squares.size(), 2 * expected.size());
    squares[4]->SetDataLocation(7, 9);
    for (size_t i = 0; i < squares.size(); ++i) {
        EXPECT_EQ(squares[i]->GetDataGroup(), i == 4 ? 7 : -1) << i;
        EXPECT_EQ(squares[i]->GetMapSquareZ(), expected[i % expected.size()].second) << i;
    }
    const vmk::shared_ptr<MapSquareData> pKept = squares[4];
    squares.clear();
    squares.shrink_to_fit();
    pKept->SetDataLocation(8, 10);
    EXPECT_EQ(pKept->GetMapSquareX(), 11);
    EXPECT_EQ(pKept->GetMapSquareZ(), 21);
    EXPECT_EQ(pKept->GetDataFile(), 10);
    vmk::vector<vmk::shared_ptr<MapZoneData>> none;
    pSquares->MakeZoneEntries(none);
    EXPECT_TRUE(none.empty());

    // Six zones; the map zone maxima (smaller here) do not shorten the list.
    const vmk::unique_ptr<WorldmapSubarea> pZones =
        Read(ZoneRangeSubareaRecord(0, 1, 50, 2, 4, 51, 0, 1, 40, 3, 3, 41, 5, 5), error);
    vmk::vector<vmk::shared_ptr<MapZoneData>> zones;
    pZones->MakeZoneEntries(zones);
    ASSERT_EQ(zones.size(), 6u);
    for (size_t n = 0; n < zones.size(); ++n) {
        const int32_t i = int32_t(n / 2);
        const int32_t j = int32_t(n % 2);
        EXPECT_EQ(zones[n]->GetSourceZoneX(), 2 + i);
        EXPECT_EQ(zones[n]->GetSourceZoneZ(), j);
        EXPECT_EQ(zones[n]->GetMapZoneX(), 3 + i);
        EXPECT_EQ(zones[n]->GetMapZoneZ(), 5 + j);
    }
}

TEST_F(SubareaTest, ListsStayWithinASquareAndUnderTheCap)
{
    zun::ErrorInfo error(true);
    // Map zones 6.. for world zones 0..3: the last two would lie past the
    // square; world zones past 7 name nothing.
    const vmk::unique_ptr<WorldmapSubarea> pZones =
        Read(ZoneRangeSubareaRecord(0, 1, 50, 0, 3, 51, 6, 255, 40, 6, 6, 41, 0, 0), error);
    vmk::vector<vmk::shared_ptr<MapZoneData>> zones;
    pZones->MakeZoneEntries(zones);
    EXPECT_EQ(zones.size(), 2u * 2u);
    for (const vmk::shared_ptr<MapZoneData>& pZone : zones) {
        EXPECT_TRUE(pZone->HasValidZones());
    }
    // 65536 x 65536 squares would be four billion entries.
    const vmk::unique_ptr<WorldmapSubarea> pHuge =
        Read(SquareRangeSubareaRecord(0, 1, 0, 0, 0, 0, 0, 0, 65535, 65535), error);
    vmk::vector<vmk::shared_ptr<MapSquareData>> squares;
    pHuge->MakeSquareEntries(squares);
    EXPECT_TRUE(squares.empty());
    EXPECT_EQ(g_subareaWarnings.size(), 1u);
}

zun::ErrorInfo ReadArea(const Bytes& record, WorldmapAreaMetadata& area)
{
    zun::ErrorInfo error(true);
    zun::CheckedPacket packet(record.data(), record.size());
    area.Unpack(packet, 17, error);
    return error;
}

TEST_F(SubareaTest, AnAreaTakesTheBoundsOfItsSubareas)
{
    AreaRecordFields fields;
    fields.subareas = {SquareSubareaRecord(0, 1, 1, 1, 30, 41), ZoneSubareaRecord(0, 1, 2, 0, 2, 0, 35, 0, 40, 0),
                       SquareRangeSubareaRecord(0, 1, 5, 5, 6, 5, 32, 40, 33, 40)};
    WorldmapAreaMetadata area;
    ASSERT_FALSE(ReadArea(AreaRecord(fields), area).HasError());
    EXPECT_EQ(area.m_id, 17);
    EXPECT_EQ(area.m_bounds.minX, 30);
    EXPECT_EQ(area.m_bounds.maxX, 35);
    EXPECT_EQ(area.m_bounds.minZ, 40);
    EXPECT_EQ(area.m_bounds.maxZ, 41);
    EXPECT_TRUE(area.ContainsMap(30 * 64 + 5, 41 * 64));
    // Inside the bounds but in no sub-area.
    EXPECT_FALSE(area.ContainsMap(31 * 64, 40 * 64));
    EXPECT_EQ(area.MapToWorld(30 * 64 + 5, 41 * 64 + 6), (Coord{0, 64 + 5, 64 + 6}));

    zun::Packet written;
    ASSERT_TRUE(area.Pack(written));
    EXPECT_EQ(Bytes(written.GetData(), written.GetData() + written.GetPos()), AreaRecord(fields));
}

TEST_F(SubareaTest, AreasThatCannotBeLaidOutAreRefused)
{
    struct Case {
        const char* what;
        std::vector<Bytes> subareas;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"kind 4", {SquareSubareaRecord(0, 1, 1, 1, 2, 2), Bytes{4, 0, 1, 0, 0}},
         "invalid subarea type enum value: 4"},
        {"no subareas", {}, "has no subareas"},
        {"over the cap", {SquareSubareaRecord(0, 1, 1, 1, 0, 0), SquareSubareaRecord(0, 1, 1, 1, 300, 300)},
         "over the cap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AreaRecordFields fields;
        fields.subareas = c.subareas;
        WorldmapAreaMetadata area;
        const zun::ErrorInfo error = ReadArea(AreaRecord(fields), area);
        ASSERT_TRUE(error.HasError());
        EXPECT_NE(error.GetMessage().find(c.message), vmk::string::npos) << error.GetMessage();
    }
    // A bad kind keeps the sub-areas before it.
    AreaRecordFields fields;
    fields.subareas = cases[0].subareas;
    WorldmapAreaMetadata area;
    ReadArea(AreaRecord(fields), area);
    EXPECT_EQ(area.m_subareas.size(), 1u);
}

} // namespace
