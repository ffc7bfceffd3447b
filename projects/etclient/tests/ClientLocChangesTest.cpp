// The pending location changes: the in-game tick's step over them, the
// replacement of a tile's location with what it keeps in step, and what the
// zone clear, the region rebuild, the map build and logout do with them.

#include "libs/game/kestrel5/coord/Coord.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "projects/etclient/state/tests/CollisionMapWords.h"
#include "projects/etclient/tests/ZoneTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace zun::zonetest::loc_changes {
namespace {

constexpr int32_t LOC_OLD = 900;  // stands on the slot before a change
constexpr int32_t LOC_NEW = 905;  // what the changes put there
constexpr int32_t LOC_TABLE = 910; // 2 x 3, blocks walking and projectiles, interactive, on the minimap
constexpr int32_t LOC_WALL = 911;  // blocks (the default)
constexpr int32_t LOC_RUG = 912;   // blocks walking with value 1 (a blocking floor decoration)
constexpr int32_t LOC_MAT = 913;   // the default blocking value 2: not a floor decoration's
constexpr int32_t LOC_OPEN = 914;  // blocks nothing
constexpr int32_t TABLE_CATEGORY = 44;
constexpr int32_t TABLE_ELEMENT = 17;
constexpr int32_t SCENERY = 2;

class LocChangeTest : public ZoneFixture {
protected:
    void SetUp() override
    {
        ZoneFixture::SetUp();
        testcontent::LocFields table;
        table.sizeX = 2;
        table.sizeZ = 3;
        table.interactive = 1;
        table.category = TABLE_CATEGORY;
        table.mapElement = TABLE_ELEMENT;
        testcontent::LocFields rug;
        rug.blocksWalk = true;
        testcontent::LocFields open;
        open.blocksNothing = true;
        m_records.Loc(LOC_OLD, {}).Loc(LOC_NEW, {}).Loc(LOC_TABLE, table).Loc(LOC_WALL, {}).Loc(LOC_RUG, rug)
            .Loc(LOC_MAT, {}).Loc(LOC_OPEN, open);
        Start();
    }

    // The id on a slot, -1 for none.
    int32_t IdAt(int32_t level, int32_t x, int32_t z, int32_t layer)
    {
        const auto it = m_log.locs.find({level, x, z, layer});
        return it != m_log.locs.end() ? it->second.m_id : -1;
    }
    CollisionMap& Collision(int32_t level) { return *C().GetCollisionMap(level); }
};

// Each case queues one change on a slot that holds LOC_OLD and runs four
// ticks; per tick what the slot holds (O old, N new, - nothing) and whether
// the record is still there.
TEST_F(LocChangeTest, TheStepAppliesWaitsAndPutsBack)
{
    struct Case {
        const char* name;
        int32_t level, x, newId, startDelay, duration;
        bool lowMemory;
        std::set<int32_t> unready;
        std::string slot;    // one letter per tick
        std::string pending; // 1: the record is there after the tick
    };
    const Case cases[] = {
        {"at once, back when its duration ends", 0, 50, LOC_NEW, 0, 3, false, {}, "NNOO", "1100"},
        {"after its start delay", 0, 50, LOC_NEW, 2, -1, false, {}, "ONNN", "1111"},
        {"a removal for good", 0, 50, -1, 0, -1, false, {}, "----", "1111"},
        {"models not loaded: waits, its duration running", 0, 50, LOC_NEW, 0, 3, false, {LOC_NEW}, "OOOO", "1100"},
        {"what stood there already: applied once and dropped", 0, 50, LOC_OLD, 0, -1, false, {}, "OOOO", "0000"},
        {"on the area's edge: never applies", 0, 103, LOC_NEW, 0, 2, false, {}, "OOOO", "1000"},
        {"on tile 0: never applies", 0, 0, LOC_NEW, 0, -1, false, {}, "OOOO", "1111"},
        {"low memory, another level: ends all the same", 1, 50, LOC_NEW, 0, 2, true, {}, "OOOO", "1000"},
        {"low memory, the current level", 0, 50, LOC_NEW, 0, 2, true, {}, "NOOO", "1000"},
        {"the old location's models not loaded: it stays", 0, 50, LOC_NEW, 0, 2, false, {LOC_OLD}, "NNNN", "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C().GetBuildArea().GetLocChanges().Clear();
        m_log.locs.clear();
        m_log.locs[{c.level, c.x, 60, SCENERY}] = LocSlot{LOC_OLD, 1, 10};
        m_log.unreadyLocs = c.unready;
        C().GetConfig().SetLowMemory(c.lowMemory);
        // The same rotation and shape as what stands there.
        C().QueueLocChange(c.level, c.x, 60, SCENERY, c.newId, 10, 1, c.startDelay, c.duration);
        std::string slot;
        std::string pending;
        for (int tick = 0; tick < 4; ++tick) {
            C().UpdateLocChanges();
            const int32_t id = IdAt(c.level, c.x, 60, SCENERY);
            slot += id == LOC_OLD ? 'O' : id == LOC_NEW ? 'N' : id == -1 ? '-' : '?';
            pending += C().GetBuildArea().GetLocChanges().Find(c.level, c.x, 60, SCENERY) != nullptr ? '1' : '0';
        }
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(pending, c.pending);
    }
    // The waiting restore goes ahead once the models are there.
    m_log.unreadyLocs.clear();
    C().UpdateLocChanges();
    EXPECT_EQ(IdAt(0, 50, 60, SCENERY), LOC_OLD);
    EXPECT_TRUE(C().GetBuildArea().GetLocChanges().empty());
}

// The removal frees what the location blocked, as the scene held it; the
// restore (placed as the map build places) blocks it again.
TEST_F(LocChangeTest, RemovalFreesWhatTheLocationBlockedAndTheRestoreBlocksItAgain)
{
    using collision_test::Words;
    struct Case {
        const char* name;
        int32_t x, layer, locId, shape, rotation;
        // What the map build blocked for the location.
        std::function<void(CollisionMap&)> build;
        bool freed;
    };
    const Case cases[] = {
        {"turned table", 40, SCENERY, LOC_TABLE, 10, 1, [](CollisionMap& m) { m.AddLoc(40, 40, 3, 2, true); }, true},
        // Its far side would pass the build area's last tile.
        {"table at the edge", 102, SCENERY, LOC_TABLE, 10, 0, [](CollisionMap& m) { m.AddLoc(102, 40, 2, 3, true); },
         false},
        {"open scenery", 40, SCENERY, LOC_OPEN, 10, 0, [](CollisionMap& m) { m.AddLoc(40, 40, 1, 1, false); }, false},
        {"wall", 40, 0, LOC_WALL, 0, 1, [](CollisionMap& m) { m.AddWall(40, 40, 0, 1, true); }, true},
        {"blocking floor decoration", 40, 3, LOC_RUG, 22, 0, [](CollisionMap& m) { m.AddFloorDecor(40, 40); }, true},
        {"floor decoration of blocking value 2", 40, 3, LOC_MAT, 22, 0,
         [](CollisionMap& m) { m.AddFloorDecor(40, 40); }, false},
    };
    const std::vector<int32_t> fresh = Words(CollisionMap(Client::BUILD_AREA_SIZE, Client::BUILD_AREA_SIZE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionMap built(Client::BUILD_AREA_SIZE, Client::BUILD_AREA_SIZE);
        c.build(built);
        C().ResetCollisionMaps();
        c.build(Collision(0));
        m_log.locs.clear();
        m_log.locs[{0, c.x, 40, c.layer}] = LocSlot{c.locId, c.rotation, c.shape};

        C().QueueLocChange(0, c.x, 40, c.layer, -1, c.shape, c.rotation, 0, 2);
        C().UpdateLocChanges();
        EXPECT_EQ(IdAt(0, c.x, 40, c.layer), -1);
        EXPECT_TRUE(Words(Collision(0)) == (c.freed ? fresh : Words(built)));
        C().UpdateLocChanges();
        EXPECT_EQ(IdAt(0, c.x, 40, c.layer), c.locId);
        EXPECT_TRUE(Words(Collision(0)) == Words(built));
        EXPECT_TRUE(C().GetBuildArea().GetLocChanges().empty());
    }
}

TEST_F(LocChangeTest, ReplacementRunsTheTriggersMovesTheIconAndDropsTheOverlays)
{
    EntityOverlays& overlays = C().GetEntityOverlays();
    const game::Coord tile{0, 30, 31};
    m_log.locs[{0, 30, 31, SCENERY}] = LocSlot{LOC_TABLE, 0, 10};
    overlays.Add(7, tile, SCENERY);
    overlays.Add(8, tile, EntityOverlays::TILE_MAP);
    // The tile under a bridge of level 1: drawn a level higher.
    m_log.tileFlags[{1, 30, 31}] = 2;

    C().QueueLocChange(0, 30, 31, SCENERY, LOC_OPEN, 11, 3, 0, 2);
    C().UpdateLocChanges();
    const SlotKey slot{0, 30, 31, SCENERY};
    EXPECT_EQ(m_log.locTriggers, (std::vector<ZoneLog::LocTrigger>{{38, LOC_TABLE, TABLE_CATEGORY, slot}}));
    EXPECT_EQ(m_log.removedLocs, std::vector<SlotKey>{slot});
    ASSERT_EQ(m_log.placedLocs.size(), 1u);
    EXPECT_EQ(m_log.placedLocs[0], (ZoneLog::Placed{slot, 1, LOC_OPEN, 3, 11}));
    // The table's icon goes; the open location has no element to offer.
    EXPECT_EQ(m_log.icons, (std::vector<ZoneLog::Icon>{{false, 0, 30, 31, TABLE_ELEMENT}, {true, 0, 30, 31, -1}}));
    EXPECT_EQ(overlays.Find(7, tile, SCENERY), -1);
    EXPECT_NE(overlays.Find(8, tile, EntityOverlays::TILE_MAP), -1);

    // The table comes back: its placement trigger and its icon.
    m_log.locTriggers.clear();
    m_log.icons.clear();
    C().UpdateLocChanges();
    EXPECT_EQ(m_log.locTriggers, (std::vector<ZoneLog::LocTrigger>{{37, LOC_TABLE, TABLE_CATEGORY, slot}}));
    EXPECT_EQ(m_log.icons, (std::vector<ZoneLog::Icon>{{true, 0, 30, 31, TABLE_ELEMENT}}));
    ASSERT_EQ(m_log.placedLocs.size(), 2u);
    EXPECT_EQ(m_log.placedLocs[1].renderLevel, 1);
}

TEST_F(LocChangeTest, ZoneClearPutsBackWhatTheZonesChangesReplaced)
{
    m_log.locs[{0, 17, 9, SCENERY}] = LocSlot{LOC_OLD, 2, 10};
    SetBase(16, 8);
    ApplyZone(test::PeerZoneLocAdd({1, 1}, LOC_NEW, 10, 0)); // (17, 9)
    ApplyZone(test::PeerZoneLocDel({7, 7}, 22, 0));          // (23, 15): nothing there
    SetBase(24, 8);
    ApplyZone(test::PeerZoneLocAdd({0, 1}, LOC_NEW, 10, 0)); // (24, 9): the next zone
    C().UpdateLocChanges();
    ASSERT_EQ(IdAt(0, 17, 9, SCENERY), LOC_NEW);
    Apply(test::PEER_KIND_ZONE_CLEAR, test::PeerZoneClear(16, 8));
    C().UpdateLocChanges();
    EXPECT_EQ(m_log.locs[(SlotKey{0, 17, 9, SCENERY})].m_id, LOC_OLD);
    EXPECT_EQ(m_log.locs[(SlotKey{0, 17, 9, SCENERY})].m_rotation, 2);
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 1u);
    EXPECT_EQ(C().GetBuildArea().GetLocChanges()[0].m_x, 24);
    EXPECT_EQ(IdAt(0, 24, 9, SCENERY), LOC_NEW);
}

// A rebuild moves the changes with the area; the map build keeps the
// permanent ones, which take what the new scene holds as their previous
// location and apply again; the others end with the old scene.
TEST_F(LocChangeTest, RebuildAndMapBuildKeepThePermanentChanges)
{
    C().GetBuildArea().SetLastRebuildZone(406, 393);
    C().GetBuildArea().SetMapBase((406 - 6) * 8, (393 - 6) * 8);
    C().QueueLocChange(0, 40, 40, SCENERY, LOC_NEW, 10, 0, 0, -1);
    C().QueueLocChange(0, 41, 41, SCENERY, LOC_NEW, 10, 0, 0, 50);
    C().QueueLocChange(2, 3, 50, 3, -1, 22, 0, 4, -1); // leaves the area
    C().UpdateLocChanges();
    ASSERT_EQ(IdAt(0, 40, 40, SCENERY), LOC_NEW);

    // One zone east: what stood on tile 40 is now on tile 32.
    C().StartRegionRebuild(407, 393, true);
    ASSERT_EQ(C().GetState(), Client::CLIENT_STATE_MAP_BUILD);
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 2u);
    EXPECT_EQ(std::tie(C().GetBuildArea().GetLocChanges()[0].m_x, C().GetBuildArea().GetLocChanges()[0].m_z),
              std::make_tuple(32, 40));
    EXPECT_EQ(std::tie(C().GetBuildArea().GetLocChanges()[1].m_x, C().GetBuildArea().GetLocChanges()[1].m_z),
              std::make_tuple(33, 41));

    // The new scene.
    m_log.locs.clear();
    m_log.locs[{0, 32, 40, SCENERY}] = LocSlot{LOC_OLD, 3, 11};
    C().RenewLocChanges();
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 1u);
    const LocChange& kept = C().GetBuildArea().GetLocChanges()[0];
    EXPECT_EQ(std::tie(kept.m_x, kept.m_previousId, kept.m_previousRotation, kept.m_previousShape, kept.m_startDelay),
              std::make_tuple(32, LOC_OLD, 3, 11, 0));
    C().SetState(Client::CLIENT_STATE_GAME);
    C().UpdateLocChanges();
    EXPECT_EQ(IdAt(0, 32, 40, SCENERY), LOC_NEW);
}

TEST_F(LocChangeTest, LogoutDropsEveryChange)
{
    C().QueueLocChange(0, 40, 40, SCENERY, LOC_NEW, 10, 0, 0, -1);
    C().QueueLocChange(1, 41, 41, SCENERY, LOC_NEW, 10, 0, 5, 50);
    C().Logout();
    EXPECT_TRUE(C().GetBuildArea().GetLocChanges().empty());
    EXPECT_EQ(C().GetBuildArea().GetLocChanges().Find(0, 40, 40, SCENERY), nullptr);
}

} // namespace
} // namespace zun::zonetest::loc_changes
