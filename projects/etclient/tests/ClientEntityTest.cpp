#include "projects/etclient/entities/ClientEntity.h"

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/tests/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using zun::ClientEntity;
using zun::NPC;
using zun::Player;
using zun::entitytest::EntityLog;
using zun::entitytest::EntityRecords;
using zun::entitytest::RecordingEntities;
using zun::testcontent::HeadbarFields;
using zun::testcontent::HitmarkFields;
using zun::testcontent::NpcFields;
using zun::testcontent::SeqFields;

// Hit mark types by replace mode; type 9 keeps the defaults (mode -1).
constexpr int32_t HIT_REPLACE_SMALLEST = 1;
constexpr int32_t HIT_REPLACE_OLDEST = 2;
constexpr int32_t HIT_REPLACE_SLOT0 = 3;
constexpr int32_t HIT_DEFAULT = 9;
// Sequences: 20 stops on movement, 21 does not.
constexpr int32_t SEQ_STOPS = 20;
constexpr int32_t SEQ_KEEPS = 21;
// An NPC of size 3 that players turn into.
constexpr int32_t NPC_LARGE = 40;

class EntityTest : public testing::Test {
protected:
    void SetUp() override
    {
        HitmarkFields smallest;
        smallest.value12 = 1;
        smallest.duration = 50;
        HitmarkFields oldest;
        oldest.value12 = 0;
        oldest.duration = 50;
        HitmarkFields slot0;
        slot0.value12 = 7;
        slot0.duration = 50;
        SeqFields stops;
        stops.standingMode = 1;
        SeqFields keeps;
        keeps.standingMode = 0;
        NpcFields large;
        large.size = 3;
        m_records.Hitmark(HIT_REPLACE_SMALLEST, smallest)
            .Hitmark(HIT_REPLACE_OLDEST, oldest)
            .Hitmark(HIT_REPLACE_SLOT0, slot0)
            .Seq(SEQ_STOPS, stops)
            .Seq(SEQ_KEEPS, keeps)
            .Npc(NPC_LARGE, large);
        // Head bars 1-4 sort by id and yield to a higher priority; 5 has
        // the lowest priority, 6 the highest.
        for (int32_t id = 1; id <= 6; ++id) {
            HeadbarFields bar;
            bar.sortOrder = static_cast<uint8_t>(id);
            bar.replacePriority = static_cast<uint8_t>(id == 5 ? 200 : id == 6 ? 1 : 10 + id);
            m_records.Headbar(id, bar);
        }
        m_records.Serve();
    }
    void TearDown() override { EntityRecords::Drop(); }

    static NPC StandingAt(int32_t x, int32_t z)
    {
        NPC npc;
        npc.PlaceAt(x, z, true);
        return npc;
    }

    EntityRecords m_records;
    EntityLog m_log;
    RecordingEntities m_entities{m_log};
};

TEST_F(EntityTest, TenthStepKeepsNineAndDropsTheOldest)
{
    NPC npc = StandingAt(50, 50);
    for (int32_t i = 0; i < 10; ++i) {
        npc.Step(4, 1); // east
    }
    EXPECT_EQ(npc.m_routeLength, 9);
    EXPECT_EQ(npc.m_routeX[0], 60);
    // Entry 9 is the first step's tile; the start tile dropped out.
    EXPECT_EQ(npc.m_routeX[9], 51);
    EXPECT_EQ(npc.m_routeZ[9], 50);
}

TEST_F(EntityTest, StepsFollowTheDirectionCodes)
{
    const std::vector<std::pair<int32_t, int32_t>> moves = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0},
                                                            {1, 0},  {-1, -1}, {0, -1}, {1, -1}};
    for (int32_t direction = 0; direction < 8; ++direction) {
        NPC npc = StandingAt(20, 20);
        npc.Step(direction, 2);
        EXPECT_EQ(npc.m_routeX[0] - 20, moves[size_t(direction)].first) << direction;
        EXPECT_EQ(npc.m_routeZ[0] - 20, moves[size_t(direction)].second) << direction;
        EXPECT_EQ(npc.m_routeSpeed[0], 2);
    }
}

struct PlaceCase {
    int32_t dx;
    int32_t dz;
    bool teleport;
    bool walks;
};

class PlaceAtTest : public EntityTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceAtTest, WalksWithinEightTilesAndJumpsBeyond)
{
    const PlaceCase& c = GetParam();
    NPC npc = StandingAt(40, 40);
    npc.m_size = 2;
    npc.m_routeLength = 3;
    npc.PlaceAt(40 + c.dx, 40 + c.dz, c.teleport);
    EXPECT_EQ(npc.m_routeX[0], 40 + c.dx);
    EXPECT_EQ(npc.m_routeZ[0], 40 + c.dz);
    if (c.walks) {
        EXPECT_EQ(npc.m_routeLength, 4);
        EXPECT_EQ(npc.m_routeSpeed[0], 1);
    } else {
        EXPECT_EQ(npc.m_routeLength, 0);
        EXPECT_EQ(npc.m_fineX, (40 + c.dx) * 128 + 2 * 64);
        EXPECT_EQ(npc.m_fineZ, (40 + c.dz) * 128 + 2 * 64);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, PlaceAtTest,
                         testing::Values(PlaceCase{8, 0, false, true}, PlaceCase{9, 0, false, false},
                                         PlaceCase{0, -8, false, true}, PlaceCase{0, -9, false, false},
                                         PlaceCase{1, 1, true, false}));

TEST_F(EntityTest, MovementStopsOnlyASequenceThatMovementInterrupts)
{
    NPC npc = StandingAt(10, 10);
    npc.m_seq = SEQ_STOPS;
    npc.Step(1, 1);
    EXPECT_EQ(npc.m_seq, -1);
    npc.m_seq = SEQ_KEEPS;
    npc.PlaceAt(12, 12, false);
    EXPECT_EQ(npc.m_seq, SEQ_KEEPS);
}

// Four slots busy until cycle 100 with values 5, 3, 3, 8 and end cycles
// 100, 90, 90, 120.
NPC WithBusySlots()
{
    NPC npc;
    const int32_t values[4] = {5, 3, 3, 8};
    const int32_t ends[4] = {100, 90, 90, 120};
    for (int32_t i = 0; i < 4; ++i) {
        npc.m_hitmarkType[i] = 100 + i;
        npc.m_hitmarkValue[i] = values[i];
        npc.m_hitmarkEndCycle[i] = ends[i];
    }
    return npc;
}

struct HitCase {
    const char* name;
    int32_t type;
    int32_t value;
    int32_t slot; // -1: dropped
};

class BusyHitmarkTest : public EntityTest, public testing::WithParamInterface<HitCase> {};

TEST_P(BusyHitmarkTest, ReplaceModeChoosesTheSlot)
{
    const HitCase& c = GetParam();
    NPC npc = WithBusySlots();
    const NPC before = npc;
    const bool added = npc.AddHitmark(c.type, c.value, 7, 8, 80, 2);
    EXPECT_EQ(added, c.slot >= 0);
    for (int32_t i = 0; i < 4; ++i) {
        if (i == c.slot) {
            EXPECT_EQ(npc.m_hitmarkType[i], c.type);
            EXPECT_EQ(npc.m_hitmarkValue[i], c.value);
            EXPECT_EQ(npc.m_hitmarkType2[i], 7);
            EXPECT_EQ(npc.m_hitmarkValue2[i], 8);
            EXPECT_EQ(npc.m_hitmarkEndCycle[i], 80 + 2 + 50);
        } else {
            EXPECT_EQ(npc.m_hitmarkType[i], before.m_hitmarkType[i]) << i;
            EXPECT_EQ(npc.m_hitmarkEndCycle[i], before.m_hitmarkEndCycle[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BusyHitmarkTest,
                         testing::Values(HitCase{"NoType", -1, 50, -1}, HitCase{"ModeMinusOne", HIT_DEFAULT, 50, -1},
                                         // Smallest value 3 at slot 1 (the lower of two).
                                         HitCase{"SmallestBeaten", HIT_REPLACE_SMALLEST, 4, 1},
                                         HitCase{"SmallestNotBeaten", HIT_REPLACE_SMALLEST, 3, -1},
                                         // Earliest end 90 at slot 1.
                                         HitCase{"Oldest", HIT_REPLACE_OLDEST, 1, 1},
                                         HitCase{"OtherMode", HIT_REPLACE_SLOT0, 1, 0}),
                         [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(EntityTest, FreeSlotsAreTriedRoundFromTheNextSlot)
{
    NPC npc;
    // All free: starts at slot 0 whatever the next slot was.
    npc.m_hitmarkNext = 2;
    ASSERT_TRUE(npc.AddHitmark(-1, 4, -1, -1, 10, 3));
    EXPECT_EQ(npc.m_hitmarkValue[0], 4);
    // No type: no duration.
    EXPECT_EQ(npc.m_hitmarkEndCycle[0], 13);
    EXPECT_EQ(npc.m_hitmarkNext, 1);
    ASSERT_TRUE(npc.AddHitmark(HIT_DEFAULT, 6, -1, -1, 10, 0));
    EXPECT_EQ(npc.m_hitmarkValue[1], 6);
    // Slot 0 ends at 13; at cycle 11 slots 2 and 3 are tried first.
    npc.m_hitmarkEndCycle[2] = 50;
    ASSERT_TRUE(npc.AddHitmark(HIT_DEFAULT, 9, -1, -1, 11, 0));
    EXPECT_EQ(npc.m_hitmarkValue[3], 9);
    EXPECT_EQ(npc.m_hitmarkNext, 0);
}

std::vector<int32_t> UpdateCycles(const zun::HeadBar& bar)
{
    std::vector<int32_t> cycles;
    for (const zun::HeadBarUpdate& update : bar.GetUpdates()) {
        cycles.push_back(update.m_startCycle);
    }
    return cycles;
}

std::vector<int32_t> BarIds(const ClientEntity& entity)
{
    std::vector<int32_t> ids;
    for (const auto& pBar : entity.m_headBars) {
        ids.push_back(pBar->GetType()->id);
    }
    return ids;
}

TEST_F(EntityTest, HeadBarKeepsTheFourLatestUpdatesInCycleOrder)
{
    NPC npc;
    for (const int32_t cycle : {10, 20, 30, 40, 25}) {
        npc.AddHeadBar(1, cycle, 5, 0, cycle, 0);
    }
    ASSERT_EQ(npc.m_headBars.size(), 1u);
    EXPECT_EQ(UpdateCycles(*npc.m_headBars.front()), (std::vector<int32_t>{20, 25, 30, 40}));
    // An earlier update does not fit in front of four; the same cycle
    // overwrites; the delay counts.
    npc.AddHeadBar(1, 5, 5, 0, 1, 1);
    npc.AddHeadBar(1, 20, 9, 5, 77, 66);
    const auto& updates = npc.m_headBars.front()->GetUpdates();
    EXPECT_EQ(UpdateCycles(*npc.m_headBars.front()), (std::vector<int32_t>{20, 25, 30, 40}));
    EXPECT_EQ(updates[1].m_startFill, 77);
    EXPECT_EQ(updates[1].m_endFill, 66);
    EXPECT_EQ(updates[1].m_duration, 9);
}

TEST_F(EntityTest, FifthHeadBarReplacesTheGreatestPriorityValueAboveItsOwn)
{
    NPC npc;
    for (const int32_t id : {4, 2, 3, 1}) {
        npc.AddHeadBar(id, 0, 10, 0, 50, 50);
    }
    // A new bar goes in before the last bar whose sort order is not above
    // its own, else in front.
    EXPECT_EQ(BarIds(npc), (std::vector<int32_t>{1, 3, 2, 4}));
    // Bar 5's value (200) is above every present one: dropped.
    EXPECT_FALSE(npc.AddHeadBar(5, 0, 10, 0, 1, 1));
    EXPECT_EQ(BarIds(npc), (std::vector<int32_t>{1, 3, 2, 4}));
    // Bar 6's value (1) is below all: bar 4, the greatest (14), goes.
    EXPECT_TRUE(npc.AddHeadBar(6, 0, 10, 0, 1, 1));
    EXPECT_EQ(BarIds(npc), (std::vector<int32_t>{1, 3, 2, 6}));
    // An update of a present type never replaces a bar.
    EXPECT_TRUE(npc.AddHeadBar(3, 4, 10, 0, 1, 1));
    EXPECT_EQ(BarIds(npc), (std::vector<int32_t>{1, 3, 2, 6}));
    npc.RemoveHeadBar(3);
    EXPECT_EQ(BarIds(npc), (std::vector<int32_t>{1, 2, 6}));
}

struct MoveCase {
    const char* name;
    int32_t fromX, fromZ, toX, toZ;
    bool teleports;
};

class MoveToTest : public EntityTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveToTest, LeavingTheBuildAreaTeleports)
{
    const MoveCase& c = GetParam();
    Player player;
    player.Teleport(c.fromX, c.fromZ);
    player.m_routeLength = 2;
    player.m_faceCoordAngle = 300;
    player.MoveTo(c.toX, c.toZ, 1, m_entities);
    EXPECT_EQ(player.m_faceCoordAngle, -1);
    EXPECT_EQ(player.m_routeX[0], c.toX);
    EXPECT_EQ(player.m_routeZ[0], c.toZ);
    EXPECT_EQ(player.m_routeLength, c.teleports ? 0 : 3);
    if (c.teleports) {
        EXPECT_EQ(player.m_fineX, c.toX * 128 + 64);
    }
}

INSTANTIATE_TEST_SUITE_P(Tiles, MoveToTest,
                         testing::Values(MoveCase{"Inside", 100, 5, 103, 5, false},
                                         MoveCase{"PastTheEdge", 100, 5, 104, 5, true},
                                         MoveCase{"Negative", 1, 5, -1, 5, true},
                                         MoveCase{"FromOutside", 104, 5, 103, 5, true}),
                         [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(EntityTest, RunQueuesTheRouteFindersTilesButTheLast)
{
    Player player;
    player.m_level = 2;
    player.Teleport(10, 10);
    m_log.route = {{11, 10}, {12, 11}, {13, 12}};
    player.MoveTo(13, 12, Player::SPEED_RUN, m_entities);
    ASSERT_EQ(m_log.routeRequests.size(), 1u);
    EXPECT_EQ(m_log.routeRequests[0], std::make_tuple(10, 10, 13, 12, 1, 2));
    EXPECT_EQ(player.m_routeLength, 3);
    EXPECT_EQ(player.m_routeX[2], 11);
    EXPECT_EQ(player.m_routeX[1], 12);
    EXPECT_EQ(player.m_routeX[0], 13);
    EXPECT_EQ(player.m_routeSpeed[1], 2);
}

TEST(EntityRouteTest, ARunGoesRoundAWallOnTheCollisionMapOfThePlayersLevel)
{
    // Level 1 is open but for a wall east of the player; level 0 is not
    // loaded at all.
    std::array<vmk::unique_ptr<zun::CollisionMap>, 2> maps = {vmk::make_unique<zun::CollisionMap>(104, 104),
                                                            vmk::make_unique<zun::CollisionMap>(104, 104)};
    for (int32_t x = 1; x < 99; ++x) {
        for (int32_t z = 1; z < 99; ++z) {
            maps[1]->RemoveFlag(x, z, zun::CollisionMap::NOT_LOADED);
        }
    }
    for (int32_t z = 8; z <= 12; ++z) {
        maps[1]->AddWall(11, z, 0, 0, false);
    }
    zun::EntityService service;
    service.SetCollisionMaps(maps);
    Player player;
    player.m_level = 1;
    player.Teleport(10, 10);
    player.MoveTo(14, 10, Player::SPEED_RUN, service);
    // Round one end of the wall: every checkpoint queued, the target last.
    ASSERT_GE(player.m_routeLength, 3);
    EXPECT_EQ(player.m_routeX[0], 14);
    EXPECT_EQ(player.m_routeZ[0], 10);
    for (int32_t i = 1; i < player.m_routeLength - 1; ++i) {
        const bool roundTheWall = player.m_routeX[i] < 11 || player.m_routeZ[i] < 8 || player.m_routeZ[i] > 12;
        EXPECT_TRUE(roundTheWall) << i << ": " << player.m_routeX[i] << "," << player.m_routeZ[i];
    }

    // No route on an unloaded level: only the target is queued.
    Player other;
    other.m_level = 0;
    other.Teleport(10, 10);
    other.MoveTo(14, 10, Player::SPEED_RUN, service);
    EXPECT_EQ(other.m_routeLength, 1);
}

TEST_F(EntityTest, RunNearTheEdgeOfATransformedPlayerPushesOnlyTheTile)
{
    Player player;
    player.m_appearance = vmk::make_shared<zun::PlayerAppearance>();
    player.m_appearance->m_npcId = NPC_LARGE;
    EXPECT_EQ(player.GetSize(), 3);
    player.Teleport(99, 50);
    EXPECT_EQ(player.m_fineX, 99 * 128 + 3 * 64);
    m_log.route = {{100, 50}, {101, 50}};
    // 101 is not below 104 - 3.
    player.MoveTo(101, 50, Player::SPEED_RUN, m_entities);
    EXPECT_TRUE(m_log.routeRequests.empty());
    EXPECT_EQ(player.m_routeLength, 1);
    EXPECT_EQ(player.m_routeX[0], 101);
}

TEST_F(EntityTest, ClanMarkNeedsANameInTheFirstTwoChannels)
{
    Player player;
    player.UpdateClanStatus(m_entities);
    EXPECT_EQ(player.m_clanStatus, Player::MARK_NO);
    player.m_displayName = "Ada";
    player.m_hasName = true;
    m_log.clanMembers[2] = {"Ada"};
    player.UpdateClanStatus(m_entities);
    EXPECT_EQ(player.m_clanStatus, Player::MARK_NO);
    m_log.clanMembers[1] = {"Bo", "Ada"};
    player.UpdateClanStatus(m_entities);
    EXPECT_EQ(player.m_clanStatus, Player::MARK_YES);
}

// The NPC model's box padding and tint, on NPC types of one triangle.
class NpcModelTest : public testing::Test {
protected:
    static constexpr int32_t MODEL = 300;
    static constexpr int32_t NPC_SMALL = 50;
    static constexpr int32_t NPC_WIDE = 51;

    void SetUp() override
    {
        zun::testcontent::ModelDesc triangle;
        triangle.vertices = {{0, 0, 0}, {32, 0, 0}, {0, -64, 32}};
        triangle.faces = {{0, 1, 2, 100}};
        NpcFields small;
        small.models = std::vector<uint16_t>{MODEL};
        small.size = 1;
        NpcFields wide = small;
        wide.size = 2;
        m_records.Model(MODEL, triangle).Npc(NPC_SMALL, small).Npc(NPC_WIDE, wide);
        m_records.Serve();
        ClientEntity::SetCycleSource(&m_cycle);
    }
    void TearDown() override
    {
        ClientEntity::SetCycleSource(nullptr);
        EntityRecords::Drop();
    }

    static NPC OfType(int32_t typeId)
    {
        NPC npc;
        npc.m_type = zun::tidemark::NpcType::Get(typeId);
        return npc;
    }

    EntityRecords m_records;
    int32_t m_cycle = 0;
};

TEST_F(NpcModelTest, OnlyAOneTileTypePadsTheModelsBox)
{
    NPC small = OfType(NPC_SMALL);
    NPC wide = OfType(NPC_WIDE);
    ASSERT_NE(small.m_type, nullptr);
    // The wide NPC asks second: its model must not keep the padding the
    // small one's left on a shared model.
    const auto smallModel = small.GetModel();
    ASSERT_NE(smallModel, nullptr);
    EXPECT_TRUE(smallModel->m_padAabb);
    const auto wideModel = wide.GetModel();
    ASSERT_NE(wideModel, nullptr);
    EXPECT_FALSE(wideModel->m_padAabb);
}

TEST_F(NpcModelTest, TintShowsOnlyInsideItsCyclesAndWithAnAmount)
{
    struct Case {
        int32_t cycle;
        uint8_t amount;
        uint8_t expected;
    };
    // Interval [10, 20).
    const Case cases[] = {
        {9, 80, 0}, {10, 80, 80}, {19, 80, 80}, {20, 80, 0}, {15, 0, 0},
    };
    for (const Case& c : cases) {
        NPC npc = OfType(NPC_SMALL);
        npc.m_tintStartCycle = 10;
        npc.m_tintEndCycle = 20;
        npc.m_tintHue = 11;
        npc.m_tintSaturation = 22;
        npc.m_tintLightness = 33;
        npc.m_tintAmount = c.amount;
        // A model tinted earlier (the model may be a reused scratch model)
        // must lose the tint once outside the interval.
        m_cycle = 15;
        npc.m_tintAmount = 99;
        ASSERT_EQ(npc.GetModel()->m_tintEnabled, 99);
        npc.m_tintAmount = c.amount;
        m_cycle = c.cycle;
        const auto model = npc.GetModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_tintEnabled, c.expected) << "cycle " << c.cycle << " amount " << int(c.amount);
        if (c.expected != 0) {
            EXPECT_EQ(model->m_tint[0], 11);
            EXPECT_EQ(model->m_tint[1], 22);
            EXPECT_EQ(model->m_tint[2], 33);
        }
    }
}

} // namespace
