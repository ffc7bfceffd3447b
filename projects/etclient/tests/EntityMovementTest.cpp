// The per-tick movement and animation step of players and NPCs: route
// walking speeds, jumps, forced moves, turning, the three animations with
// their frame sounds, and the move triggers of the players' and NPCs'
// steps.

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/tests/EntityTestSupport.h"
#include "tests/support/content/AnimWriter.h"
#include "tests/support/gamepeer/PeerNpcMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using zun::Client;
using zun::ClientEntities;
using zun::ClientEntity;
using zun::ClientServices;
using zun::EntityService;
using zun::NPC;
using zun::Player;
using zun::entitytest::EntityLog;
using zun::entitytest::EntityRecords;
using zun::entitytest::RecordingEntities;
using Trigger = EntityLog::Trigger;

constexpr int32_t START_CYCLE = 1000;
constexpr int32_t TILE = 128;
// Base animations of the test entities.
constexpr int32_t READY = 1;
constexpr int32_t WALK = 2;
constexpr int32_t RUN = 3;
constexpr int32_t TURN_LEFT = 4;
constexpr int32_t TURN_RIGHT = 5;
// Sequences: three frames of 2, 1 and 3 ticks with a sound each, played once
// or looping back two frames twice; one that holds the walk; a skeletal one.
constexpr int32_t SEQ_ONCE = 20;
constexpr int32_t SEQ_LOOPING = 21;
constexpr int32_t SEQ_HOLDS_WALK = 22;
constexpr int32_t SEQ_SKELETAL = 23;
// A skeletal sequence whose animation (served, 6 frames long) is longer than
// its range.
constexpr int32_t SEQ_SKELETAL_SERVED = 24;
constexpr int32_t SKELETAL_ANIM_SERVED = 8;
constexpr int32_t SKELETAL_BASE = 20;
// NPC types: walks as the players do, and one whose walk ignores turning.
constexpr int32_t NPC_TYPE_WALKER = 1;
constexpr int32_t NPC_TYPE_QUICK = 2;

int32_t TileCentre(int32_t tile)
{
    return tile * TILE + TILE / 2;
}

class EntityMovementTest : public testing::Test {
protected:
    void SetUp() override
    {
        zun::testcontent::SeqFields three;
        three.frames = std::vector<zun::testcontent::SeqFields::Frame>{{2, 0, 0}, {1, 0, 1}, {3, 0, 2}};
        three.frameSounds = std::vector<uint32_t>{0x100, 0x200, 0x300};
        zun::testcontent::SeqFields once = three;
        once.maxLoops = 1;
        zun::testcontent::SeqFields looping = three;
        looping.loopOffset = 2;
        looping.maxLoops = 3;
        looping.extendsFootprint = true;
        zun::testcontent::SeqFields holds = three;
        holds.movingMode = 0;
        holds.standingMode = 0;
        zun::testcontent::SeqFields skeletal;
        skeletal.skeletalAnimId = 7;
        skeletal.skeletalRange = std::pair<uint16_t, uint16_t>{0, 3};
        skeletal.maxLoops = 1;
        zun::testcontent::SeqFields skeletalServed = skeletal;
        skeletalServed.skeletalAnimId = SKELETAL_ANIM_SERVED;
        zun::testcontent::AnimBaseDesc skeletonBase;
        skeletonBase.types = {0, 1, 5};
        skeletonBase.labels = {{1}, {2}, {3, 4}};
        zun::testcontent::SkeletonDesc bones;
        bones.poseCount = 2;
        for (int16_t b = 0; b < 5; ++b) {
            bones.bones.push_back(zun::testcontent::BoneDesc(int16_t(b - 1)));
        }
        skeletonBase.skeleton = bones;
        zun::testcontent::SkeletalAnimDesc anim;
        anim.baseId = uint16_t(SKELETAL_BASE);
        anim.startFrame = 0;
        anim.endFrame = 6;
        m_records.SkeletalAnimation(SKELETAL_ANIM_SERVED, zun::testcontent::WriteSkeletalAnim(anim), SKELETAL_BASE,
                                    zun::testcontent::WriteAnimBase(skeletonBase));
        m_records.Seq(SEQ_SKELETAL_SERVED, skeletalServed);
        zun::testcontent::SeqFields base = three;
        m_records.Seq(READY, base).Seq(WALK, base).Seq(RUN, base).Seq(TURN_LEFT, base).Seq(TURN_RIGHT, base);
        m_records.Seq(SEQ_ONCE, once).Seq(SEQ_LOOPING, looping).Seq(SEQ_HOLDS_WALK, holds).Seq(SEQ_SKELETAL,
                                                                                               skeletal);
        zun::testcontent::NpcFields walker;
        walker.size = 1;
        zun::testcontent::NpcFields quick = walker;
        quick.fastTurnWalk = true;
        m_records.Npc(NPC_TYPE_WALKER, walker).Npc(NPC_TYPE_QUICK, quick);
        m_records.Serve();

        ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        services.m_pEntities = vmk::make_unique<RecordingEntities>(m_log);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->SetCycle(START_CYCLE);
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        EntityRecords::Drop();
    }

    ClientEntities& Entities() { return m_pClient->GetEntities(); }

    // A player standing at the centre of tile (50, 50), facing south, with
    // the test's base animations.
    static void Stand(ClientEntity& entity, int32_t x = 50, int32_t z = 50)
    {
        entity.m_size = 1;
        entity.ResetRouteAt(x, z, 1);
        entity.m_readyAnim = READY;
        entity.m_walkAnim = WALK;
        entity.m_runAnim = RUN;
        entity.m_turnLeftAnim = TURN_LEFT;
        entity.m_turnRightAnim = TURN_RIGHT;
        entity.m_orientation = 0;
        entity.m_targetOrientation = 0;
    }
    // Queues `steps` steps east of the entity's tile at `speed`; the first
    // one is the next.
    static void QueueEast(ClientEntity& entity, int32_t steps, uint8_t speed)
    {
        const int32_t x = entity.m_routeX[0];
        const int32_t z = entity.m_routeZ[0];
        for (int32_t i = 1; i <= steps; ++i) {
            entity.PushRouteStep(x + i, z, speed);
        }
        entity.m_routeSpeed[0] = speed;
    }
    void Tick() { m_pClient->SetCycle(m_pClient->GetCycle() + 1); }

    EntityRecords m_records;
    EntityLog m_log;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(EntityMovementTest, ARouteStepMovesBySpeedByLengthAndRouteSpeed)
{
    struct Case {
        const char* name;
        int32_t steps;
        uint8_t speed;
        int32_t orientation; // the facing before the step (east is 1536)
        int32_t catchUp;
        int32_t expectedDx;
        int32_t expectedAnim;
    };
    const Case cases[] = {
        {"walk one step", 1, 1, 1536, 0, 4, WALK},
        {"run one step", 1, 2, 1536, 0, 8, RUN},
        {"crawl one step", 1, 0, 1536, 0, 2, WALK},
        {"three steps", 3, 1, 1536, 0, 6, WALK},
        {"four steps", 4, 1, 1536, 0, 8, RUN},
        {"four steps running", 4, 2, 1536, 0, 16, RUN},
        {"still turning", 1, 1, 1400, 0, 2, WALK},
        {"catching up", 2, 1, 1536, 3, 8, RUN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        Stand(player);
        QueueEast(player, c.steps, c.speed);
        player.m_orientation = c.orientation;
        player.m_catchUpSteps = c.catchUp;
        Entities().UpdatePathMove(player);
        EXPECT_EQ(player.m_fineX - TileCentre(50), c.expectedDx);
        EXPECT_EQ(player.m_fineZ, TileCentre(50));
        EXPECT_EQ(player.m_targetOrientation, 1536);
        EXPECT_EQ(player.m_movementAnim, c.expectedAnim);
        EXPECT_EQ(player.m_routeLength, c.steps);
        EXPECT_EQ(player.m_catchUpSteps, c.catchUp > 0 ? c.catchUp - 1 : 0);
    }
}

TEST_F(EntityMovementTest, AWalkOfOneTileTakesThirtyTwoTicksAndCountsTheStepOnce)
{
    Player player;
    Stand(player);
    player.m_orientation = 1536;
    QueueEast(player, 1, 1);
    for (int32_t tick = 1; tick <= 32; ++tick) {
        Entities().UpdatePathMove(player);
        EXPECT_EQ(player.m_routeLength, tick < 32 ? 1 : 0) << tick;
    }
    EXPECT_EQ(player.m_fineX, TileCentre(51));
    Entities().UpdatePathMove(player);
    EXPECT_EQ(player.m_fineX, TileCentre(51));
    EXPECT_EQ(player.m_movementAnim, READY);
}

TEST_F(EntityMovementTest, TheWalkDirectionFollowsTheNextStep)
{
    struct Case {
        int32_t dx, dz, facing;
    };
    const Case cases[] = {{1, 1, 1280}, {1, 0, 1536}, {1, -1, 1792}, {-1, 1, 768},
                          {-1, 0, 512}, {-1, -1, 256}, {0, 1, 1024}, {0, -1, 0}};
    for (const Case& c : cases) {
        Player player;
        Stand(player);
        player.PushRouteStep(50 + c.dx, 50 + c.dz, 1);
        Entities().UpdatePathMove(player);
        EXPECT_EQ(player.m_targetOrientation, c.facing) << c.dx << "," << c.dz;
    }
}

TEST_F(EntityMovementTest, AStepFarAwayIsJumpedToAndAnActionSequenceHoldsTheWalk)
{
    Player player;
    Stand(player);
    player.PushRouteStep(50, 50, 1);
    player.m_fineX = TileCentre(50) - 300;
    Entities().UpdatePathMove(player);
    EXPECT_EQ(player.m_fineX, TileCentre(50));
    EXPECT_EQ(player.m_routeLength, 0);

    Player held;
    Stand(held);
    QueueEast(held, 2, 1);
    m_pClient->SetEntitySequence(held, SEQ_HOLDS_WALK, 0);
    EXPECT_EQ(held.m_seqRouteLength, 2);
    Entities().UpdatePathMove(held);
    Entities().UpdatePathMove(held);
    EXPECT_EQ(held.m_fineX, TileCentre(50));
    EXPECT_EQ(held.m_catchUpSteps, 2);
    EXPECT_EQ(held.m_movementAnim, READY);
}

TEST_F(EntityMovementTest, AnNpcWhoseTypeIgnoresTurningWalksAtFullSpeed)
{
    for (const int32_t type : {NPC_TYPE_WALKER, NPC_TYPE_QUICK}) {
        NPC npc(3);
        npc.m_type = zun::tidemark::NpcType::Get(type);
        Stand(npc);
        QueueEast(npc, 2, 1);
        npc.m_orientation = 0; // facing away: a slow walk for the walker
        Entities().UpdatePathMove(npc);
        EXPECT_EQ(npc.m_fineX - TileCentre(50), type == NPC_TYPE_QUICK ? 6 : 2) << type;
    }
}

TEST_F(EntityMovementTest, TurningStepsByTheTurnSpeedAndEndsOnTheTarget)
{
    struct Case {
        const char* name;
        int32_t from;
        int32_t to;
        bool instant;
        std::vector<int32_t> facings;
    };
    const Case cases[] = {
        {"100 the long way round", 0, 100, false, {32, 64, 96, 100}},
        {"backwards through 0", 40, 1990, false, {8, 2024, 1992, 1990}},
        {"instant right", 0, 700, true, {700}},
        {"instant left", 100, 1500, true, {1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        Stand(player);
        player.m_orientation = c.from;
        player.m_targetOrientation = c.to;
        player.m_instantTurn = c.instant;
        for (const int32_t facing : c.facings) {
            Entities().UpdateFacing(player);
            EXPECT_EQ(player.m_orientation, facing);
        }
        EXPECT_FALSE(player.m_instantTurn);
        EXPECT_EQ(player.m_turnTicks, int32_t(c.facings.size()));
        Entities().UpdateFacing(player);
        EXPECT_EQ(player.m_orientation, c.to);
        EXPECT_EQ(player.m_turnTicks, 0);
    }
}

TEST_F(EntityMovementTest, AStandingTurnShowsTheTurnAnimationUntilItEndsQuickly)
{
    Player player;
    Stand(player);
    player.m_movementAnim = READY;
    player.m_targetOrientation = 1000; // to the right
    Entities().UpdateFacing(player);
    EXPECT_EQ(player.m_movementAnim, TURN_RIGHT);

    player.m_movementAnim = READY;
    player.m_orientation = 1000;
    player.m_targetOrientation = 980; // a last short step to the left
    Entities().UpdateFacing(player);
    EXPECT_EQ(player.m_orientation, 980);
    EXPECT_EQ(player.m_movementAnim, READY);

    // The same last step after a long turn still shows it.
    player.m_targetOrientation = 1010;
    player.m_turnTicks = 30;
    Entities().UpdateFacing(player);
    EXPECT_EQ(player.m_movementAnim, TURN_RIGHT);

    Player statue;
    Stand(statue);
    statue.m_turnSpeed = 0;
    statue.m_targetOrientation = 512;
    Entities().UpdateFacing(statue);
    EXPECT_EQ(statue.m_orientation, 0);
}

TEST_F(EntityMovementTest, AFacedEntityTurnsTheTargetAndAFacedCoordinateWaitsForTheRouteEnd)
{
    auto pOther = vmk::make_shared<NPC>(7);
    Stand(*pOther, 52, 50); // two tiles east
    Entities().SetNpc(7, pOther);
    Player player;
    Stand(player);
    player.m_faceEntity = 7;
    Entities().UpdateFacing(player);
    EXPECT_EQ(player.m_targetOrientation, 1536);

    Entities().SetNpc(7, nullptr);
    player.m_faceEntityClear = true;
    Entities().UpdateFacing(player);
    EXPECT_EQ(player.m_faceEntity, -1);
    EXPECT_FALSE(player.m_faceEntityClear);

    QueueEast(player, 1, 1);
    player.m_faceCoordAngle = 512;
    Entities().UpdateFacing(player);
    EXPECT_EQ(player.m_faceCoordAngle, 512);
    player.m_routeLength = 0;
    Entities().UpdateFacing(player);
    EXPECT_EQ(player.m_faceCoordAngle, -1);
    EXPECT_EQ(player.m_targetOrientation, 512);
}

TEST_F(EntityMovementTest, AForcedMoveGlidesToItsStartThenInterpolates)
{
    Player player;
    Stand(player);
    const int32_t now = START_CYCLE;
    player.m_forceMoveStartX = 52;
    player.m_forceMoveStartZ = 50;
    player.m_forceMoveEndX = 52;
    player.m_forceMoveEndZ = 54;
    player.m_forceMoveStartCycle = now + 2;
    player.m_forceMoveEndCycle = now + 6;
    player.m_forceMoveDirection = 1024;
    // Two ticks to the start: half the way, then the rest.
    Entities().UpdateEntityMovement(player);
    EXPECT_EQ(player.m_fineX, TileCentre(51));
    EXPECT_EQ(player.m_orientation, 1024);
    Tick();
    Entities().UpdateEntityMovement(player);
    EXPECT_EQ(player.m_fineX, TileCentre(52));
    // The start cycle itself holds it there.
    Tick();
    Entities().UpdateEntityMovement(player);
    EXPECT_EQ(player.m_fineX, TileCentre(52));
    EXPECT_EQ(player.m_fineZ, TileCentre(50));
    // Four ticks over four tiles north.
    for (int32_t tick = 1; tick <= 4; ++tick) {
        Tick();
        player.m_catchUpSteps = 5;
        Entities().UpdateEntityMovement(player);
        EXPECT_EQ(player.m_fineZ, TileCentre(50 + tick)) << tick;
        EXPECT_EQ(player.m_catchUpSteps, 0);
        EXPECT_EQ(player.m_targetOrientation, 1024);
    }
    // Over: the route walk again (empty, so it stays).
    Tick();
    Entities().UpdateEntityMovement(player);
    EXPECT_EQ(player.m_fineZ, TileCentre(54));
    EXPECT_EQ(player.m_movementAnim, READY);
}

TEST_F(EntityMovementTest, AnEntityOutsideTheAreaIsPutBackOnItsDestination)
{
    struct Case {
        bool local;
        int32_t fineX;
        bool reset;
    };
    const Case cases[] = {{false, 127, true}, {false, 128, false}, {false, 13184, true},
                          {true, 1535, true}, {true, 1536, false}, {true, 11776, true}};
    for (const Case& c : cases) {
        auto pPlayer = vmk::make_shared<Player>();
        Stand(*pPlayer, 20, 20);
        Entities().SetLocalPlayer(c.local ? pPlayer : nullptr);
        pPlayer->m_fineX = c.fineX;
        pPlayer->m_seq = SEQ_ONCE;
        pPlayer->m_spotAnim = 3;
        pPlayer->m_spotAnimStartCycle = START_CYCLE + 100;
        Entities().UpdateEntityMovement(*pPlayer);
        EXPECT_EQ(pPlayer->m_fineX, c.reset ? TileCentre(20) : c.fineX) << c.local << " " << c.fineX;
        EXPECT_EQ(pPlayer->m_spotAnim, c.reset ? -1 : 3);
    }
    Entities().SetLocalPlayer(nullptr);
}

TEST_F(EntityMovementTest, TheBaseAnimationWrapsAndQueuesItsFrameSounds)
{
    Player player;
    Stand(player);
    player.m_movementAnim = READY;
    std::vector<int32_t> frames;
    for (int32_t tick = 0; tick < 8; ++tick) {
        Entities().UpdateEntityAnimation(player);
        frames.push_back(player.m_movementAnimFrame);
    }
    // Frame 0 shows for 2 ticks, frame 1 for one, frame 2 for three; then
    // frame 0 again.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 2, 2, 2, 0, 0}));
    EXPECT_EQ(m_log.sequenceSounds, (std::vector<std::pair<int32_t, bool>>{{1, false}, {2, false}, {0, false}}));

    // A sequence that has no record has no frames and stops.
    player.m_movementAnim = 999;
    Entities().UpdateEntityAnimation(player);
    EXPECT_EQ(player.m_movementAnim, -1);
}

TEST_F(EntityMovementTest, ASequencePlaysItsLoopsAndEnds)
{
    struct Case {
        const char* name;
        int32_t seq;
        int32_t delay;
        int32_t ticksPlaying; // ticks until the step that ends it
    };
    // Once: 2 + 1 + 3 ticks, ended on the tick after the last frame's.
    // Looping back two frames: two more passes of frames 1 and 2.
    const Case cases[] = {
        {"played once", SEQ_ONCE, 0, 6},
        {"after a delay", SEQ_ONCE, 3, 9},
        {"three loops", SEQ_LOOPING, 0, 6 + 4 + 4},
        // Skeletal: over the animation's own frames once it is here, else
        // over the sequence's range.
        {"skeletal, its animation not here", SEQ_SKELETAL, 0, 2},
        {"skeletal, over its animation", SEQ_SKELETAL_SERVED, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player;
        Stand(player);
        m_pClient->SetEntitySequence(player, c.seq, c.delay);
        int32_t ticks = 0;
        while (player.m_seq != -1 && ticks < 100) {
            Entities().UpdateEntityAnimation(player);
            ++ticks;
            if (player.m_seq != -1) {
                EXPECT_EQ(player.m_seqFlag, c.seq == SEQ_LOOPING && player.m_seqDelay == 0 && ticks > c.delay ? 1 : 0)
                    << ticks;
            }
        }
        EXPECT_EQ(ticks, c.ticksPlaying + 1);
    }
}

TEST_F(EntityMovementTest, ASequenceRequestedAgainFollowsItsReplayRules)
{
    Player player;
    Stand(player);
    m_pClient->SetEntitySequence(player, SEQ_LOOPING, 0);
    for (int32_t tick = 0; tick < 4; ++tick) {
        Entities().UpdateEntityAnimation(player);
    }
    EXPECT_EQ(player.m_seqFrame, 2);
    // Replay mode 2 (the default): only the loops count from 0 again.
    player.m_seqLoops = 2;
    m_pClient->SetEntitySequence(player, SEQ_LOOPING, 0);
    EXPECT_EQ(player.m_seqFrame, 2);
    EXPECT_EQ(player.m_seqLoops, 0);
}

TEST_F(EntityMovementTest, ThePlayersStepRunsTriggerFortyNineWhenAStepIsDone)
{
    auto pPlayer = Entities().CreatePlayer(12);
    Stand(*pPlayer);
    pPlayer->m_orientation = 1536;
    QueueEast(*pPlayer, 1, 2); // running: 16 ticks
    auto pIdle = Entities().CreatePlayer(13);
    Stand(*pIdle, 60, 60);
    const int32_t list[] = {12, 13, 14}; // 14 has no player
    for (int32_t tick = 1; tick <= 16; ++tick) {
        Tick();
        Entities().UpdatePlayerMovement(list, 3);
        EXPECT_EQ(m_log.triggers.size(), tick < 16 ? 0u : 1u) << tick;
    }
    ASSERT_EQ(m_log.triggers.size(), 1u);
    EXPECT_EQ(m_log.triggers[0], (Trigger{EntityService::TRIGGER_PLAYER_MOVED, 12, -1, -1, 500000}));
}

TEST_F(EntityMovementTest, TheNpcsStepRunsTriggerFiftyFromTheTick)
{
    // An NPC added by the server walks one tile east.
    zun::test::PeerNpcInfo message(false, false);
    message.KnownCount(0);
    zun::test::PeerNewNpc added;
    added.index = 9;
    added.type = NPC_TYPE_QUICK;
    message.New(added);
    message.EndNew();
    zun::tidemark::CheckedPacket payload(message.Bytes().data(), message.Bytes().size());
    m_pClient->GetEntities().SetLocalPlayer(vmk::make_shared<Player>());
    m_pClient->GetLocalPlayer()->Teleport(50, 50);
    ASSERT_TRUE(m_pClient->HandleNpcInfo(zun::test::PEER_KIND_NPC_INFO_SMALL, payload));
    NPC& npc = *m_pClient->GetNpc(9);
    npc.PushRouteStep(npc.m_routeX[0] + 1, npc.m_routeZ[0], 1);
    npc.m_orientation = 1536;
    m_log.triggers.clear();
    int32_t ticks = 0;
    while (m_log.triggers.empty() && ticks < 100) {
        m_pClient->SetCycle(m_pClient->GetCycle() + 1);
        m_pClient->UpdateNpcs();
        ++ticks;
    }
    EXPECT_EQ(ticks, 32);
    ASSERT_EQ(m_log.triggers.size(), 1u);
    EXPECT_EQ(m_log.triggers[0].trigger, EntityService::TRIGGER_NPC_MOVED);
    EXPECT_EQ(m_log.triggers[0].index, 9);
    m_pClient->UpdateNpcs();
    EXPECT_EQ(m_log.triggers.size(), 1u);
}

} // namespace
