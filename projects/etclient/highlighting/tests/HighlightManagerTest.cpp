// Channels and entries: effective channels, refreshes on add, remove and
// style changes, the template flag, the instance area, the dirty marking
// and the refusals of values scripts may pass.

#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/highlighting/tests/HighlightTestHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace zun {
namespace {

using highlighttest::TestHighlightHost;

constexpr uint16_t OUTLINE = HighlightFlags::MODEL_OUTLINE;
constexpr uint16_t PERSIST = HighlightFlags::PERSIST;
constexpr int32_t NPC = int32_t(HighlightCategory::NPC);
constexpr int32_t LOC = int32_t(HighlightCategory::LOC);
constexpr int32_t TILE = int32_t(HighlightCategory::TILE);
constexpr int32_t PLAYER = int32_t(HighlightCategory::PLAYER);

uint32_t NpcLow(int32_t index, int32_t type)
{
    return uint32_t(index) + (uint32_t(type) << 16);
}

struct ManagerCase {
    const char* name;
    std::function<void(TestHighlightHost&, HighlightManager&)> check;
};

class HighlightManagerTest : public ::testing::Test {
protected:
    TestHighlightHost m_host;
    HighlightManager m_manager{m_host};
};

TEST_F(HighlightManagerTest, PrioritiesPutSingleThingsBeforeTypes)
{
    EXPECT_EQ(m_manager.GetChannel(HighlightCategory::OBJ, 30).m_priority, 30);
    EXPECT_EQ(m_manager.GetChannel(HighlightCategory::OBJ_TYPE, 0).m_priority, 32);
    EXPECT_EQ(m_manager.GetChannel(HighlightCategory::NPC_TYPE, 31).m_priority, 63);
    EXPECT_EQ(m_manager.GetChannel(HighlightCategory::TILE, 7).m_priority, 7);
}

TEST_F(HighlightManagerTest, Cases)
{
    const ManagerCase cases[] = {
        {"channels 3 and 5: the lowest active one shows, following activation",
         [](TestHighlightHost& host, HighlightManager& manager) {
             auto pNpc = host.AddNpc(5, 100, 7);
             manager.SetChannel(NPC, 5, 0x1234, 2, 0, OUTLINE);
             manager.AddNpc(NpcLow(5, 100), 7, 3);
             EXPECT_EQ(pNpc->m_pHighlight, nullptr) << "channel 3 inactive, 5 not yet in";
             manager.AddNpc(NpcLow(5, 100), 7, 5);
             EXPECT_EQ(pNpc->m_pHighlight, &manager.GetChannel(HighlightCategory::NPC, 5));
             manager.SetChannel(NPC, 3, 0x777, 1, 0, OUTLINE);
             EXPECT_EQ(pNpc->m_pHighlight, &manager.GetChannel(HighlightCategory::NPC, 3));
             manager.SetChannel(NPC, 3, 0x777, 0, 0, OUTLINE);
             EXPECT_EQ(pNpc->m_pHighlight, &manager.GetChannel(HighlightCategory::NPC, 5));
         }},
        {"removing channel 0 erases a mask of 1; removing channel 1 keeps it",
         [](TestHighlightHost&, HighlightManager& manager) {
             const game::Coord tile{0, 3200, 3200};
             manager.AddTile(tile, 0, false, false);
             manager.RemoveTile(tile, 1, false);
             EXPECT_TRUE(manager.HasTile(tile.ToPacked(), 0, false));
             manager.RemoveTile(tile, 0, false);
             EXPECT_FALSE(manager.HasTile(tile.ToPacked(), 0, false));
             EXPECT_TRUE(manager.GetTileSquare(HighlightManager::GetSquareIndex(tile)).empty());
         }},
        {"RemoveLoc without an entry still queues its square in a persisted channel",
         [](TestHighlightHost&, HighlightManager& manager) {
             manager.SetChannel(LOC, 4, 0, 0, 0, PERSIST);
             manager.RemoveLoc(42, game::Coord{0, 3210, 3300}, 4, false);
             EXPECT_EQ(manager.GetSaveHandler().GetDirtyCount(LOC), 1);
             ASSERT_EQ(manager.GetSaveHandler().GetQueue(LOC).size(), 1u);
             EXPECT_EQ(manager.GetSaveHandler().GetQueue(LOC)[0], (HighlightSaveHandler::Square{50, 51}));
             // An unpersisted channel queues nothing.
             manager.RemoveLoc(42, game::Coord{0, 64, 64}, 5, false);
             EXPECT_EQ(manager.GetSaveHandler().GetQueue(LOC).size(), 1u);
         }},
        {"a type add with channel 32 does nothing",
         [](TestHighlightHost&, HighlightManager& manager) {
             EXPECT_FALSE(manager.AddNpcType(100, 32, false));
             EXPECT_FALSE(manager.AddLocType(100, -1, false));
             EXPECT_TRUE(manager.GetNpcTypeTable().empty());
             EXPECT_TRUE(manager.GetLocTypeTable().empty());
         }},
        {"channels 32 and -1 are refused everywhere else",
         [](TestHighlightHost&, HighlightManager& manager) {
             for (const int32_t channel : {32, -1, 1 << 30}) {
                 EXPECT_FALSE(manager.AddNpc(1, 0, channel));
                 EXPECT_FALSE(manager.HasNpc(1, 0, channel));
                 EXPECT_FALSE(manager.AddTile(game::Coord{0, 10, 10}, channel, false, false));
                 EXPECT_FALSE(manager.RemoveLoc(1, game::Coord{0, 10, 10}, channel, false));
                 EXPECT_FALSE(manager.AddPlayer("Bob", channel, false));
                 EXPECT_FALSE(manager.HasPlayer("Bob", channel));
                 EXPECT_FALSE(manager.SetChannel(TILE, channel, 1, 1, 1, OUTLINE));
                 EXPECT_FALSE(manager.ClearChannel(TILE, channel));
                 EXPECT_FALSE(manager.RemoveNpcType(1, channel));
             }
             EXPECT_FALSE(manager.SetChannel(8, 0, 1, 1, 1, OUTLINE));
             EXPECT_FALSE(manager.ClearChannel(8, 0));
             EXPECT_FALSE(manager.ClearChannel(-1, 0));
             EXPECT_TRUE(manager.GetNpcTable().empty());
             EXPECT_TRUE(manager.GetPlayerTable().empty());
         }},
        {"template outside region mode keeps the coordinate",
         [](TestHighlightHost&, HighlightManager& manager) {
             const game::Coord tile{1, 7000, 3200};
             manager.AddTile(tile, 2, true, false);
             EXPECT_TRUE(manager.HasTile(tile.ToPacked(), 2, false));
             EXPECT_EQ(manager.GetTileInstance().size(), 1u);
         }},
        {"an instance-area loc queues nothing and is lost when the area moves back",
         [](TestHighlightHost&, HighlightManager& manager) {
             manager.SetChannel(LOC, 0, 0, 0, 0, PERSIST);
             manager.SetBuildArea(6448, 200, 104, 104);
             manager.AddLoc(42, game::Coord{0, 6500, 250}, 0, false, false);
             EXPECT_TRUE(manager.HasLoc(42, game::Coord{0, 6500, 250}.ToPacked(), 0, false));
             EXPECT_EQ(manager.GetSaveHandler().GetDirtyCount(LOC), 0);
             manager.SetBuildArea(6440, 200, 104, 104);
             EXPECT_TRUE(manager.HasLoc(42, game::Coord{0, 6500, 250}.ToPacked(), 0, false));
             manager.SetBuildArea(3200, 3200, 104, 104);
             EXPECT_FALSE(manager.HasLoc(42, game::Coord{0, 6500, 250}.ToPacked(), 0, false));
         }},
        {"SetChannel on players with no entries only stores the style",
         [](TestHighlightHost& host, HighlightManager& manager) {
             Player& player = host.AddPlayer(3, "Alice");
             EXPECT_TRUE(manager.SetChannel(PLAYER, 1, 0x55, 0, 0, 0));
             EXPECT_EQ(manager.GetChannel(HighlightCategory::PLAYER, 1).m_colour, 0x55);
             EXPECT_EQ(player.m_pHighlight, nullptr);
             EXPECT_TRUE(manager.GetPlayerTable().empty());
         }},
        {"NPC keys keep the index half and the tag half apart",
         [](TestHighlightHost&, HighlightManager& manager) {
             manager.AddNpc(0xFFFFFFFFu, 0, 1);
             EXPECT_TRUE(manager.HasNpc(0xFFFFFFFFu, 0, 1));
             EXPECT_FALSE(manager.HasNpc(0xFFFFFFFFu, 0xFFFFFFFFu, 1));
             EXPECT_FALSE(manager.HasNpc(5, 0, 1)) << "no entry tests false";
         }},
        {"ClearChannel takes the channel out of every entry and erases emptied ones",
         [](TestHighlightHost&, HighlightManager& manager) {
             manager.AddTile(game::Coord{0, 100, 100}, 3, false, false);
             manager.AddTile(game::Coord{0, 7000, 100}, 3, false, false);
             manager.AddTile(game::Coord{0, 200, 100}, 3, false, false);
             manager.AddTile(game::Coord{0, 200, 100}, 4, false, false);
             manager.AddPlayer("Bob", 3, false);
             manager.AddLocType(9, 3, false);
             manager.ClearChannel(TILE, 3);
             EXPECT_FALSE(manager.HasTile(game::Coord{0, 100, 100}.ToPacked(), 3, false));
             EXPECT_TRUE(manager.GetTileInstance().empty());
             EXPECT_TRUE(manager.HasTile(game::Coord{0, 200, 100}.ToPacked(), 4, false));
             EXPECT_TRUE(manager.HasPlayer("Bob", 3)) << "other categories keep theirs";
             manager.ClearChannel(int32_t(HighlightCategory::LOC_TYPE), 3);
             EXPECT_TRUE(manager.GetLocTypeTable().empty());
         }},
        {"ClearAll empties every table and keeps the styles",
         [](TestHighlightHost&, HighlightManager& manager) {
             manager.SetChannel(TILE, 1, 9, 1, 0, OUTLINE);
             manager.AddTile(game::Coord{0, 100, 100}, 1, false, false);
             manager.AddNpcType(4, 1, false);
             manager.AddPlayer("Bob", 1, false);
             manager.ClearAll();
             EXPECT_FALSE(manager.HasTile(game::Coord{0, 100, 100}.ToPacked(), 1, false));
             EXPECT_TRUE(manager.GetNpcTypeTable().empty());
             EXPECT_TRUE(manager.GetPlayerTable().empty());
             EXPECT_EQ(manager.GetChannel(HighlightCategory::TILE, 1).m_colour, 9);
         }},
    };
    for (const ManagerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHighlightHost host;
        HighlightManager manager(host);
        c.check(host, manager);
    }
}

// A clear visits only the squares filled since the last one: entries at
// scattered squares (the first and last square too), in each per-square
// category, filled over two rounds, all go.
TEST_F(HighlightManagerTest, ClearAllEmptiesEverySquareFilledSinceTheLastClear)
{
    const game::Coord coords[] = {{0, 0, 0},       {1, 6399, 16383}, {2, 64, 0},   {3, 640, 9000},
                                  {0, 3200, 4100}, {0, 3201, 4101},  {1, 6300, 10}, {0, 6400, 64}};
    const auto fillAll = [&] {
        int32_t id = 1;
        for (const game::Coord& coord : coords) {
            ASSERT_TRUE(m_manager.AddLoc(id++, coord, 2, false, true));
            ASSERT_TRUE(m_manager.AddObj(id++, coord, 3, false, true));
            ASSERT_TRUE(m_manager.AddTile(coord, 4, false, true));
        }
    };
    const auto expectAllEmpty = [&] {
        for (int32_t square = 0; square < HighlightManager::SQUARE_COUNT; ++square) {
            ASSERT_TRUE(m_manager.GetLocSquare(square).empty()) << square;
            ASSERT_TRUE(m_manager.GetObjSquare(square).empty()) << square;
            ASSERT_TRUE(m_manager.GetTileSquare(square).empty()) << square;
        }
        EXPECT_TRUE(m_manager.GetLocInstance().empty());
        EXPECT_TRUE(m_manager.GetObjInstance().empty());
        EXPECT_TRUE(m_manager.GetTileInstance().empty());
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        fillAll();
        // Emptied by a removal and filled again: still one square to clear.
        ASSERT_TRUE(m_manager.RemoveTile(coords[1], 4, false));
        ASSERT_TRUE(m_manager.AddTile(coords[1], 5, false, true));
        EXPECT_FALSE(m_manager.GetTileSquare(HighlightManager::SQUARE_COUNT - 1).empty());
        m_manager.ClearAll();
        expectAllEmpty();
    }
}

TEST_F(HighlightManagerTest, EntriesPerCategoryAreCapped)
{
    for (size_t i = 0; i < HighlightManager::MAX_ENTRIES_PER_CATEGORY; ++i) {
        ASSERT_TRUE(m_manager.AddNpc(uint32_t(i), 0, 0));
    }
    EXPECT_FALSE(m_manager.AddNpc(0x7FFFFFFF, 0, 0));
    EXPECT_TRUE(m_manager.AddNpc(0, 0, 1)) << "an existing entry takes more channels";
    m_manager.RemoveNpc(0, 0, 0);
    m_manager.RemoveNpc(0, 0, 1);
    EXPECT_TRUE(m_manager.AddNpc(0x7FFFFFFF, 0, 0)) << "room again after a removal";
}

TEST_F(HighlightManagerTest, SetChannelRefreshesOnlyEntriesThatShowIt)
{
    auto pA = m_host.AddNpc(1, 50, 0);
    auto pB = m_host.AddNpc(2, 50, 0);
    m_manager.SetChannel(NPC, 2, 1, 1, 0, OUTLINE);
    m_manager.SetChannel(NPC, 6, 1, 1, 0, OUTLINE);
    m_manager.AddNpc(NpcLow(1, 50), 0, 6);
    m_manager.AddNpc(NpcLow(2, 50), 0, 2);
    m_manager.AddNpc(NpcLow(2, 50), 0, 6);
    // Channel 6 goes inactive: A loses it, B keeps channel 2.
    m_manager.SetChannel(NPC, 6, 1, 0, 0, OUTLINE);
    EXPECT_EQ(pA->m_pHighlight, nullptr);
    EXPECT_EQ(pB->m_pHighlight, &m_manager.GetChannel(HighlightCategory::NPC, 2));
}

TEST_F(HighlightManagerTest, TypeEntriesCollectTheSceneWhenTheyGetTheirFirstChannel)
{
    auto pA = m_host.AddNpc(1, 50, 0);
    auto pOther = m_host.AddNpc(2, 51, 0);
    m_manager.SetChannel(int32_t(HighlightCategory::NPC_TYPE), 0, 1, 1, 0, OUTLINE);
    m_manager.AddNpcType(50, 0, false);
    EXPECT_EQ(pA->m_pHighlight, &m_manager.GetChannel(HighlightCategory::NPC_TYPE, 0));
    EXPECT_EQ(pOther->m_pHighlight, nullptr);
    // A gone NPC is dropped from the list on the next walk.
    m_host.RemoveNpc(1);
    pA = nullptr;
    m_manager.RemoveNpcType(50, 0);
    EXPECT_TRUE(m_manager.GetNpcTypeTable().empty());
}

} // namespace
} // namespace zun
