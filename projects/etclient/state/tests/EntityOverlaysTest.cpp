#include "projects/etclient/state/EntityOverlays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::EntityOverlays;
using zun::game::Coord;

std::vector<std::string> g_warnings;
void Record(const char* message)
{
    g_warnings.emplace_back(message);
}

class EntityOverlaysTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previousSink = zun::g_overlayWarnings.SetSink(&Record);
    }
    void TearDown() override { zun::g_overlayWarnings.SetSink(m_previousSink); }

    void Allocate(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            m_overlays.AllocateSlot();
        }
    }

    EntityOverlays m_overlays;
    zun::WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(EntityOverlaysTest, SlotsAreHandedOutLowestFreeFirst)
{
    EXPECT_EQ(m_overlays.AllocateSlot(), 0);
    EXPECT_EQ(m_overlays.AllocateSlot(), 1);
    Allocate(8);
    m_overlays.Remove(3);
    EXPECT_FALSE(m_overlays.IsValid(3));
    EXPECT_EQ(m_overlays.GetComponent(3), nullptr);
    EXPECT_EQ(m_overlays.AllocateSlot(), 3);
    EXPECT_EQ(m_overlays.AllocateSlot(), 10);
}

TEST_F(EntityOverlaysTest, TheRootComponentIsAnOverlayLayerNamedBySlot)
{
    Allocate(5);
    const vmk::shared_ptr<zun::IfType> pRoot = m_overlays.GetComponent(4);
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->m_id, 4);
    EXPECT_TRUE(pRoot->m_isNewFormat);
    EXPECT_EQ(pRoot->m_type, zun::IfType::TYPE_LAYER);
    EXPECT_TRUE(pRoot->m_isOverlay);
    EXPECT_EQ(pRoot->m_layer, -1);
    EXPECT_EQ(pRoot->m_subId, -1);
    for (const int32_t slot : {-1, 5, 1000}) {
        EXPECT_EQ(m_overlays.GetComponent(slot), nullptr);
        EXPECT_FALSE(m_overlays.IsValid(slot));
    }
    EXPECT_EQ(m_overlays.GetSlot(-1), nullptr);
    EXPECT_EQ(m_overlays.GetSlot(5), nullptr);
}

TEST_F(EntityOverlaysTest, AGrownPoolShrinksFromItsEndButNeverBelow64)
{
    struct Case {
        const char* what;
        int32_t grow;
        std::vector<int32_t> frees;
        int32_t slotCount;
        int32_t freeCount;
    };
    const Case cases[] = {
        {"free 69", 70, {69}, 69, 0},
        {"free 69 then 68", 70, {69, 68}, 68, 0},
        {"free 40 of 66", 66, {40}, 66, 1},
        // Freed slots below the end go with it, the ones below 64 stay.
        {"free 60, 66, 67, 68, then 69", 70, {60, 66, 67, 68, 69}, 66, 1},
        {"free 67, 68, then 69", 70, {67, 68, 69}, 67, 0},
        {"within 64 slots only marks", 64, {63}, 64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntityOverlays overlays;
        for (int32_t i = 0; i < c.grow; ++i) {
            overlays.AllocateSlot();
        }
        for (const int32_t slot : c.frees) {
            overlays.Remove(slot);
        }
        EXPECT_EQ(overlays.GetSlotCount(), c.slotCount);
        EXPECT_EQ(overlays.GetFreeSlotCount(), c.freeCount);
        // The pool still hands out every free slot before it grows.
        for (int32_t i = 0; i < c.freeCount; ++i) {
            EXPECT_LT(overlays.AllocateSlot(), c.slotCount);
        }
        EXPECT_EQ(overlays.AllocateSlot(), c.slotCount);
    }
}

TEST_F(EntityOverlaysTest, APoolOf80AllFreedKeeps64FreeSlots)
{
    Allocate(80);
    for (int32_t slot = 0; slot < 80; ++slot) {
        m_overlays.Remove(slot);
    }
    EXPECT_EQ(m_overlays.GetSlotCount(), 64);
    EXPECT_EQ(m_overlays.GetFreeSlotCount(), 64);
    EXPECT_TRUE(g_warnings.empty());
    EXPECT_EQ(m_overlays.AllocateSlot(), 0);
}

TEST_F(EntityOverlaysTest, FreeingAFreeOrAbsentSlotIsWarnedAndChangesNothing)
{
    Allocate(3);
    m_overlays.Remove(1);
    for (const int32_t slot : {1, 3, -1, 99}) {
        SCOPED_TRACE(slot);
        g_warnings.clear();
        m_overlays.Remove(slot);
        EXPECT_EQ(g_warnings.size(), 1u);
    }
    EXPECT_EQ(m_overlays.GetFreeSlotCount(), 1) << "counted free once";
    EXPECT_EQ(m_overlays.AllocateSlot(), 1);
    EXPECT_EQ(m_overlays.AllocateSlot(), 3);
}

TEST_F(EntityOverlaysTest, TileOverlaysAreKeyedPerTileAndMap)
{
    const Coord tile{2, 50, 103};
    const int32_t a = m_overlays.Add(7, tile, 1);
    const int32_t b = m_overlays.Add(7, tile, EntityOverlays::TILE_MAP);
    const int32_t c = m_overlays.Add(7, Coord{2, 50, 102}, 1);
    EXPECT_EQ(m_overlays.Find(7, tile, 1), a);
    EXPECT_EQ(m_overlays.Find(7, tile, EntityOverlays::TILE_MAP), b);
    EXPECT_EQ(m_overlays.Find(7, Coord{2, 50, 102}, 1), c);
    EXPECT_EQ(m_overlays.Find(7, tile, 0), -1);
    EXPECT_EQ(m_overlays.Find(8, tile, 1), -1);
    EXPECT_EQ(m_overlays.Find(7, Coord{3, 50, 103}, 1), -1);

    // The same key again: one entry, a new root.
    const vmk::shared_ptr<zun::IfType> pOld = m_overlays.GetComponent(a);
    const int32_t again = m_overlays.Add(7, tile, 1);
    EXPECT_EQ(m_overlays.Find(7, tile, 1), again);
    EXPECT_NE(m_overlays.GetComponent(again).get(), pOld.get());
    EXPECT_EQ(m_overlays.GetSlotCount(), 3);

    m_overlays.RemoveKey(7, tile, 1);
    EXPECT_FALSE(m_overlays.IsValid(again));
    EXPECT_TRUE(m_overlays.HasOverlaysAt(tile)) << "map 4 still holds one";
    m_overlays.RemoveKey(7, tile, EntityOverlays::TILE_MAP);
    EXPECT_FALSE(m_overlays.HasOverlaysAt(tile));
    EXPECT_EQ(m_overlays.Find(7, tile, EntityOverlays::TILE_MAP), -1);
    m_overlays.RemoveKey(7, tile, EntityOverlays::TILE_MAP); // absent: nothing
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(EntityOverlaysTest, RemoveMapFreesOneMapOfOneTile)
{
    const Coord tile{0, 0, 0};
    const int32_t a = m_overlays.Add(1, tile, 3);
    const int32_t b = m_overlays.Add(2, tile, 3);
    const int32_t c = m_overlays.Add(1, tile, 2);
    m_overlays.RemoveMap(tile, 3);
    EXPECT_FALSE(m_overlays.IsValid(a));
    EXPECT_FALSE(m_overlays.IsValid(b));
    EXPECT_TRUE(m_overlays.IsValid(c));
    EXPECT_EQ(m_overlays.Find(2, tile, 3), -1);
    m_overlays.RemoveMap(tile, 2);
    EXPECT_FALSE(m_overlays.HasOverlaysAt(tile));
    m_overlays.RemoveMap(Coord{1, 1, 1}, 2); // no record: nothing
}

TEST_F(EntityOverlaysTest, ClearFreesTileOverlaysOnly)
{
    const int32_t npcSlot = m_overlays.AllocateSlot();
    const int32_t tileSlot = m_overlays.Add(5, Coord{1, 10, 10}, 4);
    const int32_t locSlot = m_overlays.Add(5, Coord{3, 103, 0}, 0);
    m_overlays.Clear();
    EXPECT_TRUE(m_overlays.IsValid(npcSlot));
    EXPECT_FALSE(m_overlays.IsValid(tileSlot));
    EXPECT_FALSE(m_overlays.IsValid(locSlot));
    EXPECT_FALSE(m_overlays.HasOverlaysAt(Coord{1, 10, 10}));
    EXPECT_EQ(m_overlays.Find(5, Coord{3, 103, 0}, 0), -1);
}

// A clear visits the tiles that took a record since the last one: every
// way a tile gains or loses its record, in two rounds (the second meets
// the notes the first clear left).
TEST_F(EntityOverlaysTest, ClearEmptiesEveryTileFilledSinceTheLastClear)
{
    const int32_t npcSlot = m_overlays.AllocateSlot();
    const Coord tiles[] = {{3, 103, 103}, {0, 0, 0}, {0, 0, 1}, {2, 50, 7}, {1, 103, 0}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int32_t> slots;
        for (const Coord& tile : tiles) {
            slots.push_back(m_overlays.Add(1, tile, 0));
            slots.push_back(m_overlays.Add(2, tile, EntityOverlays::TILE_MAP));
        }
        // Emptied (its record dropped), then filled again; emptied only.
        m_overlays.RemoveMap(tiles[3], 0);
        m_overlays.RemoveMap(tiles[3], EntityOverlays::TILE_MAP);
        slots.push_back(m_overlays.Add(3, tiles[3], 1));
        m_overlays.RemoveMap(tiles[4], 0);
        m_overlays.RemoveMap(tiles[4], EntityOverlays::TILE_MAP);
        m_overlays.Clear();
        for (const int32_t slot : slots) {
            EXPECT_FALSE(m_overlays.IsValid(slot)) << "slot " << slot;
        }
        EXPECT_TRUE(m_overlays.IsValid(npcSlot));
        EXPECT_EQ(m_overlays.GetSlotCount() - m_overlays.GetFreeSlotCount(), 1);
        int32_t left = 0;
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 104; ++x) {
                for (int32_t z = 0; z < 104; ++z) {
                    left += m_overlays.GetTile(Coord{level, x, z}) != nullptr ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(left, 0);
    }
}

TEST_F(EntityOverlaysTest, RefusedCoordinatesAndMapsAnswerAsAbsent)
{
    const int32_t kept = m_overlays.Add(1, Coord{0, 5, 5}, 0);
    struct Case {
        Coord coord;
        int32_t map;
    };
    const Case cases[] = {
        {{-1, 5, 5}, 0}, {{4, 5, 5}, 0}, {{0, 104, 5}, 0}, {{0, 5, -1}, 0}, {{0, 5, 5}, 5}, {{0, 5, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coord.ToString()) + " map " + std::to_string(c.map));
        g_warnings.clear();
        EXPECT_EQ(m_overlays.Add(1, c.coord, c.map), -1);
        EXPECT_EQ(m_overlays.Find(1, c.coord, c.map), -1);
        m_overlays.RemoveKey(1, c.coord, c.map);
        m_overlays.RemoveMap(c.coord, c.map);
        EXPECT_EQ(g_warnings.size(), 4u);
    }
    EXPECT_FALSE(m_overlays.HasOverlaysAt(Coord{0, 104, 0}));
    EXPECT_TRUE(m_overlays.IsValid(kept));
    EXPECT_EQ(m_overlays.GetSlotCount(), 1);
}

TEST_F(EntityOverlaysTest, ForEachActiveWalksSlotsInUseInOrder)
{
    Allocate(6);
    m_overlays.Remove(0);
    m_overlays.Remove(4);
    std::vector<int32_t> seen;
    m_overlays.ForEachActive([&seen](int32_t slot, const zun::OverlaySlot& record) {
        EXPECT_FALSE(record.m_free);
        seen.push_back(slot);
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 5}));
}

} // namespace
