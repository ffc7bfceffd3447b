// The world's entity and effect messages at absolute tiles, the spot
// animation entity and the per-frame walk of spot animations and
// projectiles.

#include "projects/etclient/state/EntityOverlays.h"
#include "projects/etclient/tests/ZoneTestSupport.h"

namespace zun::zonetest {
namespace {

constexpr int32_t NPC_INDEX = 300;
// Sequences: two priorities, two restart modes.
constexpr int32_t SEQ_LOW = 10;       // priority 2
constexpr int32_t SEQ_HIGH = 11;      // priority 8
constexpr int32_t SEQ_RESTARTS = 12;  // replay mode 1
constexpr int32_t SEQ_KEEPS = 13;     // replay mode 2
constexpr int32_t SEQ_FRAMES_4 = 20;  // frames of 4, 4 and 4 cycles
constexpr int32_t SEQ_SKELETAL = 21;  // skeletal, 30 cycles
constexpr int32_t SEQ_NO_FRAMES = 22; // a record without frames
constexpr int32_t SEQ_ZERO_LENGTH = 23; // frames of 0 cycles, looping
constexpr int32_t SEQ_SKELETAL_LOOP = 24; // skeletal, 30 cycles, loop offset 10
constexpr int32_t EFFECT_FRAMES = 50;
constexpr int32_t EFFECT_NONE = 51;

class WorldMessageTest : public ZoneFixture {
protected:
    void SetUp() override
    {
        ZoneFixture::SetUp();
        const auto seq = [](std::optional<uint8_t> priority, std::optional<uint8_t> replay) {
            testcontent::SeqFields fields;
            fields.priority = priority;
            fields.replayMode = replay;
            return fields;
        };
        m_records.Seq(SEQ_LOW, seq(2, std::nullopt))
            .Seq(SEQ_HIGH, seq(8, std::nullopt))
            .Seq(SEQ_RESTARTS, seq(std::nullopt, 1))
            .Seq(SEQ_KEEPS, seq(std::nullopt, 2));
        testcontent::SeqFields frames;
        frames.frames = std::vector<testcontent::SeqFields::Frame>{{4, 0, 0}, {4, 0, 1}, {4, 0, 2}};
        m_records.Seq(SEQ_FRAMES_4, frames);
        testcontent::SeqFields skeletal;
        skeletal.skeletalAnimId = 3;
        skeletal.skeletalRange = std::make_pair(uint16_t(10), uint16_t(40));
        m_records.Seq(SEQ_SKELETAL, skeletal);
        skeletal.loopOffset = 10;
        m_records.Seq(SEQ_SKELETAL_LOOP, skeletal);
        m_records.Seq(SEQ_NO_FRAMES, seq(5, std::nullopt));
        testcontent::SeqFields zero;
        zero.frames = std::vector<testcontent::SeqFields::Frame>{{0, 0, 0}, {0, 0, 1}};
        zero.loopOffset = 2;
        m_records.Seq(SEQ_ZERO_LENGTH, zero);
        m_log.effectSeqs[EFFECT_FRAMES] = SEQ_FRAMES_4;
        Start();
        C().GetEntities().SetNpc(NPC_INDEX, vmk::make_shared<NPC>(NPC_INDEX));
    }
    NPC& Npc() { return *C().GetEntities().GetNpcRef(NPC_INDEX); }
    void NpcAnim(uint16_t id, uint8_t delay) { Apply(test::PEER_KIND_NPC_ANIM, test::PeerNpcAnim(NPC_INDEX, id, delay)); }
};

TEST_F(WorldMessageTest, NpcAnimationFollowsPriorityAndRestartMode)
{
    NPC& npc = Npc();
    npc.m_routeLength = 3;
    NpcAnim(SEQ_HIGH, 4);
    EXPECT_EQ(std::tie(npc.m_seq, npc.m_seqDelay, npc.m_seqRouteLength), std::make_tuple(SEQ_HIGH, 4, 3));
    // Lower priority than the current one: nothing.
    npc.m_seqFrame = 6;
    NpcAnim(SEQ_LOW, 0);
    EXPECT_EQ(std::tie(npc.m_seq, npc.m_seqFrame), std::make_tuple(SEQ_HIGH, 6));
    // 65535 stops it whatever the priority.
    NpcAnim(65535, 0);
    EXPECT_EQ(npc.m_seq, -1);

    // The current id again: mode 2 keeps the frame and resets the loops,
    // mode 1 starts again with the new delay.
    NpcAnim(SEQ_KEEPS, 1);
    npc.m_seqFrame = 5;
    npc.m_seqLoops = 2;
    NpcAnim(SEQ_KEEPS, 9);
    EXPECT_EQ(std::tie(npc.m_seqFrame, npc.m_seqLoops, npc.m_seqDelay), std::make_tuple(5, 0, 1));
    NpcAnim(SEQ_RESTARTS, 1);
    npc.m_seqFrame = 5;
    npc.m_seqFrameCycle = 3;
    npc.m_seqLoops = 2;
    NpcAnim(SEQ_RESTARTS, 9);
    EXPECT_EQ(std::tie(npc.m_seqFrame, npc.m_seqFrameCycle, npc.m_seqLoops, npc.m_seqDelay),
              std::make_tuple(0, 0, 0, 9));
    EXPECT_TRUE(g_zoneWarnings.empty());
}

// An index without an entity, or beyond its table, is bad data: warned and
// dropped.
TEST_F(WorldMessageTest, EntityMessagesForMissingEntitiesWarn)
{
    const struct {
        const char* name;
        int kind;
        test::PeerZoneBytes bytes;
    } cases[] = {
        {"animation, empty NPC slot", test::PEER_KIND_NPC_ANIM, test::PeerNpcAnim(301, SEQ_LOW, 0)},
        {"animation, NPC 32768", test::PEER_KIND_NPC_ANIM, test::PeerNpcAnim(32768, SEQ_LOW, 0)},
        {"spot, NPC 65535", test::PEER_KIND_NPC_SPOT_ANIM, test::PeerNpcSpotAnim(65535, EFFECT_FRAMES, 0, 0)},
        {"spot, empty NPC slot", test::PEER_KIND_NPC_SPOT_ANIM, test::PeerNpcSpotAnim(0, EFFECT_FRAMES, 0, 0)},
        {"spot, player 2048", test::PEER_KIND_PLAYER_SPOT_ANIM, test::PeerPlayerSpotAnim(2048, EFFECT_FRAMES, 0, 0)},
        {"spot, empty player slot", test::PEER_KIND_PLAYER_SPOT_ANIM,
         test::PeerPlayerSpotAnim(6, EFFECT_FRAMES, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_zoneWarnings.clear();
        Apply(c.kind, c.bytes);
        ASSERT_EQ(g_zoneWarnings.size(), 1u);
        EXPECT_NE(g_zoneWarnings[0].find("no "), std::string::npos) << g_zoneWarnings[0];
    }
    EXPECT_EQ(Npc().m_seq, -1);
    EXPECT_EQ(Npc().m_spotAnim, -1);
}

TEST_F(WorldMessageTest, EntitySpotAnimationsStartAfterTheirDelay)
{
    Apply(test::PEER_KIND_NPC_SPOT_ANIM, test::PeerNpcSpotAnim(NPC_INDEX, EFFECT_FRAMES, -20, 7));
    const NPC& npc = Npc();
    EXPECT_EQ(std::tie(npc.m_spotAnim, npc.m_spotAnimHeight, npc.m_spotAnimStartCycle, npc.m_spotAnimFrame),
              std::make_tuple(EFFECT_FRAMES, -20, CYCLE + 7, -1));
    Apply(test::PEER_KIND_PLAYER_SPOT_ANIM, test::PeerPlayerSpotAnim(LOCAL_INDEX, 65535, 100, 0));
    const Player& player = *C().GetLocalPlayer();
    EXPECT_EQ(std::tie(player.m_spotAnim, player.m_spotAnimHeight, player.m_spotAnimFrame),
              std::make_tuple(-1, 100, 0));
}

TEST_F(WorldMessageTest, AbsoluteTileMessagesStopAtTheirLimits)
{
    m_log.locs[{0, 102, 102, 2}] = LocSlot{640, 0, 10};
    m_log.locs[{0, 103, 103, 2}] = LocSlot{640, 0, 10};
    Apply(test::PEER_KIND_SPOT_ANIM_AT, test::PeerSpotAnimAt(103, 0, EFFECT_FRAMES, 30, 0));
    Apply(test::PEER_KIND_SPOT_ANIM_AT, test::PeerSpotAnimAt(104, 0, EFFECT_FRAMES, 30, 0));
    ASSERT_EQ(C().GetEntities().GetSpotAnims().size(), 1u);
    const SpotAnimEntity& spot = *C().GetEntities().GetSpotAnims()[0];
    EXPECT_EQ(std::tie(spot.m_x, spot.m_z, spot.m_fineHeight, spot.m_startCycle),
              std::make_tuple(103 * 128 + 64, 64, GroundHeightAt(103 * 128 + 64, 64, 0) - 30, CYCLE));

    Apply(test::PEER_KIND_LOC_ANIM_AT, test::PeerLocAnimAt(103, 103, 17, 10, 0));
    EXPECT_TRUE(m_log.animated.empty());
    Apply(test::PEER_KIND_LOC_ANIM_AT, test::PeerLocAnimAt(102, 102, 17, 11, 3));
    ASSERT_EQ(m_log.animated.size(), 1u);
    EXPECT_EQ(m_log.animated[0], (ZoneLog::Animated{102, 102, 2, 0, 640, 10, 3, 17}));
    EXPECT_TRUE(g_zoneWarnings.empty());
}

TEST_F(WorldMessageTest, ResetAnimsStopsEveryEntity)
{
    Npc().m_seq = SEQ_LOW;
    C().GetLocalPlayer()->m_seq = SEQ_HIGH;
    C().GetEntities().SetPlayer(9, vmk::make_shared<Player>());
    C().GetEntities().GetPlayerRef(9)->m_seq = SEQ_LOW;
    Apply(test::PEER_KIND_RESET_ANIMS, {});
    EXPECT_EQ(Npc().m_seq, -1);
    EXPECT_EQ(C().GetLocalPlayer()->m_seq, -1);
    EXPECT_EQ(C().GetEntities().GetPlayerRef(9)->m_seq, -1);
}

// The walks over every player (a reset of the animations, a move of the
// area, the clear) visit the slots that took a record since the last
// clear: every way a slot gains one, in two rounds (the second meets the
// notes the first clear left).
TEST_F(WorldMessageTest, EveryPlayerWalkReachesEverySlotFilledSinceTheLastClear)
{
    ClientEntities& entities = C().GetEntities();
    EntityOverlays& overlays = C().GetEntityOverlays();
    const int32_t indexes[] = {2047, 0, 9, 1000, 1001};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int32_t> overlaySlots;
        for (const int32_t index : indexes) {
            const vmk::shared_ptr<Player> pPlayer =
                index % 2 == 0 ? C().CreatePlayer(index) : vmk::make_shared<Player>();
            if (index % 2 != 0) {
                entities.SetPlayer(index, pPlayer);
            }
            pPlayer->Teleport(20, 30);
            pPlayer->m_seq = SEQ_LOW;
            overlaySlots.push_back(overlays.AllocateSlot());
            pPlayer->m_overlays.insert(overlaySlots.back());
        }
        // Removed and filled again; emptied only.
        entities.RemovePlayer(9);
        entities.SetPlayer(9, vmk::make_shared<Player>());
        entities.GetPlayerRef(9)->Teleport(20, 30);
        entities.GetPlayerRef(9)->m_seq = SEQ_LOW;
        entities.SetPlayer(1001, nullptr);

        Apply(test::PEER_KIND_RESET_ANIMS, {});
        entities.MoveEntitiesBy(-3, 4);
        for (const int32_t index : {2047, 0, 9, 1000}) {
            SCOPED_TRACE("player " + std::to_string(index));
            const Player& player = *entities.GetPlayerRef(index);
            EXPECT_EQ(player.m_seq, -1);
            EXPECT_EQ(player.m_routeX[0], 17);
            EXPECT_EQ(player.m_routeZ[0], 34);
        }
        entities.ClearPlayers();
        for (int32_t index = 0; index < ClientEntities::PLAYER_SLOT_COUNT; ++index) {
            EXPECT_EQ(entities.GetPlayerRef(index), nullptr) << "player " << index;
        }
        // The overlays went with their players (1001 kept its own).
        for (size_t i = 0; i < overlaySlots.size(); ++i) {
            EXPECT_EQ(overlays.IsValid(overlaySlots[i]), indexes[i] == 1001) << "overlay " << overlaySlots[i];
        }
        overlays.Remove(overlaySlots.back());
    }
}

TEST_F(WorldMessageTest, TargetMarkerKinds)
{
    struct Case {
        test::PeerZoneBytes bytes;
        int32_t kind, npc, player, offsetX, offsetZ;
    };
    const Case cases[] = {
        {test::PeerTargetMarkerEntity(1, 77), 1, 77, -1, 0, 0},
        {test::PeerTargetMarkerTile(5, 3210, 3120, 40), 2, 77, -1, 64, 0},
        {test::PeerTargetMarkerTile(3, 3210, 3120, 40), 2, 77, -1, 0, 64},
        {test::PeerTargetMarkerTile(6, 3210, 3120, 40), 2, 77, -1, 64, 128},
        {test::PeerTargetMarkerEntity(10, 5), 10, 77, 5, 64, 128},
        {test::PeerTargetMarkerEntity(0, 0), 0, 77, 5, 64, 128},
    };
    for (const Case& c : cases) {
        Apply(test::PEER_KIND_SET_TARGET_MARKER, c.bytes);
        const ClientEntities::TargetMarker& marker = C().GetEntities().GetTargetMarker();
        EXPECT_EQ(std::tie(marker.m_kind, marker.m_npc, marker.m_player, marker.m_offsetX, marker.m_offsetZ),
                  std::tie(c.kind, c.npc, c.player, c.offsetX, c.offsetZ));
    }
    const ClientEntities::TargetMarker& marker = C().GetEntities().GetTargetMarker();
    EXPECT_EQ(std::tie(marker.m_x, marker.m_z, marker.m_height), std::make_tuple(3210, 3120, 40));
}

TEST_F(WorldMessageTest, MapFlagRunsItsTriggerOncePerTile)
{
    Apply(test::PEER_KIND_SET_MAP_FLAG, test::PeerSetMapFlag(20, 255));
    Apply(test::PEER_KIND_SET_MAP_FLAG, test::PeerSetMapFlag(20, 0));
    EXPECT_EQ(std::make_tuple(C().GetEntities().GetMapFlagX(), C().GetEntities().GetMapFlagZ()),
              std::make_tuple(20, 0));
    EXPECT_EQ(m_log.activeTiles, std::vector<Tile>{Tile(0, BASE_X + 20, BASE_Z)});
    EXPECT_EQ(m_log.playerTriggers, (std::vector<std::pair<int32_t, int32_t>>{{47, LOCAL_INDEX}}));
}

TEST(SpotAnimEntityTest, FramesRunOutAtTheirLengths)
{
    // Tested with the world fixture's records below; this one needs none.
    SpotAnimEntity none(EFFECT_NONE, -1, 0, 64, 64, 0, 0, 0);
    EXPECT_TRUE(none.m_finished);
    none.Advance(5);
    EXPECT_EQ(none.m_frame, 0);
}

TEST_F(WorldMessageTest, SpotAnimationSequences)
{
    SpotAnimEntity frames(EFFECT_FRAMES, SEQ_FRAMES_4, 0, 64, 64, 0, 0, 0);
    frames.Advance(4);
    EXPECT_EQ(std::tie(frames.m_frame, frames.m_frameCycle, frames.m_finished), std::make_tuple(0, 4, false));
    frames.Advance(1);
    EXPECT_EQ(std::tie(frames.m_frame, frames.m_frameCycle, frames.m_finished), std::make_tuple(1, 1, false));
    frames.Advance(8);
    EXPECT_TRUE(frames.m_finished);

    SpotAnimEntity skeletal(EFFECT_FRAMES, SEQ_SKELETAL, 0, 64, 64, 0, 0, 0);
    skeletal.Advance(10);
    skeletal.Advance(19);
    EXPECT_FALSE(skeletal.m_finished);
    skeletal.Advance(1);
    EXPECT_TRUE(skeletal.m_finished);

    // A sequence without frames has nothing to play.
    SpotAnimEntity empty(EFFECT_FRAMES, SEQ_NO_FRAMES, 0, 64, 64, 0, 0, 0);
    EXPECT_TRUE(empty.m_finished);
}

// Frames of length 0 in content, and a skeletal loop that runs far past its
// length, keep the projectile's sequence walk finite and inside its range.
TEST_F(WorldMessageTest, ProjectileSequencesStayInsideTheirFrames)
{
    Projectile zero(EFFECT_FRAMES, SEQ_ZERO_LENGTH, 0, 64, 64, 0, 0, 100, 0, 0, 0, 0);
    zero.SetTarget(640, 64, 0, 0);
    zero.Advance(7);
    EXPECT_GE(zero.m_frame, 0);
    EXPECT_LT(zero.m_frame, 2);
    Projectile skeletal(EFFECT_FRAMES, SEQ_SKELETAL_LOOP, 0, 64, 64, 0, 0, 100, 0, 0, 0, 0);
    skeletal.SetTarget(640, 64, 0, 0);
    skeletal.Advance(29);
    EXPECT_EQ(skeletal.m_frame, 29);
    skeletal.Advance(1); // 30: back by 10
    EXPECT_EQ(skeletal.m_frame, 20);
    skeletal.Advance(1000);
    EXPECT_GE(skeletal.m_frame, 20);
    EXPECT_LT(skeletal.m_frame, 30);
}

TEST_F(WorldMessageTest, PerFrameWalkAdvancesStartedEffectsAndDropsTheRest)
{
    m_log.effectSeqs[EFFECT_NONE] = -1;
    // Delay 10 at cycle 1000; one without a sequence; one on level 1.
    Apply(test::PEER_KIND_SPOT_ANIM_AT, test::PeerSpotAnimAt(10, 10, EFFECT_FRAMES, 0, 10));
    Apply(test::PEER_KIND_SPOT_ANIM_AT, test::PeerSpotAnimAt(11, 10, EFFECT_NONE, 0, 0));
    C().SetCurrentLevel(1);
    Apply(test::PEER_KIND_SPOT_ANIM_AT, test::PeerSpotAnimAt(12, 10, EFFECT_FRAMES, 0, 0));
    C().SetCurrentLevel(0);
    ASSERT_EQ(C().GetEntities().GetSpotAnims().size(), 3u);
    const SpotAnimEntity* pDelayed = C().GetEntities().GetSpotAnims()[0].get();

    C().SetCycle(CYCLE + 9);
    C().UpdateSpotAnims(9);
    ASSERT_EQ(C().GetEntities().GetSpotAnims().size(), 1u);
    EXPECT_EQ(pDelayed->m_frameCycle, 0);
    EXPECT_TRUE(m_log.drawnSpotAnims.empty());
    C().SetCycle(CYCLE + 10);
    C().UpdateSpotAnims(1);
    EXPECT_EQ(pDelayed->m_frameCycle, 1);
    EXPECT_EQ(m_log.drawnSpotAnims, std::vector<const SpotAnimEntity*>{pDelayed});
    // Its last frame runs out: it is not drawn, and leaves at the next walk.
    C().UpdateSpotAnims(12);
    EXPECT_EQ(m_log.drawnSpotAnims.size(), 1u);
    C().UpdateSpotAnims(1);
    EXPECT_TRUE(C().GetEntities().GetSpotAnims().empty());

    // Projectiles wait for their start and leave after their end.
    test::PeerProjectile p;
    p.id = EFFECT_FRAMES;
    p.targetDx = 2;
    p.startDelay = 5;
    p.endDelay = 8;
    Apply(test::PEER_KIND_PROJECTILE_AT, test::PeerProjectileAt(20, 20, p));
    ASSERT_EQ(C().GetEntities().GetProjectiles().size(), 1u);
    C().UpdateProjectiles(1);
    EXPECT_FALSE(C().GetEntities().GetProjectiles()[0]->m_moving);
    C().SetCycle(C().GetCycle() + (5));
    C().UpdateProjectiles(5);
    EXPECT_TRUE(C().GetEntities().GetProjectiles()[0]->m_moving);
    EXPECT_EQ(m_log.drawnProjectiles.size(), 1u);
    C().SetCycle(C().GetCycle() + (4));
    C().UpdateProjectiles(4);
    EXPECT_TRUE(C().GetEntities().GetProjectiles().empty());
}

TEST_F(WorldMessageTest, ArrivingOnTheMapFlagRunsItsTriggerOnceAndClearsIt)
{
    Player& local = *C().GetLocalPlayer();
    local.m_fineX = 20 * 128 + 64;
    local.m_fineZ = 30 * 128 + 64;
    Apply(test::PEER_KIND_SET_MAP_FLAG, test::PeerSetMapFlag(20, 31));
    m_log.playerTriggers.clear();
    m_log.activeTiles.clear();
    // Not there yet.
    C().CheckDestinationReached();
    EXPECT_TRUE(m_log.playerTriggers.empty());
    local.m_fineZ = 31 * 128 + 64;
    C().CheckDestinationReached();
    C().CheckDestinationReached();
    EXPECT_EQ(m_log.playerTriggers, (std::vector<std::pair<int32_t, int32_t>>{{47, LOCAL_INDEX}}));
    EXPECT_EQ(std::make_pair(C().GetEntities().GetMapFlagX(), C().GetEntities().GetMapFlagZ()), std::make_pair(0, 0));
    ASSERT_EQ(m_log.activeTiles.size(), 1u);
    EXPECT_EQ(m_log.activeTiles[0], Tile(0, BASE_X, BASE_Z));
    // A flag of (0, 0) is none, even for a player on tile (0, 0).
    local.m_fineX = 64;
    local.m_fineZ = 64;
    C().CheckDestinationReached();
    EXPECT_EQ(m_log.playerTriggers.size(), 1u);
}

TEST_F(WorldMessageTest, ProjectilesFollowTheirTargetOnlyWhileItIsThereAndInsideTheArea)
{
    // Each aims 2 tiles east at launch; NPC_INDEX stands far to the west.
    Npc().m_fineX = 2 * 128 + 64;
    Npc().m_fineZ = 20 * 128 + 64;
    struct Case {
        int16_t target;
        bool followsTheNpc;
    };
    for (const Case c : {Case{int16_t(NPC_INDEX + 1), true}, Case{int16_t(NPC_INDEX + 2), false},
                         Case{int16_t(~3000), false}, Case{int16_t(~2047), false}, Case{int16_t(32767), false}}) {
        C().GetEntities().ClearProjectiles();
        test::PeerProjectile p;
        p.id = EFFECT_FRAMES;
        p.targetDx = 2;
        p.endDelay = 30;
        p.target = c.target;
        Apply(test::PEER_KIND_PROJECTILE_AT, test::PeerProjectileAt(60, 20, p));
        ASSERT_EQ(C().GetEntities().GetProjectiles().size(), 1u) << c.target;
        C().UpdateProjectiles(1);
        const Projectile& projectile = *C().GetEntities().GetProjectiles()[0];
        EXPECT_EQ(projectile.m_speedX < 0.0, c.followsTheNpc) << c.target;
    }
    // An NPC outside the build area is not followed.
    Npc().m_fineX = -200;
    C().GetEntities().ClearProjectiles();
    test::PeerProjectile p;
    p.id = EFFECT_FRAMES;
    p.targetDx = 2;
    p.endDelay = 30;
    p.target = int16_t(NPC_INDEX + 1);
    Apply(test::PEER_KIND_PROJECTILE_AT, test::PeerProjectileAt(60, 20, p));
    C().UpdateProjectiles(1);
    EXPECT_GT(C().GetEntities().GetProjectiles()[0]->m_speedX, 0.0);
}

} // namespace
} // namespace zun::zonetest
