// The zone messages, alone and batched in kind 81, at the zone base of
// kinds 45 and 11, against the peer's messages and recording doubles.

#include "libs/tidemark/sv2lib/constants/LocShape.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/tests/ZoneTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zun::zonetest {
namespace {

using test::PeerLentLoc;
using test::PeerProjectile;
using test::PeerZoneMessage;
using test::PeerZoneTile;

constexpr int32_t OBJ_COINS = 995;
constexpr int32_t OBJ_COINS_CATEGORY = 7;
constexpr int32_t OBJ_BONES = 526;
constexpr int32_t LOC_TABLE = 1200; // 3 x 2 tiles
constexpr int32_t EFFECT_SPARK = 90;
constexpr int32_t SEQ_SPARK = 300;

class ZoneMessageTest : public ZoneFixture {
protected:
    void SetUp() override
    {
        ZoneFixture::SetUp();
        testcontent::ObjFields coins;
        coins.groundScriptArg = OBJ_COINS_CATEGORY;
        m_records.Obj(OBJ_COINS, coins).Obj(OBJ_BONES, {});
        testcontent::LocFields table;
        table.sizeX = 3;
        table.sizeZ = 2;
        m_records.Loc(LOC_TABLE, table);
        testcontent::SeqFields spark;
        spark.frames = std::vector<testcontent::SeqFields::Frame>{{4, 0, 0}, {4, 0, 1}};
        m_records.Seq(SEQ_SPARK, spark);
        m_log.effectSeqs[EFFECT_SPARK] = SEQ_SPARK;
        Start();
    }

    // The ids of a tile's ground objects in list order.
    std::vector<int32_t> Objects(int32_t x, int32_t z)
    {
        std::vector<int32_t> ids;
        for (const auto& pObject : C().GetGroundObjList(0, x, z)) {
            ids.push_back(pObject->m_id);
        }
        return ids;
    }
};

// Tiles 102 and 103 are the build area's last two: most messages reach
// 103, the location animation stops at 102, and the zone base may put a
// tile past the area (base 97 + 7 = 104), which does nothing.
TEST_F(ZoneMessageTest, TilesAtTheEdgeOfTheBuildArea)
{
    m_log.locs[{0, 102, 102, 2}] = LocSlot{77, 1, 10};
    m_log.locs[{0, 103, 103, 2}] = LocSlot{77, 1, 10};
    struct Case {
        const char* name;
        uint8_t base;
        uint8_t offset;
        std::function<PeerZoneMessage(PeerZoneTile)> message;
        // What the message leaves behind: records, effects, animations.
        std::function<size_t(Client&, ZoneLog&)> effect;
        bool expected;
    };
    const auto changes = [](Client& c, ZoneLog&) { return c.GetBuildArea().GetLocChanges().size(); };
    const auto spots = [](Client& c, ZoneLog&) { return c.GetEntities().GetSpotAnims().size(); };
    const auto animations = [](Client&, ZoneLog& log) { return log.animated.size(); };
    const auto objects = [](Client&, ZoneLog& log) { return log.objTriggers.size(); };
    const auto locAdd = [](PeerZoneTile t) { return test::PeerZoneLocAdd(t, 5, 10, 0); };
    const auto locAnim = [](PeerZoneTile t) { return test::PeerZoneLocAnim(t, 44, 10, 1); };
    const auto spot = [](PeerZoneTile t) { return test::PeerZoneSpotAnim(t, EFFECT_SPARK, 0, 0); };
    const auto objAdd = [](PeerZoneTile t) { return test::PeerZoneObjAdd(t, OBJ_BONES, 1); };
    const Case cases[] = {
        {"location added at 103", 96, 7, locAdd, changes, true},
        {"location added at 104", 97, 7, locAdd, changes, false},
        {"spot animation at 103", 96, 7, spot, spots, true},
        {"spot animation at 104", 97, 7, spot, spots, false},
        {"object added at 103", 96, 7, objAdd, objects, true},
        {"object added at 104", 97, 7, objAdd, objects, false},
        {"location animated at 102", 96, 6, locAnim, animations, true},
        {"location animated at 103", 96, 7, locAnim, animations, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C().GetBuildArea().GetLocChanges().clear();
        C().GetEntities().ClearSpotAnims();
        m_log.animated.clear();
        m_log.objTriggers.clear();
        SetBase(c.base, c.base);
        ApplyZone(c.message(PeerZoneTile{c.offset, c.offset}));
        EXPECT_EQ(c.effect(C(), m_log), c.expected ? 1u : 0u);
        EXPECT_TRUE(g_zoneWarnings.empty());
    }
}

TEST_F(ZoneMessageTest, AddThenRemoveOnOneSlotLeavesOneRecordWithTheLastValues)
{
    m_log.locs[{0, 42, 21, 0}] = LocSlot{900, 3, 2};
    SetBase(40, 16);
    ApplyZone(test::PeerZoneLocAdd({2, 5}, 1234, 1, 2));
    ApplyZone(test::PeerZoneLocDel({2, 5}, 0, 1));
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 1u);
    const Client::LocChange& change = C().GetBuildArea().GetLocChanges()[0];
    EXPECT_EQ(std::tie(change.m_level, change.m_x, change.m_z, change.m_layer), std::make_tuple(0, 42, 21, 0));
    // What stood there when the first message came.
    EXPECT_EQ(std::tie(change.m_previousId, change.m_previousRotation, change.m_previousShape),
              std::make_tuple(900, 3, 2));
    EXPECT_EQ(std::tie(change.m_newId, change.m_newShape, change.m_newRotation, change.m_startDelay, change.m_duration),
              std::make_tuple(-1, 0, 1, 0, -1));

    // Another layer of the tile is a slot of its own; an empty one has
    // nothing to bring back.
    ApplyZone(test::PeerZoneLocAdd({2, 5}, 55, 22, 0));
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 2u);
    EXPECT_EQ(C().GetBuildArea().GetLocChanges()[1].m_layer, 3);
    EXPECT_EQ(C().GetBuildArea().GetLocChanges()[1].m_previousId, -1);
}

TEST_F(ZoneMessageTest, GroundObjectsAreAddedCountedAndRemovedInListOrder)
{
    SetBase(8, 16);
    const PeerZoneTile tile{1, 2}; // (9, 18)
    // Every added object reaches the highlights: the coins' type list gets
    // both piles of coins, with the type's style.
    HighlightManager& highlights = m_pClient->GetHighlightManager();
    highlights.SetChannel(int32_t(HighlightCategory::OBJ_TYPE), 0, 0x123, 1, 0, HighlightFlags::MODEL_OUTLINE);
    highlights.AddObjType(OBJ_COINS, 0, false);
    ApplyZone(test::PeerZoneObjAdd(tile, OBJ_COINS, 100));
    ApplyZone(test::PeerZoneObjAdd(tile, OBJ_BONES, 1));
    ApplyZone(test::PeerZoneObjAdd(tile, OBJ_COINS, 5));
    EXPECT_EQ(highlights.GetObjTypeTable().at(uint32_t(OBJ_COINS)).m_objects.size(), 2u);
    for (const auto& pObject : m_pClient->GetGroundObjList(0, 9, 18)) {
        EXPECT_EQ(pObject->m_highlight.has_value(), pObject->m_id == OBJ_COINS) << pObject->m_id;
    }
    ASSERT_EQ(m_log.objTriggers.size(), 3u);
    EXPECT_EQ(m_log.objTriggers[0], (ZoneLog::ObjTrigger{39, 0, BASE_X + 9, BASE_Z + 18, OBJ_COINS, OBJ_COINS_CATEGORY,
                                                         EntityService::TRIGGER_BUDGET}));

    // An old count that matches nothing only rebuilds the stack.
    m_log.objTriggers.clear();
    m_log.stackUpdates.clear();
    ApplyZone(test::PeerZoneObjCount(tile, OBJ_COINS, 6, 50));
    EXPECT_TRUE(m_log.objTriggers.empty());
    EXPECT_EQ(m_log.stackUpdates.size(), 1u);
    // The entry with the old count changes; the id's top bit is not part of
    // it.
    ApplyZone(test::PeerZoneObjCount(tile, OBJ_COINS | 0x8000, 5, 50));
    ASSERT_EQ(m_log.objTriggers.size(), 1u);
    EXPECT_EQ(m_log.objTriggers[0].trigger, 46);
    const vmk::shared_ptr<GroundObject> pFirst = C().FindGroundObject(0, 9, 18, OBJ_COINS);
    ASSERT_NE(pFirst, nullptr);

    // The first coins in list order leave, the others stay.
    m_log.objTriggers.clear();
    ApplyZone(test::PeerZoneObjDel(tile, OBJ_COINS));
    ASSERT_EQ(m_log.objTriggers.size(), 1u);
    EXPECT_EQ(m_log.objTriggers[0].trigger, 40);
    std::vector<int32_t> counts;
    for (const auto& pObject : C().GetGroundObjList(0, 9, 18)) {
        EXPECT_NE(pObject, pFirst);
        counts.push_back(pObject->m_count);
    }
    EXPECT_EQ(counts.size(), 2u);

    // Removal on an empty tile does nothing at all.
    m_log.stackUpdates.clear();
    ApplyZone(test::PeerZoneObjDel({0, 0}, OBJ_COINS));
    EXPECT_TRUE(m_log.stackUpdates.empty());
    EXPECT_EQ(C().FindGroundObject(4, 9, 18, OBJ_COINS), nullptr);
    EXPECT_EQ(C().FindGroundObject(0, 104, 18, OBJ_COINS), nullptr);
}

// The flight as the protocol describes it, worked out in closed form: a
// straight line at constant speed, a parabola in height that leaves the
// start at the slope's angle and meets the end height at the end cycle.
struct Flight {
    double x0, z0, h0, speedX, speedZ, verticalSpeed, acceleration;
    double X(double t) const { return x0 + speedX * t; }
    double Z(double t) const { return z0 + speedZ * t; }
    double H(double t) const { return h0 + verticalSpeed * t + acceleration * t * t / 2.0; }
};

Flight ExpectedFlight(double sourceX, double sourceZ, double startHeight, double targetX, double targetZ,
                      double endHeight, double startDistance, double slope, double cycles)
{
    const double distance = std::hypot(targetX - sourceX, targetZ - sourceZ);
    Flight f{};
    f.x0 = sourceX + (distance > 0 ? startDistance * (targetX - sourceX) / distance : 0.0);
    f.z0 = sourceZ + (distance > 0 ? startDistance * (targetZ - sourceZ) / distance : 0.0);
    f.h0 = startHeight;
    f.speedX = (targetX - f.x0) / cycles;
    f.speedZ = (targetZ - f.z0) / cycles;
    const double angle = slope * 2.0 * 3.14159265358979 / 256.0;
    f.verticalSpeed = -std::hypot(f.speedX, f.speedZ) * std::tan(angle);
    // h(cycles) = endHeight.
    f.acceleration = 2.0 * (endHeight - f.h0 - f.verticalSpeed * cycles) / (cycles * cycles);
    return f;
}

TEST_F(ZoneMessageTest, ProjectilesFlyTheProtocolsPath)
{
    struct Case {
        const char* name;
        bool zoneMessage;
        PeerProjectile projectile;
    };
    PeerProjectile base;
    base.id = EFFECT_SPARK;
    base.targetDx = 5;
    base.targetDz = -3;
    base.startHeight = 10; // 40
    base.endHeight = 9;    // 36
    base.startDelay = 20;
    base.endDelay = 50;
    base.slope = 16;
    base.startDistance = 64;
    base.target = -7;
    PeerProjectile beyond = base;
    beyond.startDistance = 255; // the target is 128 away: it starts beyond it and flies back
    beyond.targetDx = 1;
    beyond.targetDz = 0;
    const Case cases[] = {
        {"zone message", true, base},
        {"absolute tiles", false, base},
        {"start distance past the target", true, beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C().GetEntities().ClearProjectiles();
        SetBase(40, 48);
        const int32_t sourceX = 43;
        const int32_t sourceZ = 52;
        if (c.zoneMessage) {
            ApplyZone(test::PeerZoneProjectile({3, 4}, c.projectile));
        } else {
            Apply(test::PEER_KIND_PROJECTILE_AT, test::PeerProjectileAt(sourceX, sourceZ, c.projectile));
        }
        ASSERT_EQ(C().GetEntities().GetProjectiles().size(), 1u);
        Projectile& projectile = *C().GetEntities().GetProjectiles()[0];
        const int32_t fineSourceX = sourceX * 128 + 64;
        const int32_t fineSourceZ = sourceZ * 128 + 64;
        const int32_t fineTargetX = (sourceX + c.projectile.targetDx) * 128 + 64;
        const int32_t fineTargetZ = (sourceZ + c.projectile.targetDz) * 128 + 64;
        const double startHeight = GroundHeightAt(fineSourceX, fineSourceZ, 0) - 4 * c.projectile.startHeight;
        const double endHeight = GroundHeightAt(fineTargetX, fineTargetZ, 0) - 4 * c.projectile.endHeight;
        EXPECT_EQ(projectile.m_startCycle, CYCLE + c.projectile.startDelay);
        EXPECT_EQ(projectile.m_endCycle, CYCLE + c.projectile.endDelay);
        EXPECT_EQ(projectile.m_target, c.projectile.target);
        EXPECT_EQ(projectile.m_endHeightOffset, 4 * c.projectile.endHeight);
        const double cycles = c.projectile.endDelay - c.projectile.startDelay + 1;
        const Flight f = ExpectedFlight(fineSourceX, fineSourceZ, startHeight, fineTargetX, fineTargetZ, endHeight,
                                        c.projectile.startDistance, c.projectile.slope, cycles);
        EXPECT_NEAR(projectile.m_currentX, f.x0, 1e-9);
        EXPECT_NEAR(projectile.m_currentZ, f.z0, 1e-9);
        // Steps of uneven sizes land where the closed form says.
        const int32_t steps[] = {1, 3, 7, 10, 2, int32_t(cycles) - 23};
        double t = 0;
        for (int32_t step : steps) {
            projectile.Advance(step);
            t += step;
            // The protocol's slope factor is rounded to 8 digits.
            EXPECT_NEAR(projectile.m_currentX, f.X(t), 1e-3);
            EXPECT_NEAR(projectile.m_currentZ, f.Z(t), 1e-3);
            EXPECT_NEAR(projectile.m_currentHeight, f.H(t), 1e-3);
        }
        EXPECT_NEAR(projectile.m_currentX, fineTargetX, 1e-6);
        EXPECT_NEAR(projectile.m_currentZ, fineTargetZ, 1e-6);
        EXPECT_NEAR(projectile.m_currentHeight, endHeight, 1e-6);
    }
}

TEST_F(ZoneMessageTest, ProjectilesThatCannotFlyAreTakenAndCreateNothing)
{
    SetBase(0, 8);
    PeerProjectile none;
    none.id = 65535;
    none.targetDx = 1;
    ApplyZone(test::PeerZoneProjectile({0, 0}, none));
    PeerProjectile offArea;
    offArea.id = EFFECT_SPARK;
    offArea.targetDx = -1; // from tile 0 to -1
    ApplyZone(test::PeerZoneProjectile({0, 0}, offArea));
    Apply(test::PEER_KIND_PROJECTILE_AT, test::PeerProjectileAt(0, 10, offArea));
    EXPECT_TRUE(C().GetEntities().GetProjectiles().empty());
    EXPECT_TRUE(g_zoneWarnings.empty());
}

// A target on the source tile (no direction) and an arrival at or before
// the start (no time to fly) would divide by zero.
TEST_F(ZoneMessageTest, ProjectileOnItsSourceOrArrivingAtOnceStaysFinite)
{
    struct Case {
        const char* name;
        int8_t dx;
        uint16_t startDelay;
        uint16_t endDelay;
    };
    const Case cases[] = {
        {"target on the source", 0, 10, 40},
        {"arrives the cycle before it starts", 3, 10, 9},
        {"arrives long before it starts", 3, 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C().GetEntities().ClearProjectiles();
        SetBase(40, 40);
        PeerProjectile p;
        p.id = EFFECT_SPARK;
        p.targetDx = c.dx;
        p.startDistance = 100;
        p.slope = 20;
        p.startDelay = c.startDelay;
        p.endDelay = c.endDelay;
        ApplyZone(test::PeerZoneProjectile({1, 1}, p));
        ASSERT_EQ(C().GetEntities().GetProjectiles().size(), 1u);
        Projectile& projectile = *C().GetEntities().GetProjectiles()[0];
        if (c.dx == 0) {
            EXPECT_EQ(projectile.m_currentX, 41 * 128 + 64);
            EXPECT_EQ(projectile.m_currentZ, 41 * 128 + 64);
        }
        projectile.Advance(1);
        for (double value : {projectile.m_currentX, projectile.m_currentZ, projectile.m_currentHeight,
                             projectile.m_verticalSpeed, projectile.m_verticalAcceleration}) {
            EXPECT_TRUE(std::isfinite(value));
        }
        // One cycle is what is left: it is at its target after it.
        if (c.endDelay < c.startDelay) {
            EXPECT_NEAR(projectile.m_currentX, (41 + c.dx) * 128 + 64, 1e-6);
        }
    }
}

TEST_F(ZoneMessageTest, LentLocationNeedsAPlayerAndTheBuildArea)
{
    SetBase(16, 24);
    PeerLentLoc lent;
    lent.id = LOC_TABLE;
    lent.shape = 10;
    lent.rotation = 1; // odd: 2 x 3 tiles
    lent.startDelay = 5;
    lent.endDelay = 30;
    lent.firstDx = 2;
    lent.secondDx = -1;
    lent.firstDz = -3;
    lent.secondDz = 1;

    // An empty slot, an index beyond the table, a tile past the area.
    lent.player = 77;
    ApplyZone(test::PeerZonePlayerLoc({4, 4}, lent));
    lent.player = 2048;
    ApplyZone(test::PeerZonePlayerLoc({4, 4}, lent));
    lent.player = LOCAL_INDEX;
    SetBase(100, 24);
    ApplyZone(test::PeerZonePlayerLoc({4, 4}, lent));
    EXPECT_TRUE(C().GetBuildArea().GetLocChanges().empty());
    EXPECT_TRUE(m_log.modelRequests.empty());
    EXPECT_TRUE(g_zoneWarnings.empty());

    // The local player at (20, 28).
    SetBase(16, 24);
    ApplyZone(test::PeerZonePlayerLoc({4, 4}, lent));
    const int32_t x0 = 20 + 2 / 2, x1 = 20 + 3 / 2, z0 = 28 + 3 / 2, z1 = 28 + 4 / 2;
    const int32_t height = (TileHeightAt(0, x0, z0) + TileHeightAt(0, x1, z0) + 2 * TileHeightAt(0, x0, z1)) >> 2;
    ASSERT_EQ(m_log.modelRequests.size(), 1u);
    EXPECT_EQ(m_log.modelRequests[0],
              (ZoneLog::ModelRequest{LOC_TABLE, 10, 1, 0, 20 * 128 + 2 * 64, height, 28 * 128 + 3 * 64}));
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 1u);
    const Client::LocChange& change = C().GetBuildArea().GetLocChanges()[0];
    EXPECT_EQ(std::tie(change.m_x, change.m_z, change.m_layer, change.m_newId, change.m_startDelay, change.m_duration),
              std::make_tuple(20, 28, 2, -1, 6, 31));
    const Player& player = *C().GetLocalPlayer();
    EXPECT_NE(player.m_lentLocModel, nullptr);
    EXPECT_EQ(player.m_lentLocStartCycle, CYCLE + 5);
    EXPECT_EQ(player.m_lentLocEndCycle, CYCLE + 30);
    EXPECT_EQ(std::tie(player.m_lentLocX, player.m_lentLocHeight, player.m_lentLocZ),
              std::make_tuple(20 * 128 + 128, height, 28 * 128 + 192));
    EXPECT_EQ(std::tie(player.m_lentLocMinX, player.m_lentLocMaxX, player.m_lentLocMinZ, player.m_lentLocMaxZ),
              std::make_tuple(19, 22, 25, 29));

    // Without a model nothing is lent.
    m_log.locModels = false;
    C().GetBuildArea().GetLocChanges().clear();
    ApplyZone(test::PeerZonePlayerLoc({5, 5}, lent));
    EXPECT_TRUE(C().GetBuildArea().GetLocChanges().empty());
}

TEST_F(ZoneMessageTest, AreaSoundNeedsTheListenerInRangeLoopsAndAmbientVolume)
{
    C().GetLocalPlayer()->m_routeX[0] = 30;
    C().GetLocalPlayer()->m_routeZ[0] = 30;
    SetBase(32, 24); // tile (32 + dx, 24 + dz)
    struct Case {
        const char* name;
        PeerZoneTile tile;
        uint8_t range;
        uint8_t loops;
        int32_t ambient;
        bool queued;
    };
    const Case cases[] = {
        {"within range + 1", {3, 6}, 4, 1, 50, true},    // 35 - 30 = 5
        {"one tile further", {4, 6}, 4, 1, 50, false},   // 36 - 30 = 6
        {"too far on z", {0, 0}, 4, 1, 50, false},       // 30 - 24 = 6
        {"no loops", {0, 6}, 4, 0, 50, false},
        {"ambient volume 0", {0, 6}, 4, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C().GetSound().GetSoundEffects().Clear();
        m_log.ambientVolume = c.ambient;
        ApplyZone(test::PeerZoneAreaSound(c.tile, 321, c.range, c.loops, 9));
        const std::vector<Sound> sounds = Sounds();
        ASSERT_EQ(sounds.size(), c.queued ? 1u : 0u);
        if (c.queued) {
            const uint32_t x = 32 + c.tile.dx;
            const uint32_t z = 24 + c.tile.dz;
            EXPECT_EQ(sounds[0], (Sound{321, c.loops, 9, (x << 16) + (z << 8) + c.range}));
        }
    }
    // A full queue drops the sound.
    m_log.ambientVolume = 50;
    for (int32_t i = C().GetSound().GetSoundEffects().m_count; i < SoundEffectQueue::CAPACITY; ++i) {
        C().GetSound().GetSoundEffects().Append(1, 1, 0, 0);
    }
    ApplyZone(test::PeerZoneAreaSound({3, 6}, 321, 4, 1, 9));
    EXPECT_EQ(C().GetSound().GetSoundEffects().m_count, SoundEffectQueue::CAPACITY);
    EXPECT_EQ(Sounds().back().id, 1);
}

TEST_F(ZoneMessageTest, LocationAnimationsReplaceThePartsOfTheShape)
{
    struct Case {
        uint8_t shape;
        uint8_t rotation;
        std::vector<std::tuple<int32_t, int32_t, int32_t>> parts; // part, shape, rotation
    };
    const Case cases[] = {
        {2, 1, {{0, 2, 5}, {1, 2, 2}}},
        {0, 3, {{0, 0, 3}}},
        {5, 2, {{0, 4, 2}}},
        {6, 1, {{0, 4, 5}}},
        {7, 3, {{0, 4, 5}}},
        {8, 2, {{0, 4, 6}, {1, 4, 4}}},
        {11, 2, {{0, 10, 2}}},
        {12, 0, {{0, 12, 0}}},
        {22, 1, {{0, 22, 1}}},
    };
    SetBase(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        const int32_t layer = tidemark::LocShape::GetLayer(c.shape);
        m_log.locs.clear();
        m_log.animated.clear();
        m_log.locs[{0, 10, 11, layer}] = LocSlot{640, 0, c.shape};
        ApplyZone(test::PeerZoneLocAnim({2, 3}, 17, c.shape, c.rotation));
        std::vector<std::tuple<int32_t, int32_t, int32_t>> parts;
        for (const ZoneLog::Animated& a : m_log.animated) {
            EXPECT_EQ(std::tie(a.x, a.z, a.layer, a.locId, a.seqId), std::make_tuple(10, 11, layer, 640, 17));
            parts.emplace_back(a.part, a.shape, a.rotation);
        }
        EXPECT_EQ(parts, c.parts);
    }
    // An empty layer has nothing to animate; a shape past 22 is bad data.
    m_log.locs.clear();
    m_log.animated.clear();
    ApplyZone(test::PeerZoneLocAnim({2, 3}, 17, 10, 0));
    ApplyZone(test::PeerZoneLocAnim({2, 3}, 17, 40, 0));
    EXPECT_TRUE(m_log.animated.empty());
    ASSERT_EQ(g_zoneWarnings.size(), 1u);
    EXPECT_NE(g_zoneWarnings[0].find("kind 31"), std::string::npos) << g_zoneWarnings[0];
}

TEST_F(ZoneMessageTest, ZoneClearEmptiesTheTilesAndEndsTheirChanges)
{
    SetBase(96, 96);
    ApplyZone(test::PeerZoneObjAdd({7, 7}, OBJ_BONES, 1)); // (103, 103)
    SetBase(0, 0);
    ApplyZone(test::PeerZoneObjAdd({0, 0}, OBJ_BONES, 1));
    ApplyZone(test::PeerZoneLocAdd({1, 1}, 5, 10, 0));
    SetBase(8, 0);
    ApplyZone(test::PeerZoneLocAdd({0, 0}, 5, 10, 0));
    m_log.stackUpdates.clear();

    // A base above 96 clears what lies inside the area.
    Apply(test::PEER_KIND_ZONE_CLEAR, test::PeerZoneClear(100, 99));
    EXPECT_EQ(std::make_tuple(C().GetZoneX(), C().GetZoneZ()), std::make_tuple(100, 99));
    EXPECT_TRUE(C().GetGroundObjList(0, 103, 103).empty());
    EXPECT_EQ(m_log.stackUpdates, std::vector<Tile>{Tile(0, 103, 103)});

    Apply(test::PEER_KIND_ZONE_CLEAR, test::PeerZoneClear(0, 0));
    EXPECT_TRUE(C().GetGroundObjList(0, 0, 0).empty());
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 2u);
    EXPECT_EQ(C().GetBuildArea().GetLocChanges()[0].m_duration, 0);
    EXPECT_EQ(C().GetBuildArea().GetLocChanges()[1].m_duration, -1); // (8, 0): the next zone
}

// One batch with each of the ten messages, then batches that stop at their
// first bad entry, keeping what came before it.
TEST_F(ZoneMessageTest, BatchCarriesEveryZoneMessage)
{
    C().GetLocalPlayer()->m_routeX[0] = 60;
    C().GetLocalPlayer()->m_routeZ[0] = 60;
    m_log.locs[{0, 57, 58, 2}] = LocSlot{640, 0, 10};
    PeerProjectile projectile;
    projectile.id = EFFECT_SPARK;
    projectile.targetDx = 2;
    projectile.endDelay = 10;
    PeerLentLoc lent;
    lent.id = LOC_TABLE;
    lent.player = LOCAL_INDEX;
    lent.endDelay = 8;
    const std::vector<PeerZoneMessage> all = {
        test::PeerZoneAreaSound({1, 1}, 11, 5, 1, 0),
        test::PeerZoneObjAdd({2, 2}, OBJ_COINS, 10),
        test::PeerZoneObjCount({2, 2}, OBJ_COINS, 10, 20),
        test::PeerZoneSpotAnim({3, 3}, EFFECT_SPARK, 0, 0),
        test::PeerZoneLocAnim({1, 2}, 17, 10, 0),
        test::PeerZoneObjAdd({4, 4}, OBJ_BONES, 1),
        test::PeerZoneObjDel({4, 4}, OBJ_BONES),
        test::PeerZoneLocAdd({5, 5}, 5, 10, 0),
        test::PeerZoneProjectile({6, 6}, projectile),
        test::PeerZonePlayerLoc({7, 7}, lent),
        test::PeerZoneLocDel({0, 7}, 22, 0),
    };
    Apply(test::PEER_KIND_ZONE_BATCH, test::PeerZoneBatch(56, 56, all));
    EXPECT_TRUE(g_zoneWarnings.empty());
    EXPECT_EQ(std::make_tuple(C().GetZoneX(), C().GetZoneZ()), std::make_tuple(56, 56));
    EXPECT_EQ(Sounds().size(), 1u);
    ASSERT_NE(C().FindGroundObject(0, 58, 58, OBJ_COINS), nullptr);
    EXPECT_EQ(C().FindGroundObject(0, 58, 58, OBJ_COINS)->m_count, 20);
    EXPECT_TRUE(C().GetGroundObjList(0, 60, 60).empty());
    EXPECT_EQ(C().GetEntities().GetSpotAnims().size(), 1u);
    EXPECT_EQ(m_log.animated.size(), 1u);
    EXPECT_EQ(C().GetEntities().GetProjectiles().size(), 1u);
    ASSERT_EQ(C().GetBuildArea().GetLocChanges().size(), 3u); // added, lent, removed
    EXPECT_EQ(C().GetBuildArea().GetLocChanges()[1].m_duration, 9);
    EXPECT_EQ(C().GetBuildArea().GetLocChanges()[2].m_layer, 3);

    // Only its base: the base changes and nothing else.
    Apply(test::PEER_KIND_ZONE_BATCH, test::PeerZoneBatch(8, 16, {}));
    EXPECT_EQ(std::make_tuple(C().GetZoneX(), C().GetZoneZ()), std::make_tuple(8, 16));
    EXPECT_TRUE(g_zoneWarnings.empty());

    // A number past 9 (its length unknown) and a cut entry stop the batch
    // after the entries before them.
    C().GetEntities().ClearSpotAnims();
    test::PeerZoneBytes unknown =
        test::PeerZoneBatch(8, 16, {test::PeerZoneSpotAnim({0, 0}, EFFECT_SPARK, 0, 0), {10, {1, 2, 3}},
                                    test::PeerZoneSpotAnim({1, 0}, EFFECT_SPARK, 0, 0)});
    Apply(test::PEER_KIND_ZONE_BATCH, unknown);
    EXPECT_EQ(C().GetEntities().GetSpotAnims().size(), 1u);
    test::PeerZoneBytes cut = test::PeerZoneBatch(
        8, 16, {test::PeerZoneSpotAnim({0, 0}, EFFECT_SPARK, 0, 0), test::PeerZoneSpotAnim({1, 0}, EFFECT_SPARK, 0, 0)});
    cut.pop_back();
    Apply(test::PEER_KIND_ZONE_BATCH, cut);
    EXPECT_EQ(C().GetEntities().GetSpotAnims().size(), 2u);
    ASSERT_EQ(g_zoneWarnings.size(), 2u);
    EXPECT_NE(g_zoneWarnings[0].find("kind 81"), std::string::npos) << g_zoneWarnings[0];
    EXPECT_NE(g_zoneWarnings[1].find("zone message 2: cut short"), std::string::npos) << g_zoneWarnings[1];
}

// What the zone and world messages can change, to compare before and
// after a message that must change nothing.
struct Snapshot {
    size_t locChanges, spotAnims, projectiles, animated, objTriggers, stackUpdates, sounds, playerTriggers,
        modelRequests;
    int32_t zoneX, zoneZ, markerKind, mapFlagX, npcSeq, npcSpotAnim, playerSpotAnim;
    bool operator==(const Snapshot&) const = default;
};

TEST_F(ZoneMessageTest, CutPayloadsChangeNothing)
{
    C().GetEntities().SetNpc(12, vmk::make_shared<NPC>(12));
    C().GetLocalPlayer()->m_routeX[0] = 10;
    C().GetLocalPlayer()->m_routeZ[0] = 10;
    m_log.locs[{0, 9, 9, 2}] = LocSlot{640, 0, 10};
    SetBase(8, 8);
    ApplyZone(test::PeerZoneObjAdd({1, 1}, OBJ_COINS, 10));
    PeerProjectile projectile;
    projectile.id = EFFECT_SPARK;
    projectile.targetDx = 1;
    PeerLentLoc lent;
    lent.id = LOC_TABLE;
    lent.player = LOCAL_INDEX;
    const std::vector<std::pair<int, test::PeerZoneBytes>> messages = {
        {14, test::PeerZoneAreaSound({1, 1}, 11, 5, 1, 0).payload},
        {2, test::PeerZoneObjCount({1, 1}, OBJ_COINS, 10, 20).payload},
        {8, test::PeerZoneSpotAnim({1, 1}, EFFECT_SPARK, 0, 0).payload},
        {32, test::PeerZoneObjAdd({1, 1}, OBJ_BONES, 1).payload},
        {31, test::PeerZoneLocAnim({1, 1}, 17, 10, 0).payload},
        {30, test::PeerZoneObjDel({1, 1}, OBJ_COINS).payload},
        {40, test::PeerZoneLocAdd({1, 1}, 5, 10, 0).payload},
        {41, test::PeerZoneProjectile({1, 1}, projectile).payload},
        {1, test::PeerZonePlayerLoc({1, 1}, lent).payload},
        {19, test::PeerZoneLocDel({1, 1}, 10, 0).payload},
        {45, test::PeerSetZoneBase(16, 16)},
        {11, test::PeerZoneClear(8, 8)},
        {81, test::PeerZoneBatch(16, 16, {})},
        {99, test::PeerNpcAnim(12, 808, 0)},
        {100, test::PeerSpotAnimAt(9, 9, EFFECT_SPARK, 0, 0)},
        {101, test::PeerNpcSpotAnim(12, EFFECT_SPARK, 0, 0)},
        {102, test::PeerPlayerSpotAnim(LOCAL_INDEX, EFFECT_SPARK, 0, 0)},
        {103, test::PeerProjectileAt(9, 9, projectile)},
        {98, test::PeerLocAnimAt(9, 9, 17, 10, 0)},
        {53, test::PeerTargetMarkerTile(3, 9, 9, 0)},
        {56, test::PeerSetMapFlag(9, 9)},
    };
    const auto snapshot = [this] {
        Client& c = C();
        const ClientEntities& entities = c.GetEntities();
        const LocChangeList& changes = c.GetBuildArea().GetLocChanges();
        const SoundEffectQueue& sounds = c.GetSound().GetSoundEffects();
        return Snapshot{changes.size(),           entities.GetSpotAnims().size(), entities.GetProjectiles().size(),
                        m_log.animated.size(),    m_log.objTriggers.size(),   m_log.stackUpdates.size(),
                        size_t(sounds.m_count),   m_log.playerTriggers.size(), m_log.modelRequests.size(),
                        c.GetZoneX(),             c.GetZoneZ(),               entities.GetTargetMarker().m_kind,
                        entities.GetMapFlagX(),   c.GetNpc(12)->m_seq,        c.GetNpc(12)->m_spotAnim,
                        c.GetLocalPlayer()->m_spotAnim};
    };
    for (const auto& [kind, bytes] : messages) {
        for (size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << length << " of " << bytes.size() << " bytes");
            g_zoneWarnings.clear();
            const Snapshot before = snapshot();
            Apply(kind, test::PeerZoneBytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
            EXPECT_EQ(snapshot(), before);
            ASSERT_EQ(g_zoneWarnings.size(), 1u);
            EXPECT_NE(g_zoneWarnings[0].find("cut short"), std::string::npos) << g_zoneWarnings[0];
        }
        // Whole, each one does what it says (or, at these values, nothing
        // worth comparing) without a warning.
        g_zoneWarnings.clear();
        Apply(kind, bytes);
        EXPECT_TRUE(g_zoneWarnings.empty()) << "kind " << kind << ": " << g_zoneWarnings[0];
        SetBase(8, 8);
    }
}

// Objects of unit values 0, 1, 3 and 7, so that many counts tie.
class GroundPileTest : public ZoneFixture {
protected:
    static constexpr int32_t PILE_OBJECTS[4] = {601, 602, 603, 604};
    static constexpr int32_t PILE_COSTS[4] = {0, 1, 3, 7};

    void SetUp() override
    {
        ZoneFixture::SetUp();
        for (int32_t i = 0; i < 4; ++i) {
            testcontent::ObjFields obj;
            obj.cost = PILE_COSTS[i];
            obj.groundScriptArg = static_cast<uint16_t>(i + 1);
            m_records.Obj(PILE_OBJECTS[i], obj);
        }
        Start();
        SetBase(24, 32);
    }

    // A tile's pile as (id, count), bottom first.
    std::vector<std::pair<int32_t, int32_t>> Pile(int32_t x, int32_t z)
    {
        std::vector<std::pair<int32_t, int32_t>> pile;
        for (const auto& pObject : C().GetGroundObjList(0, x, z)) {
            pile.emplace_back(pObject->m_id, pObject->m_count);
        }
        return pile;
    }
};

// The pile is kept in order as it changes rather than sorted again: after
// every add, count change and removal it must be what appending (or
// changing in place) and a stable sort by value would give, the object that
// came first leaving a full pile.
TEST_F(GroundPileTest, PileStaysInTheOrderASortAfterEachChangeGives)
{
    struct Entry {
        int32_t id, count, value;
        uint64_t arrival;
    };
    std::vector<Entry> model;
    uint64_t arrivals = 0;
    const auto valueOf = [](int32_t id, int32_t count) {
        for (int32_t i = 0; i < 4; ++i) {
            if (PILE_OBJECTS[i] == id) {
                return count * PILE_COSTS[i];
            }
        }
        return count;
    };
    const auto sortModel = [&model] {
        std::stable_sort(model.begin(), model.end(), [](const Entry& a, const Entry& b) { return a.value < b.value; });
    };
    uint32_t random = 12345;
    const auto next = [&random](uint32_t bound) {
        random = random * 1103515245u + 12345u;
        return (random >> 16) % bound;
    };
    for (int step = 0; step < 1500; ++step) {
        const uint32_t op = next(10);
        const int32_t id = PILE_OBJECTS[next(4)];
        if (op < 6) {
            const int32_t count = int32_t(next(12));
            ApplyZone(test::PeerZoneObjAdd({2, 3}, uint16_t(id), uint16_t(count)));
            model.push_back({id, count, valueOf(id, count), ++arrivals});
            sortModel();
            if (model.size() > Client::GROUND_OBJ_PILE_CAP) {
                model.erase(std::min_element(model.begin(), model.end(), [](const Entry& a, const Entry& b) {
                    return a.arrival < b.arrival;
                }));
            }
        } else if (op < 9 && !model.empty()) {
            // Mostly a count that is there.
            const Entry& some = model[next(uint32_t(model.size()))];
            const int32_t oldCount = next(4) == 0 ? int32_t(next(12)) : some.count;
            const int32_t newCount = int32_t(next(12));
            ApplyZone(test::PeerZoneObjCount({2, 3}, uint16_t(some.id), uint16_t(oldCount), uint16_t(newCount)));
            for (Entry& entry : model) {
                if (entry.id == some.id && entry.count == oldCount) {
                    entry.count = newCount;
                    entry.value = valueOf(entry.id, newCount);
                    break;
                }
            }
            sortModel();
        } else {
            ApplyZone(test::PeerZoneObjDel({2, 3}, uint16_t(id)));
            const auto first = std::find_if(model.begin(), model.end(), [id](const Entry& e) { return e.id == id; });
            if (first != model.end()) {
                model.erase(first);
            }
        }
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (const Entry& entry : model) {
            expected.emplace_back(entry.id, entry.count);
        }
        ASSERT_EQ(Pile(26, 35), expected) << "step " << step;
    }
    EXPECT_TRUE(g_zoneWarnings.empty());
}

TEST_F(GroundPileTest, AFullPilePushesOutTheObjectThatCameFirst)
{
    // The first object is the most valuable: the top of the stack.
    ApplyZone(test::PeerZoneObjAdd({1, 1}, uint16_t(PILE_OBJECTS[3]), 500));
    for (size_t i = 1; i < Client::GROUND_OBJ_PILE_CAP; ++i) {
        ApplyZone(test::PeerZoneObjAdd({1, 1}, uint16_t(PILE_OBJECTS[1]), uint16_t(i)));
    }
    ASSERT_EQ(Pile(25, 33).size(), Client::GROUND_OBJ_PILE_CAP);
    EXPECT_EQ(Pile(25, 33).back(), std::make_pair(PILE_OBJECTS[3], 500));
    m_log.objTriggers.clear();

    ApplyZone(test::PeerZoneObjAdd({1, 1}, uint16_t(PILE_OBJECTS[2]), 2));
    const std::vector<std::pair<int32_t, int32_t>> pile = Pile(25, 33);
    ASSERT_EQ(pile.size(), Client::GROUND_OBJ_PILE_CAP);
    // Count 127 of unit value 1 is on top now; the new one (value 6) sits
    // among the others.
    EXPECT_EQ(pile.back(), std::make_pair(PILE_OBJECTS[1], 127));
    EXPECT_NE(std::find(pile.begin(), pile.end(), std::make_pair(PILE_OBJECTS[2], 2)), pile.end());
    const int32_t x = BASE_X + 25;
    const int32_t z = BASE_Z + 33;
    const int32_t budget = EntityService::TRIGGER_BUDGET;
    EXPECT_EQ(m_log.objTriggers, (std::vector<ZoneLog::ObjTrigger>{{40, 0, x, z, PILE_OBJECTS[3], 4, budget},
                                                                    {39, 0, x, z, PILE_OBJECTS[2], 3, budget}}));
}

// A full pile whose counts were changed from outside is put in order
// before the new object goes in; the object that came first still leaves,
// wherever the order put it.
TEST_F(GroundPileTest, AFullPileChangedFromOutsidePushesOutTheObjectThatCameFirst)
{
    for (size_t count = 1; count <= Client::GROUND_OBJ_PILE_CAP; ++count) {
        ApplyZone(test::PeerZoneObjAdd({1, 1}, uint16_t(PILE_OBJECTS[1]), uint16_t(count)));
    }
    // The first object, at the bottom, is now worth the most.
    C().GetGroundObjList(0, 25, 33).front()->m_count = 200;

    ApplyZone(test::PeerZoneObjAdd({1, 1}, uint16_t(PILE_OBJECTS[1]), 50));
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t count = 2; count <= int32_t(Client::GROUND_OBJ_PILE_CAP); ++count) {
        expected.emplace_back(PILE_OBJECTS[1], count);
        if (count == 50) {
            expected.emplace_back(PILE_OBJECTS[1], 50);
        }
    }
    EXPECT_EQ(Pile(25, 33), expected);
}

} // namespace
} // namespace zun::zonetest
