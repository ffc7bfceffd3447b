// Highlights in the scene: locs, tiles (region copies, bridges), NPCs whose
// index was reused, ground-object stacks and players coming into view.

#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/highlighting/tests/HighlightTestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

using highlighttest::TestHighlightHost;

constexpr uint16_t SCENE_OUTLINE = HighlightFlags::MODEL_OUTLINE | HighlightFlags::TILE_OUTLINE;
constexpr int32_t ORIGIN_X = 3200;
constexpr int32_t ORIGIN_Z = 3136;

bool SameRecord(const tidemark::HighlightRecord& a, const tidemark::HighlightRecord& b)
{
    return a.m_colour == b.m_colour && a.m_outlineWidth == b.m_outlineWidth && a.m_fillAlpha == b.m_fillAlpha &&
           a.m_flags == b.m_flags;
}

class HighlightSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.m_originX = ORIGIN_X;
        m_host.m_originZ = ORIGIN_Z;
        m_manager.SetBuildArea(ORIGIN_X, ORIGIN_Z, 104, 104);
        for (int32_t category = 0; category < HighlightManager::CATEGORIES; ++category) {
            for (int32_t channel = 0; channel < HighlightManager::CHANNELS; ++channel) {
                m_manager.SetChannel(category, channel, uint16_t(category * 100 + channel), 1, 0, SCENE_OUTLINE);
            }
        }
    }
    tidemark::HighlightRecord Record(HighlightCategory category, int32_t channel) const
    {
        return m_manager.GetChannel(category, channel).ToRecord();
    }

    TestHighlightHost m_host;
    HighlightManager m_manager{m_host};
};

TEST_F(HighlightSceneTest, ALocsOwnEntryWinsOverItsTypeAndGivesWayWhenRemoved)
{
    const auto pWall = m_host.AddWall(0, 10, 12, 42);
    m_manager.ApplyToWall(pWall, 42, 0, 10, 12);
    m_manager.AddLocType(42, 2, false);
    EXPECT_TRUE(SameRecord(pWall->m_highlight, Record(HighlightCategory::LOC_TYPE, 2)));
    const game::Coord at{0, ORIGIN_X + 10, ORIGIN_Z + 12};
    m_manager.AddLoc(42, at, 9, false, false);
    EXPECT_TRUE(SameRecord(pWall->m_highlight, Record(HighlightCategory::LOC, 9)));
    // A type channel change leaves the loc with its own entry alone.
    m_manager.SetChannel(int32_t(HighlightCategory::LOC_TYPE), 2, 0x999, 3, 0, SCENE_OUTLINE);
    EXPECT_TRUE(SameRecord(pWall->m_highlight, Record(HighlightCategory::LOC, 9)));
    m_manager.RemoveLoc(42, at, 9, false);
    EXPECT_TRUE(SameRecord(pWall->m_highlight, Record(HighlightCategory::LOC_TYPE, 2)));
    EXPECT_EQ(pWall->m_highlight.m_colour, 0x999);
    m_manager.RemoveLocType(42, 2);
    EXPECT_TRUE(SameRecord(pWall->m_highlight, tidemark::HighlightRecord{}));
}

TEST_F(HighlightSceneTest, ATypeAddedLaterFindsTheScenerysOfTheBuildArea)
{
    const auto pScenery = m_host.AddScenery(1, 50, 60, 77);
    const auto pOther = m_host.AddScenery(1, 51, 60, 78);
    m_manager.AddLocType(77, 4, false);
    EXPECT_TRUE(SameRecord(pScenery->m_highlight, Record(HighlightCategory::LOC_TYPE, 4)));
    EXPECT_TRUE(SameRecord(pOther->m_highlight, tidemark::HighlightRecord{}));
}

TEST_F(HighlightSceneTest, ATemplateTileLandsTurnedInEveryZoneBuiltFromIt)
{
    m_host.m_regionMode = true;
    m_host.m_originX = 6400;
    m_host.m_originZ = 0;
    m_manager.SetBuildArea(6400, 0, 104, 104);
    // Zone (400, 420) of the source map, copied with rotation 1 into two
    // zones of the build.
    m_host.SetZone(0, 3, 4, 400, 420, 1);
    m_host.SetZone(0, 7, 1, 400, 420, 1);
    m_host.SetZone(0, 5, 5, 401, 420, 0);
    m_host.MakeSquares(0);
    m_manager.AddTile(game::Coord{0, 400 * 8 + 1, 420 * 8 + 2}, 5, false, false);
    const tidemark::HighlightRecord expected = Record(HighlightCategory::TILE, 5);
    for (const auto& [x, z] : {std::pair{3 * 8 + 2, 4 * 8 + 6}, std::pair{7 * 8 + 2, 1 * 8 + 6}}) {
        SCOPED_TRACE(testing::Message() << x << "," << z);
        const tidemark::HighlightRecord* pRecord = m_host.SquareRecord(0, x, z);
        ASSERT_NE(pRecord, nullptr);
        EXPECT_TRUE(SameRecord(*pRecord, expected));
    }
    const tidemark::HighlightRecord* pUnrelated = m_host.SquareRecord(0, 5 * 8 + 2, 5 * 8 + 6);
    EXPECT_TRUE(pUnrelated == nullptr || SameRecord(*pUnrelated, tidemark::HighlightRecord{}));
}

TEST_F(HighlightSceneTest, ABridgeTileIsDrawnOnTheLevelBelow)
{
    m_host.m_bridges.insert({10, 11});
    m_host.MakeSquares(0);
    m_host.MakeSquares(1);
    m_manager.AddTile(game::Coord{1, ORIGIN_X + 10, ORIGIN_Z + 11}, 3, false, false);
    const tidemark::HighlightRecord* pRecord = m_host.SquareRecord(0, 10, 11);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_TRUE(SameRecord(*pRecord, Record(HighlightCategory::TILE, 3)));
    // The build's own pass finds it the same way.
    m_host.m_world.SetSquareHighlight(0, 10, 11, tidemark::HighlightRecord{});
    m_manager.ApplyToTile(1, 10, 11);
    EXPECT_TRUE(SameRecord(*m_host.SquareRecord(0, 10, 11), Record(HighlightCategory::TILE, 3)));
}

// The map build's tile pass reads a per-square table of the build area: it
// must follow adds, removals, ClearAll and moves of the area.
TEST_F(HighlightSceneTest, TheTilePassFollowsTheEntriesAndTheBuildArea)
{
    for (int32_t level = 0; level < 4; ++level) {
        m_host.MakeSquares(level);
    }
    const tidemark::HighlightRecord style = Record(HighlightCategory::TILE, 6);
    // The tile pass's answer at a build-area square: true when it drew the
    // tile's style there.
    auto passDraws = [&](int32_t level, int32_t x, int32_t z) {
        m_host.m_world.SetSquareHighlight(level, x, z, tidemark::HighlightRecord{});
        m_manager.ApplyToTile(level, x, z);
        const tidemark::HighlightRecord* pRecord = m_host.SquareRecord(level, x, z);
        return pRecord != nullptr && SameRecord(*pRecord, style);
    };
    const game::Coord corner{2, ORIGIN_X + 103, ORIGIN_Z + 0};
    const game::Coord inside{0, ORIGIN_X + 40, ORIGIN_Z + 70};
    m_manager.AddTile(corner, 6, false, false);
    m_manager.AddTile(inside, 6, false, false);
    EXPECT_TRUE(passDraws(2, 103, 0));
    EXPECT_TRUE(passDraws(0, 40, 70));
    EXPECT_FALSE(passDraws(0, 41, 70));
    EXPECT_FALSE(passDraws(1, 40, 70)) << "another level";
    // Another channel on the same tile, then the first one gone: still drawn
    // (channel 8's style differs, so compare with it).
    m_manager.AddTile(inside, 8, false, false);
    m_manager.RemoveTile(inside, 6, false);
    m_host.m_world.SetSquareHighlight(0, 40, 70, tidemark::HighlightRecord{});
    m_manager.ApplyToTile(0, 40, 70);
    EXPECT_TRUE(SameRecord(*m_host.SquareRecord(0, 40, 70), Record(HighlightCategory::TILE, 8)));
    m_manager.RemoveTile(inside, 8, false);
    EXPECT_FALSE(passDraws(0, 40, 70)) << "removed";
    // The area moves 64 tiles east: the corner tile leaves it, a tile added
    // before the move east of the old area comes in.
    const game::Coord east{0, ORIGIN_X + 150, ORIGIN_Z + 5};
    m_manager.AddTile(east, 6, false, false);
    m_manager.SetBuildArea(ORIGIN_X + 64, ORIGIN_Z, 104, 104);
    EXPECT_TRUE(passDraws(0, 150 - 64, 5));
    EXPECT_TRUE(passDraws(2, 103 - 64, 0));
    EXPECT_FALSE(passDraws(2, 103, 0));
    m_manager.ClearAll();
    EXPECT_FALSE(passDraws(0, 150 - 64, 5));
    // Squares outside the build area are asked of the tables.
    m_manager.SetBuildArea(ORIGIN_X, ORIGIN_Z, 104, 104);
    m_manager.AddTile(game::Coord{0, ORIGIN_X + 104, ORIGIN_Z + 1}, 6, false, false);
    m_manager.ApplyToTile(0, 104, 1);
    m_manager.ApplyToTile(-1, 3, 3);
}

// A move of the build area finds the tiles of every map square it covers:
// squares met at any offset, the instance table's edge and the wrap of the
// coordinates.
TEST_F(HighlightSceneTest, AMovedBuildAreaTakesTheTilesOfEverySquareItCovers)
{
    for (int32_t level = 0; level < 4; ++level) {
        m_host.MakeSquares(level);
    }
    const tidemark::HighlightRecord style = Record(HighlightCategory::TILE, 6);
    struct Case {
        int32_t x, z;
    };
    const Case cases[] = {{3200, 3136}, {3210, 3150}, {3263, 3100}, {6350, 40}, {6390, 16300}, {16344, 16314}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "area at " << c.x << "," << c.z);
        // Added while the area is elsewhere (above the instance edge, so
        // that the instance table is kept).
        m_manager.ClearAll();
        m_manager.SetBuildArea(8000, 8000, 104, 104);
        // Both sides of every square edge inside the area, and its far sides.
        std::vector<int32_t> offsetsX{0, 103};
        std::vector<int32_t> offsetsZ{0, 103};
        for (int32_t at = 64 - (c.x & 63); at < 104; at += 64) {
            offsetsX.insert(offsetsX.end(), {at - 1, at});
        }
        for (int32_t at = 64 - (c.z & 63); at < 104; at += 64) {
            offsetsZ.insert(offsetsZ.end(), {at - 1, at});
        }
        int32_t level = 0;
        for (const int32_t x : offsetsX) {
            for (const int32_t z : offsetsZ) {
                m_manager.AddTile(game::Coord{level, c.x + x, c.z + z}, 6, false, false);
                level = (level + 1) % 4;
            }
        }
        m_manager.SetBuildArea(c.x, c.z, 104, 104);
        level = 0;
        for (const int32_t x : offsetsX) {
            for (const int32_t z : offsetsZ) {
                SCOPED_TRACE(testing::Message() << "tile " << level << "," << x << "," << z);
                m_host.m_world.SetSquareHighlight(level, x, z, tidemark::HighlightRecord{});
                m_manager.ApplyToTile(level, x, z);
                const tidemark::HighlightRecord* pRecord = m_host.SquareRecord(level, x, z);
                ASSERT_NE(pRecord, nullptr);
                EXPECT_TRUE(SameRecord(*pRecord, style));
                level = (level + 1) % 4;
            }
        }
    }
}

TEST_F(HighlightSceneTest, ATypesStyleReachesOnlyTheNpcsStillInTheirSlots)
{
    auto pFirst = m_host.AddNpc(1, 100, 0);
    auto pGone = m_host.AddNpc(2, 100, 0);
    auto pThird = m_host.AddNpc(3, 100, 0);
    m_manager.AddNpcType(100, 4, false);
    ASSERT_EQ(m_manager.GetNpcTypeTable().at(100).m_npcs.size(), 3u);
    // The second leaves its slot but stays alive elsewhere; an NPC of
    // another type takes the slot.
    m_host.RemoveNpc(2);
    pGone->m_pHighlight = nullptr;
    auto pOther = m_host.AddNpc(2, 200, 0);
    m_manager.SetChannel(int32_t(HighlightCategory::NPC_TYPE), 4, 0x4321, 2, 0, SCENE_OUTLINE);
    const HighlightChannel* pStyle = &m_manager.GetChannel(HighlightCategory::NPC_TYPE, 4);
    EXPECT_EQ(pFirst->m_pHighlight, pStyle);
    EXPECT_EQ(pThird->m_pHighlight, pStyle);
    EXPECT_EQ(pGone->m_pHighlight, nullptr);
    EXPECT_EQ(pOther->m_pHighlight, nullptr);
    EXPECT_EQ(m_manager.GetNpcTypeTable().at(100).m_npcs.size(), 2u) << "the gone NPC was dropped";
    // An NPC of the same type in that slot that the list never heard of
    // (no add hook) is not reached either.
    m_host.RemoveNpc(2);
    auto pSameType = m_host.AddNpc(2, 100, 0);
    m_manager.SetChannel(int32_t(HighlightCategory::NPC_TYPE), 4, 0x4322, 2, 0, SCENE_OUTLINE);
    EXPECT_EQ(pSameType->m_pHighlight, nullptr);
    EXPECT_EQ(pFirst->m_pHighlight, pStyle);
    m_manager.RemoveNpcType(100, 4);
    EXPECT_EQ(pFirst->m_pHighlight, nullptr);
    EXPECT_EQ(pThird->m_pHighlight, nullptr);
}

TEST_F(HighlightSceneTest, ANewTagOnAReusedIndexDropsEveryStaleEntry)
{
    const uint32_t low = 5 + (100u << 16);
    auto pOld = m_host.AddNpc(5, 100, 7);
    m_manager.AddNpcType(100, 4, false);
    m_manager.AddNpc(low, 7, 1);
    m_manager.AddNpc(low, 6, 1); // an older stale entry of the same index and type
    EXPECT_EQ(pOld->m_pHighlight, &m_manager.GetChannel(HighlightCategory::NPC, 1));
    m_host.RemoveNpc(5);
    auto pNew = m_host.AddNpc(5, 100, 8);
    m_manager.OnNpcAdded(pNew);
    EXPECT_FALSE(m_manager.HasNpc(low, 7, 1));
    EXPECT_FALSE(m_manager.HasNpc(low, 6, 1));
    EXPECT_EQ(pNew->m_pHighlight, &m_manager.GetChannel(HighlightCategory::NPC_TYPE, 4));
    // The new NPC joined the type's list: a type change reaches it.
    m_manager.RemoveNpcType(100, 4);
    EXPECT_EQ(pNew->m_pHighlight, nullptr);
}

TEST_F(HighlightSceneTest, AnObjectOfItsOwnChannelOutranksATypeChannel)
{
    auto pOwn = m_host.AddObject(0, 20, 21, 1);
    auto pTyped = m_host.AddObject(0, 20, 21, 2);
    m_manager.AddObj(1, game::Coord{0, ORIGIN_X + 20, ORIGIN_Z + 21}, 30, false, false);
    m_manager.AddObjType(2, 0, false);
    ASSERT_TRUE(pOwn->m_highlight.has_value());
    ASSERT_TRUE(pTyped->m_highlight.has_value());
    EXPECT_EQ(pOwn->m_highlight->m_type, 30);
    EXPECT_EQ(pTyped->m_highlight->m_type, 32);
    EXPECT_LT(pOwn->m_highlight->m_type, pTyped->m_highlight->m_type);
    EXPECT_TRUE(SameRecord(HighlightManager::ToRecord(*pOwn->m_highlight), Record(HighlightCategory::OBJ, 30)));
    EXPECT_FALSE(m_host.m_stackUpdates.empty());
    // An object arriving later on a highlighted tile gets its style at once.
    auto pLater = vmk::make_shared<GroundObject>(2, 1);
    m_manager.OnObjAdded(pLater, 0, 40, 40);
    ASSERT_TRUE(pLater->m_highlight.has_value());
    EXPECT_EQ(pLater->m_highlight->m_type, 32);
}

TEST_F(HighlightSceneTest, APlayerComingIntoViewShowsItsNamesChannel)
{
    m_manager.AddPlayer("Alice", 3, false);
    Player& player = m_host.AddPlayer(12, "Alice");
    EXPECT_EQ(player.m_pHighlight, nullptr);
    m_manager.OnPlayerAdded(player);
    EXPECT_EQ(player.m_pHighlight, &m_manager.GetChannel(HighlightCategory::PLAYER, 3));
    Player& other = m_host.AddPlayer(13, "alice");
    m_manager.OnPlayerAdded(other);
    EXPECT_EQ(other.m_pHighlight, nullptr);
}

TEST_F(HighlightSceneTest, NextBuildCoordWalksEveryMatchingZoneOnce)
{
    m_host.m_regionMode = true;
    m_host.SetZone(0, 0, 0, 10, 10, 0);
    m_host.SetZone(2, 12, 12, 10, 10, 2);
    const game::Coord source{0, 80 + 3, 80 + 4};
    game::Coord position = m_manager.NextBuildCoord(source, game::Coord{0, 0, 0}, true);
    EXPECT_EQ(position, (game::Coord{0, 3, 4}));
    position = m_manager.NextBuildCoord(source, position, false);
    EXPECT_EQ(position, (game::Coord{2, 96 + 4, 96 + 3}));
    position = m_manager.NextBuildCoord(source, position, false);
    EXPECT_EQ(position.level, -1);
}

} // namespace
} // namespace zun
