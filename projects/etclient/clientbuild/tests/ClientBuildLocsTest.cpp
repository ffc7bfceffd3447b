#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/dash3d/GroundTile.h"
#include "libs/tidemark/quorl3/dash3d/Square.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildHost.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/MapFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using testcontent::LocFields;
using testcontent::LocPlacementFields;
using tidemark::ConfigGroups;

std::vector<std::string> g_buildWarnings;

class TestHost : public ClientBuildHost {
public:
    bool IsLowDetail() const override { return m_lowDetail; }
    void CountMissingModel() override { ++m_missing; }
    void AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type,
                            int32_t rotation) override
    {
        (void)type;
        m_sounds.push_back({level, x, z, rotation});
    }

    bool m_lowDetail = false;
    int32_t m_missing = 0;
    std::vector<std::array<int32_t, 4>> m_sounds;
};

class ClientBuildLocsTest : public testing::Test {
protected:
    // Ids: 10 a blocking loc (1 x 1), 11 a 2 x 1 loc, 12 an occluding wall,
    // 13 a non-interactive, non-blocking ground decoration, 14 one that
    // blocks with mode 1, 15 a loc that blocks nothing, 32771 far up.
    void SetUp() override
    {
        tidemark::Trig::InitTables();
        g_buildWarnings.clear();
        m_previousSink = g_mapBuildWarnings.SetSink([](const char* m) { g_buildWarnings.emplace_back(m); });
        LocFields wide;
        wide.sizeX = 2;
        LocFields wall;
        wall.wallBoxes = true;
        LocFields decoration;
        decoration.interactive = 0;
        decoration.blocksNothing = true;
        LocFields blockingDecoration;
        blockingDecoration.blocksWalk = true;
        LocFields open;
        open.blocksNothing = true;
        LocFields sounding;
        sounding.sound = LocFields::Sound{5, 3};
        m_config.Add(ConfigGroups::LOC, 10, testcontent::ConfigRecord(LocFields{}))
            .Add(ConfigGroups::LOC, 11, testcontent::ConfigRecord(wide))
            .Add(ConfigGroups::LOC, 12, testcontent::ConfigRecord(wall))
            .Add(ConfigGroups::LOC, 13, testcontent::ConfigRecord(decoration))
            .Add(ConfigGroups::LOC, 14, testcontent::ConfigRecord(blockingDecoration))
            .Add(ConfigGroups::LOC, 15, testcontent::ConfigRecord(open))
            .Add(ConfigGroups::LOC, 16, testcontent::ConfigRecord(sounding))
            .Add(ConfigGroups::LOC, 32771, testcontent::ConfigRecord(LocFields{}));
        tidemark::LocType::SetProvider(m_config.OpenLoaded(), nullptr, false);
        ClientBuild::BeginBuild();
        for (auto& pMap : m_maps) {
            pMap = std::make_unique<CollisionMap>(104, 104);
            for (int32_t x = 0; x < 104; ++x) {
                for (int32_t z = 0; z < 104; ++z) {
                    pMap->RemoveFlag(x, z, -1);
                }
            }
        }
        m_pWorld = std::make_unique<tidemark::World>(4, 104, 104, 25,
                                                     tidemark::GetSceneScratch().m_tileHeights.data(), nullptr);
    }
    void TearDown() override
    {
        ClientBuild::EndBuild();
        tidemark::LocType::SetProvider(nullptr, nullptr, false);
        g_mapBuildWarnings.SetSink(m_previousSink);
    }

    ClientBuild::CollisionMaps Maps()
    {
        m_pointers = {m_maps[0].get(), m_maps[1].get(), m_maps[2].get(), m_maps[3].get()};
        return ClientBuild::CollisionMaps(m_pointers);
    }
    vmk::vector<PlacedLoc> Load(const std::vector<uint8_t>& bytes, int32_t baseX = 0, int32_t baseZ = 0)
    {
        CheckedPacket packet(bytes.data(), bytes.size());
        return ClientBuild::LoadLocs(packet, baseX, baseZ, *m_pWorld, Maps(), m_host);
    }
    int32_t Flags(int32_t level, int32_t x, int32_t z) { return m_maps[size_t(level)]->GetFlags(x, z); }

    testcontent::ConfigArchive m_config;
    std::array<std::unique_ptr<CollisionMap>, 4> m_maps;
    std::array<CollisionMap*, 4> m_pointers{};
    std::unique_ptr<tidemark::World> m_pWorld;
    TestHost m_host;
    WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(ClientBuildLocsTest, LoaderBytesPlaceTheLocsTheyName)
{
    // Loc 10 at position 0x41 (level 0, local 1, 1), shape 2 (an L wall),
    // rotation 1.
    const vmk::vector<PlacedLoc> placed = Load({0x0B, 0x42, 0x09, 0x00, 0x00});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].level, 0);
    EXPECT_EQ(placed[0].x, 1);
    EXPECT_EQ(placed[0].z, 1);
    EXPECT_EQ(placed[0].layer, 0);
    EXPECT_EQ(placed[0].type->id, 10);
    EXPECT_EQ(Flags(0, 1, 1), CollisionMap::WALL_NORTH | CollisionMap::WALL_EAST | CollisionMap::WALL_NORTH_PROJ |
                                  CollisionMap::WALL_EAST_PROJ);

    // 0xFF 0xFF adds 32767 and 0x05 five more: the id is 32771; no closing
    // delta.
    const vmk::vector<PlacedLoc> far = Load({0xFF, 0xFF, 0x05, 0x42, 0x28, 0x00});
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].type->id, 32771);
    EXPECT_EQ(far[0].layer, 2);
}

TEST_F(ClientBuildLocsTest, PositionsAccumulateAndTheOuterTileGetsNoLoc)
{
    // Deltas 1, 1: position 0 twice; with base (5, 5) both on (5, 5).
    const std::vector<uint8_t> twice = {0x0B, 0x01, 0x28, 0x01, 0x28, 0x00, 0x00};
    EXPECT_EQ(Load(twice, 5, 5).size(), 2u);
    // With base (0, 0) tile 0 is the area's edge: skipped.
    EXPECT_TRUE(Load(twice).empty());
    EXPECT_EQ(Load(testcontent::LocDataBytes({{10, 0, 1, 1}, {10, 0, 40, 41}, {11, 0, 63, 63}}), 40, 40).size(), 2u);
    EXPECT_TRUE(Load({}).empty());
}

TEST_F(ClientBuildLocsTest, BadPlacementsAreSkippedAndBadDataEndsTheDecode)
{
    // A level-4 position and a shape-23 byte are skipped, with warnings;
    // the placement after them lands.
    std::vector<uint8_t> bytes = {0x0B};
    testcontent::AppendSmart(bytes, (4 << 12) + 1);
    bytes.push_back(0x28);
    testcontent::AppendSmart(bytes, 1);
    bytes.push_back(23 << 2);
    testcontent::AppendSmart(bytes, 1);
    bytes.push_back(0x28);
    bytes.push_back(0);
    // An id that names no type ends the data: loc 20 never lands.
    bytes.insert(bytes.end(), {0x0A, 0x42, 0x28, 0x00, 0x00});
    const vmk::vector<PlacedLoc> placed = Load(bytes, 10, 10);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].level, 0);
    EXPECT_GE(g_buildWarnings.size(), 3u);

    // Cut inside a group: what was placed stays.
    const std::vector<uint8_t> cut = {0x0B, 0x42, 0x28, 0x01};
    EXPECT_EQ(Load(cut, 10, 10).size(), 1u);
}

TEST_F(ClientBuildLocsTest, ABridgeColumnBlocksTheLevelBelow)
{
    ClientBuild::SetTileFlags(1, 20, 20, ClientBuild::TILE_BRIDGE);
    const vmk::vector<PlacedLoc> placed =
        Load(testcontent::LocDataBytes({{10, 1, 20, 20, 10, 0}, {10, 0, 20, 21, 10, 0}}));
    EXPECT_EQ(placed.size(), 2u);
    EXPECT_EQ(Flags(0, 20, 20) & CollisionMap::LOC, CollisionMap::LOC);
    EXPECT_EQ(Flags(1, 20, 20), 0);
    // A level-0 loc in the column has no map to block.
    ClientBuild::SetTileFlags(1, 20, 21, ClientBuild::TILE_BRIDGE);
    for (int32_t level = 0; level < 4; ++level) {
        m_maps[size_t(level)]->RemoveFlag(20, 21, -1);
    }
    Load(testcontent::LocDataBytes({{10, 0, 20, 21, 10, 0}}));
    for (int32_t level = 0; level < 4; ++level) {
        EXPECT_EQ(Flags(level, 20, 21), 0) << level;
    }
}

TEST_F(ClientBuildLocsTest, AZoneTurnsItsLocsAndKeepsThemInside)
{
    // The 2 x 1 loc at local (0, 0) of the source zone (8, 16), zone
    // rotation 1: destination z + 8 - 2 - 0, loc rotation 1.
    const std::vector<uint8_t> bytes = testcontent::LocDataBytes({{11, 2, 8, 16, 10, 0}, {10, 2, 20, 16, 10, 0}});
    CheckedPacket packet(bytes.data(), bytes.size());
    const vmk::vector<PlacedLoc> placed =
        ClientBuild::LoadZoneLocs(packet, 1, 40, 48, 2, 8, 16, 1, *m_pWorld, Maps(), m_host);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].level, 1);
    EXPECT_EQ(placed[0].x, 40);
    EXPECT_EQ(placed[0].z, 54);
    // Turned: 1 wide and 2 long.
    EXPECT_EQ(Flags(1, 40, 54) & CollisionMap::LOC, CollisionMap::LOC);
    EXPECT_EQ(Flags(1, 40, 55) & CollisionMap::LOC, CollisionMap::LOC);
    EXPECT_EQ(Flags(1, 41, 54), 0);
    // A template of another level takes nothing.
    CheckedPacket again(bytes.data(), bytes.size());
    EXPECT_TRUE(ClientBuild::LoadZoneLocs(again, 1, 40, 48, 0, 8, 16, 1, *m_pWorld, Maps(), m_host).empty());
}

TEST_F(ClientBuildLocsTest, LoadersDropWhatLowDetailHidesAndNoteTheLowestLevel)
{
    // The loaders place as PlaceLoc does: in low detail a loc on a hidden
    // tile is neither listed nor blocking, and only the locs that land
    // lower the lowest level.
    m_host.m_lowDetail = true;
    ClientBuild::SetTileFlags(1, 30, 30, ClientBuild::TILE_HIDDEN_LOWDETAIL);
    const vmk::vector<PlacedLoc> placed =
        Load(testcontent::LocDataBytes({{10, 1, 30, 30, 10, 0}, {10, 2, 31, 31, 10, 0}}));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].level, 2);
    EXPECT_EQ(placed[0].type->id, 10);
    EXPECT_EQ(Flags(1, 30, 30), 0);
    EXPECT_EQ(Flags(2, 31, 31) & CollisionMap::LOC, CollisionMap::LOC);
    EXPECT_EQ(ClientBuild::GetLowestLevel(), 2);

    // A zone's locs (source level 2, zone (8, 16), no turn) onto level 1
    // at (40, 48): the hidden destination tile takes nothing.
    ClientBuild::SetTileFlags(1, 40, 48, ClientBuild::TILE_HIDDEN_LOWDETAIL);
    const std::vector<uint8_t> bytes = testcontent::LocDataBytes({{10, 2, 8, 16, 10, 0}, {10, 2, 9, 17, 10, 0}});
    CheckedPacket packet(bytes.data(), bytes.size());
    const vmk::vector<PlacedLoc> zone =
        ClientBuild::LoadZoneLocs(packet, 1, 40, 48, 2, 8, 16, 0, *m_pWorld, Maps(), m_host);
    ASSERT_EQ(zone.size(), 1u);
    EXPECT_EQ(zone[0].x, 41);
    EXPECT_EQ(zone[0].z, 49);
    EXPECT_EQ(zone[0].type->id, 10);
    EXPECT_EQ(Flags(1, 40, 48), 0);
    EXPECT_EQ(ClientBuild::GetLowestLevel(), 1);
}

TEST_F(ClientBuildLocsTest, WallsShadeAndMarkOccludersByRotation)
{
    EXPECT_TRUE(ClientBuild::PlaceLoc(0, 30, 30, 12, 3, 0, *m_pWorld, m_maps[0].get(), m_host));
    EXPECT_EQ(ClientBuild::GetTileShading(0, 30, 30), 50);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 31, 30), 50);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 30, 31), 0);
    EXPECT_EQ(ClientBuild::GetOcclusionFlags(0, 30, 30), 0x492);
    EXPECT_EQ(Flags(0, 30, 30) & 0xff, CollisionMap::WALL_SOUTH);
    EXPECT_EQ(Flags(0, 30, 29) & 0xff, CollisionMap::WALL_NORTH);

    // An L wall of rotation 3 marks both walls at its corner and casts no
    // shadow.
    EXPECT_TRUE(ClientBuild::PlaceLoc(0, 40, 40, 12, 3, 2, *m_pWorld, m_maps[0].get(), m_host));
    EXPECT_EQ(ClientBuild::GetOcclusionFlags(0, 40, 40), 0x6db);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 40, 40), 0);
    EXPECT_EQ(ClientBuild::GetTileShading(0, 41, 40), 0);

    // A flat roof occludes above level 0 only, also when its World add
    // failed (it has no model).
    EXPECT_TRUE(ClientBuild::PlaceLoc(0, 50, 50, 12, 0, 17, *m_pWorld, m_maps[0].get(), m_host));
    EXPECT_EQ(ClientBuild::GetOcclusionFlags(0, 50, 50), 0);
    EXPECT_TRUE(ClientBuild::PlaceLoc(1, 50, 50, 12, 0, 17, *m_pWorld, m_maps[1].get(), m_host));
    EXPECT_EQ(ClientBuild::GetOcclusionFlags(1, 50, 50), 0x924);
    EXPECT_EQ(ClientBuild::GetLowestLevel(), 0);
}

TEST_F(ClientBuildLocsTest, LowDetailDropsHiddenTilesAndIdleGroundDecorations)
{
    m_host.m_lowDetail = true;
    ClientBuild::SetTileFlags(2, 60, 60, ClientBuild::TILE_HIDDEN_LOWDETAIL);
    EXPECT_FALSE(ClientBuild::PlaceLoc(2, 60, 60, 10, 0, 10, *m_pWorld, m_maps[2].get(), m_host));
    EXPECT_EQ(Flags(2, 60, 60), 0);
    ClientBuild::SetTileFlags(0, 60, 60, ClientBuild::TILE_BRIDGE);
    EXPECT_TRUE(ClientBuild::PlaceLoc(2, 60, 60, 10, 0, 10, *m_pWorld, m_maps[2].get(), m_host));

    EXPECT_FALSE(ClientBuild::PlaceLoc(0, 61, 61, 13, 0, 22, *m_pWorld, m_maps[0].get(), m_host));
    // Blocking with mode 1 keeps it; without a map it blocks nothing.
    EXPECT_TRUE(ClientBuild::PlaceLoc(0, 62, 62, 14, 0, 22, *m_pWorld, m_maps[0].get(), m_host));
    EXPECT_EQ(Flags(0, 62, 62), CollisionMap::FLOOR_DECOR);
    EXPECT_TRUE(ClientBuild::PlaceLoc(0, 63, 63, 14, 0, 22, *m_pWorld, nullptr, m_host));

    // The readiness check skips what low detail drops: no models are asked.
    const std::vector<uint8_t> bytes = testcontent::LocDataBytes({{13, 0, 5, 5, 22, 0}});
    CheckedPacket packet(bytes.data(), bytes.size());
    EXPECT_TRUE(ClientBuild::AreLocsReady(packet, 0, 0, m_host));
    EXPECT_EQ(m_host.m_missing, 0);
}

TEST_F(ClientBuildLocsTest, PlacementOutsideWhatCanBePlacedIsRefusedWithAWarning)
{
    EXPECT_FALSE(ClientBuild::PlaceLoc(4, 10, 10, 10, 0, 10, *m_pWorld, nullptr, m_host));
    EXPECT_FALSE(ClientBuild::PlaceLoc(0, 10, 10, 10, 0, 23, *m_pWorld, nullptr, m_host));
    EXPECT_FALSE(ClientBuild::PlaceLoc(0, 104, 10, 10, 0, 10, *m_pWorld, nullptr, m_host));
    EXPECT_FALSE(ClientBuild::PlaceChangedLoc(0, 0, 10, 10, 10, 0, -1, *m_pWorld, *m_maps[0], m_host).type);
    EXPECT_EQ(g_buildWarnings.size(), 4u);
}

TEST_F(ClientBuildLocsTest, ChangedLocsBlockButLeaveTheBuildMarksAlone)
{
    const PlacedLoc placed =
        ClientBuild::PlaceChangedLoc(1, 2, 70, 70, 12, 3, 0, *m_pWorld, *m_maps[1], m_host);
    ASSERT_TRUE(placed.type);
    EXPECT_EQ(placed.level, 1);
    EXPECT_EQ(placed.x, 70);
    EXPECT_EQ(placed.z, 70);
    EXPECT_EQ(placed.layer, 0);
    EXPECT_EQ(Flags(1, 70, 70) & 0xff, CollisionMap::WALL_SOUTH);
    EXPECT_EQ(ClientBuild::GetTileShading(1, 70, 70), 0);
    EXPECT_EQ(ClientBuild::GetOcclusionFlags(1, 70, 70), 0);
    // No sound is registered at run time; the build registers it.
    ClientBuild::PlaceChangedLoc(0, 0, 71, 71, 16, 0, 10, *m_pWorld, *m_maps[0], m_host);
    EXPECT_TRUE(m_host.m_sounds.empty());
    ClientBuild::PlaceLoc(0, 71, 71, 16, 1, 10, *m_pWorld, m_maps[0].get(), m_host);
    ASSERT_EQ(m_host.m_sounds.size(), 1u);
    EXPECT_EQ(m_host.m_sounds[0], (std::array<int32_t, 4>{0, 71, 71, 1}));
}

TEST_F(ClientBuildLocsTest, FinishBlocksFloorsOneLevelDownUnderABridge)
{
    ClientBuild::SetTileFlags(1, 30, 30, ClientBuild::TILE_BRIDGE | ClientBuild::TILE_BLOCKED);
    ClientBuild::SetTileFlags(0, 30, 30, ClientBuild::TILE_BLOCKED);
    ClientBuild::SetTileFlags(2, 31, 31, ClientBuild::TILE_BLOCKED);
    // The first and the last tile of the table.
    ClientBuild::SetTileFlags(0, 0, 0, ClientBuild::TILE_BLOCKED);
    ClientBuild::SetTileFlags(3, 103, 103, ClientBuild::TILE_BLOCKED);
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    EXPECT_EQ(Flags(0, 30, 30), CollisionMap::BLOCKED_FLOOR);
    EXPECT_EQ(Flags(1, 30, 30), 0);
    EXPECT_EQ(Flags(2, 31, 31), CollisionMap::BLOCKED_FLOOR);
    EXPECT_EQ(Flags(0, 0, 0), CollisionMap::BLOCKED_FLOOR);
    EXPECT_EQ(Flags(3, 103, 103), CollisionMap::BLOCKED_FLOOR);
    EXPECT_EQ(Flags(2, 103, 103), 0);
}

TEST_F(ClientBuildLocsTest, TheLowestLevelCountsShownTilesWithOrWithoutAFloor)
{
    // No tile here has an underlay or overlay: the lowest level comes from
    // the tiles a low-detail build shows, as it does with floors.
    struct Case {
        const char* name;
        bool lowDetail;
        bool hideLevel0;
        bool bridgeAt40;
        int32_t lowest;
    };
    const Case cases[] = {
        {"normal detail shows level 0", false, true, false, 0},
        {"low detail, level 0 shown", true, false, false, 0},
        {"low detail, level 0 hidden", true, true, false, 1},
        {"low detail, a bridge shows its hidden tile", true, true, true, 0},
    };
    for (const Case& c : cases) {
        ClientBuild::BeginBuild();
        m_pWorld->Reset();
        m_host.m_lowDetail = c.lowDetail;
        for (int32_t x = 1; x <= 102; ++x) {
            for (int32_t z = 1; z <= 102; ++z) {
                ClientBuild::SetTileFlags(0, x, z, c.hideLevel0 ? ClientBuild::TILE_HIDDEN_LOWDETAIL : 0);
            }
        }
        if (c.bridgeAt40) {
            ClientBuild::SetTileFlags(0, 40, 40, ClientBuild::TILE_HIDDEN_LOWDETAIL | ClientBuild::TILE_BRIDGE);
        }
        ClientBuild::Finish(*m_pWorld, Maps(), m_host);
        EXPECT_EQ(ClientBuild::GetLowestLevel(), c.lowest) << c.name;
    }
}

TEST_F(ClientBuildLocsTest, RenderLevelsFollowTheFlags)
{
    ClientBuild::SetTileFlags(1, 5, 5, ClientBuild::TILE_BRIDGE);
    ClientBuild::SetTileFlags(3, 6, 6, ClientBuild::TILE_FORCE_LEVEL0);
    struct Case {
        int32_t level, x, z, expected;
    };
    const Case cases[] = {{0, 5, 5, 0}, {1, 5, 5, 0}, {3, 5, 5, 2}, {3, 6, 6, 0}, {2, 7, 7, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClientBuild::GetRenderLevel(c.level, c.x, c.z), c.expected) << c.level << " " << c.x;
    }
    // An empty low-detail build gives the World level 0, not 99.
    EXPECT_EQ(ClientBuild::GetLowestLevel(), 99);
    EXPECT_EQ(ClientBuild::GetMinLevel(true), 3);
    EXPECT_EQ(ClientBuild::GetMinLevel(false), 0);
}

// The draw levels are written to the squares that exist, wherever they lie
// and in whatever order they were made: the inner squares get their level,
// 0 when forced, one down over a bridge; the border squares keep theirs.
TEST_F(ClientBuildLocsTest, FinishWritesTheDrawLevelOfEveryInnerSquareThatExists)
{
    ClientBuild::SetTileFlags(3, 102, 102, ClientBuild::TILE_FORCE_LEVEL0);
    ClientBuild::SetTileFlags(1, 60, 7, ClientBuild::TILE_BRIDGE);
    struct Case {
        int32_t level, x, z, expected;
    };
    // Made from the last square of the grid toward the first.
    const Case cases[] = {
        {3, 103, 50, 9}, {3, 102, 102, 0}, {3, 101, 1, 3}, {2, 60, 7, 1},
        {1, 50, 50, 1},  {0, 102, 1, 0},   {0, 1, 1, 0},    {0, 0, 0, 9},
    };
    std::vector<vmk::shared_ptr<tidemark::Square>> squares;
    for (const Case& c : cases) {
        squares.push_back(m_pWorld->GetOrCreateSquare(c.level, c.x, c.z));
        squares.back()->m_drawLevel = 9;
    }
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(squares[i]->m_drawLevel, c.expected) << c.level << " " << c.x << " " << c.z;
    }
}

TEST_F(ClientBuildLocsTest, WallCandidatesMergeIntoOccludersAcrossLevels)
{
    // Wall bits of every viewing level on four corners of one column, on
    // levels 0 and 1: 2 x 4 = 8 for viewing levels 1-3, 4 for level 0.
    for (int32_t level = 0; level < 2; ++level) {
        for (int32_t z = 20; z < 24; ++z) {
            ClientBuild::AddOcclusionFlags(level, 10, z, 0x249);
        }
    }
    // Seven in a row on one level: too small.
    for (int32_t z = 40; z < 47; ++z) {
        ClientBuild::AddOcclusionFlags(0, 30, z, 0x249);
    }
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    EXPECT_EQ(m_pWorld->GetOccluderCount(0), 0);
    for (int32_t level = 1; level < 4; ++level) {
        ASSERT_EQ(m_pWorld->GetOccluderCount(level), 1) << level;
    }
}

TEST_F(ClientBuildLocsTest, WallCandidatesAlongXMergeTheSameWay)
{
    // The same shapes turned: wall bits of the other axis on one row.
    for (int32_t level = 0; level < 2; ++level) {
        for (int32_t x = 20; x < 24; ++x) {
            ClientBuild::AddOcclusionFlags(level, x, 10, 0x492);
        }
    }
    for (int32_t x = 40; x < 47; ++x) {
        ClientBuild::AddOcclusionFlags(0, x, 30, 0x492);
    }
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    EXPECT_EQ(m_pWorld->GetOccluderCount(0), 0);
    for (int32_t level = 1; level < 4; ++level) {
        ASSERT_EQ(m_pWorld->GetOccluderCount(level), 1) << level;
    }
}

TEST_F(ClientBuildLocsTest, TheFirstFinishDrawsFourRandomNumbersAndLaterOnesTwo)
{
    ClientBuild::ResetColourOffsets();
    Random::SetState(1000);
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    uint32_t expected = 1000;
    for (int32_t i = 0; i < 4; ++i) {
        expected = (Random::Multiply30(expected, Random::MULTIPLIER) + 1) & 0x3fffffff;
    }
    EXPECT_EQ(Random::GetState(), expected);
    EXPECT_GE(ClientBuild::GetHueOffset(), -8);
    EXPECT_LE(ClientBuild::GetHueOffset(), 8);
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    for (int32_t i = 0; i < 2; ++i) {
        expected = (Random::Multiply30(expected, Random::MULTIPLIER) + 1) & 0x3fffffff;
    }
    EXPECT_EQ(Random::GetState(), expected);
}

// Sets a tile's underlay (type id + 1) through its terrain record.
void SetUnderlay(int32_t level, int32_t x, int32_t z, uint8_t underlayId)
{
    const std::vector<uint8_t> bytes = {uint8_t(81 + underlayId), 1, 0};
    CheckedPacket packet(bytes.data(), bytes.size());
    ClientBuild::LoadTerrainTile(packet, level, x, z, 0, 0, 0);
}

// The colour form written from its table: saturation halved per lightness
// step, then hue, saturation and lightness in 6, 3 and 7 bits.
int32_t PlainPack(int32_t hue, int32_t saturation, int32_t lightness)
{
    for (const int32_t step : {179, 192, 217, 243}) {
        if (lightness > step) {
            saturation /= 2;
        }
    }
    return (hue / 4) * 1024 + (saturation / 32) * 128 + lightness / 2;
}

class ClientBuildGroundTest : public ClientBuildLocsTest {
protected:
    void SetUp() override
    {
        ClientBuildLocsTest::SetUp();
        testcontent::FloorUnderlayFields grass;
        grass.colour = 0x40a020;
        testcontent::FloorUnderlayFields sand;
        sand.colour = 0xf0f0f0;
        m_floors.Add(ConfigGroups::FLOOR_UNDERLAY, 0, testcontent::ConfigRecord(grass))
            .Add(ConfigGroups::FLOOR_UNDERLAY, 1, testcontent::ConfigRecord(sand));
        tidemark::FloorUnderlayType::LoadAll(m_floors.OpenLoaded());
        for (int32_t x = 0; x < 104; ++x) {
            for (int32_t z = 0; z < 104; ++z) {
                SetUnderlay(0, x, z, 1);
            }
        }
    }
    void TearDown() override
    {
        tidemark::FloorUnderlayType::LoadAll(nullptr);
        ClientBuildLocsTest::TearDown();
    }
    const tidemark::GroundTile* Ground(int32_t x, int32_t z)
    {
        const vmk::shared_ptr<tidemark::Square> square = m_pWorld->GetSquare(0, x, z);
        return square ? square->m_ground.get() : nullptr;
    }

    testcontent::ConfigArchive m_floors;
};

TEST_F(ClientBuildGroundTest, FlatGroundIsLitEvenlyAndTheEdgeGetsNoTile)
{
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    const tidemark::FloorUnderlayType& grass = *tidemark::FloorUnderlayType::Get(0);
    const int32_t packed = PlainPack(grass.weightedHue * 256 / grass.hueWeight, grass.saturation, grass.lightness);
    // Flat ground: 96 + (-10 * 256) / 213 = 84.
    const int32_t lit = (packed & 0xff80) + std::clamp(((packed & 0x7f) * 84) >> 7, 2, 126);
    const tidemark::GroundTile* pTile = Ground(50, 50);
    ASSERT_NE(pTile, nullptr);
    EXPECT_EQ(pTile->m_colourSW, lit);
    EXPECT_EQ(pTile->m_colourNE, lit);
    EXPECT_EQ(Ground(0, 50), nullptr);
    EXPECT_EQ(Ground(103, 50), nullptr);
    // Tile 102's far corners are never lit: lightness 2.
    const tidemark::GroundTile* pEdge = Ground(102, 50);
    ASSERT_NE(pEdge, nullptr);
    EXPECT_EQ(pEdge->m_colourSE, (packed & 0xff80) + 2);
    EXPECT_EQ(pEdge->m_colourSW, lit);
}

TEST_F(ClientBuildGroundTest, TheBlendSeesTheTenByTenWindowFromFourBeforeToFiveAfter)
{
    struct Case {
        int32_t x, z;
        bool changes;
    };
    const Case cases[] = {{55, 50, true}, {56, 50, false}, {46, 50, true}, {45, 50, false},
                          {50, 55, true}, {50, 56, false}, {50, 46, true}, {50, 45, false}};
    ClientBuild::Finish(*m_pWorld, Maps(), m_host);
    const int32_t plain = Ground(50, 50)->m_colourSW;
    for (const Case& c : cases) {
        ClientBuild::BeginBuild();
        m_pWorld->Reset();
        for (int32_t x = 0; x < 104; ++x) {
            for (int32_t z = 0; z < 104; ++z) {
                SetUnderlay(0, x, z, 1);
            }
        }
        // A whole column (or row) of the other underlay: a tenth of the
        // window when it is inside.
        for (int32_t k = 0; k < 104; ++k) {
            SetUnderlay(0, c.x == 50 ? k : c.x, c.x == 50 ? c.z : k, 2);
        }
        ClientBuild::Finish(*m_pWorld, Maps(), m_host);
        EXPECT_EQ(Ground(50, 50)->m_colourSW != plain, c.changes) << c.x << "," << c.z;
    }
}

} // namespace
} // namespace zun

