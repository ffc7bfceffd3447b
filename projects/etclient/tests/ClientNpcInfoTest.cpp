#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/tests/EntityTestSupport.h"
#include "tests/support/gamepeer/PeerNpcMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zun::Client;
using zun::ClientServices;
using zun::EntityService;
using zun::NPC;
using zun::entitytest::EntityLog;
using zun::entitytest::EntityRecords;
using zun::entitytest::RecordingEntities;
using zun::test::PeerNewNpc;
using zun::test::PeerNpcBlock;
using zun::test::PeerNpcInfo;
using Trigger = EntityLog::Trigger;

constexpr int32_t LOCAL_X = 50;
constexpr int32_t LOCAL_Z = 50;
constexpr int32_t FIRST_CYCLE = 100;
// NPC types: 1 walks about (category 7), 2 is large and never turns.
constexpr int32_t TYPE_WALKER = 1;
constexpr int32_t TYPE_STATUE = 2;
// Sequences by replay mode and priority.
constexpr int32_t SEQ_REPLAY_RESTARTS = 11; // replay mode 1
constexpr int32_t SEQ_REPLAY_KEEPS = 10;    // replay mode 2
constexpr int32_t SEQ_REPLAY_IGNORES = 12;  // replay mode 0
constexpr int32_t SEQ_HIGH = 13;     // priority 8
constexpr int32_t SEQ_LOW = 14;      // priority 2

std::vector<std::string> g_npcWarnings;

bool IsExtendedKind(int kind)
{
    return kind == zun::test::PEER_KIND_NPC_INFO_SMALL_EXT || kind == zun::test::PEER_KIND_NPC_INFO_LARGE_EXT;
}

bool IsLargeKind(int kind)
{
    return kind == zun::test::PEER_KIND_NPC_INFO_LARGE || kind == zun::test::PEER_KIND_NPC_INFO_LARGE_EXT;
}

class NpcInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_npcWarnings.clear();
        m_previousSink =
            zun::tidemark::g_gameServerWarnings.SetSink([](const char* message) { g_npcWarnings.emplace_back(message); });
        zun::testcontent::NpcFields walker;
        walker.size = 1;
        walker.category = 7;
        walker.readyAnim = 808;
        walker.walkAnims = zun::testcontent::NpcFields::Walk{819, 820, 821, 822};
        walker.turnNegAnim = 823;
        walker.turnPosAnim = 824;
        zun::testcontent::NpcFields statue;
        statue.size = 2;
        statue.category = 3;
        statue.turnSpeed = 0;
        m_records.Npc(TYPE_WALKER, walker).Npc(TYPE_STATUE, statue);
        const auto seq = [](std::optional<uint8_t> replay, std::optional<uint8_t> priority) {
            zun::testcontent::SeqFields fields;
            fields.replayMode = replay;
            fields.priority = priority;
            return fields;
        };
        m_records.Seq(SEQ_REPLAY_RESTARTS, seq(1, std::nullopt))
            .Seq(SEQ_REPLAY_KEEPS, seq(2, std::nullopt))
            .Seq(SEQ_REPLAY_IGNORES, seq(0, std::nullopt))
            .Seq(SEQ_HIGH, seq(std::nullopt, 8))
            .Seq(SEQ_LOW, seq(std::nullopt, 2));
        zun::testcontent::HitmarkFields hit;
        hit.duration = 40;
        m_records.Hitmark(1, hit);
        m_records.Headbar(1, {}).Headbar(2, {});
        m_records.Serve();

        ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        services.m_pEntities = vmk::make_unique<RecordingEntities>(m_log);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->GetBuildArea().SetMapBase(3200, 3200);
        m_pClient->SetCycle(FIRST_CYCLE);
        m_pClient->GetEntities().SetLocalPlayer(vmk::make_shared<zun::Player>());
        m_pClient->GetLocalPlayer()->Teleport(LOCAL_X, LOCAL_Z);
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        EntityRecords::Drop();
        zun::tidemark::g_gameServerWarnings.SetSink(m_previousSink);
    }

    bool Send(int kind, const PeerNpcInfo& message)
    {
        zun::tidemark::CheckedPacket payload(message.Bytes().data(), message.Bytes().size());
        return m_pClient->HandleNpcInfo(kind, payload);
    }
    // Adds NPCs in a message of its own (kind 6, every known NPC unchanged),
    // one cycle on.
    void AddNpcs(const std::vector<PeerNewNpc>& npcs)
    {
        m_pClient->SetCycle(m_pClient->GetCycle() + 1);
        PeerNpcInfo message(m_pClient->IsNpcInfoExtended(), false);
        message.KnownCount(static_cast<uint32_t>(m_pClient->GetNpcCount()));
        for (int32_t i = 0; i < m_pClient->GetNpcCount(); ++i) {
            message.Unchanged();
        }
        for (const PeerNewNpc& npc : npcs) {
            message.New(npc);
        }
        message.EndNew();
        ASSERT_TRUE(Send(zun::test::PEER_KIND_NPC_INFO_SMALL, message)) << testing::PrintToString(g_npcWarnings);
        m_log.triggers.clear();
    }
    static PeerNewNpc Walker(uint32_t index, int32_t dx = 0, int32_t dz = 0)
    {
        PeerNewNpc npc;
        npc.index = index;
        npc.type = TYPE_WALKER;
        npc.dx = dx;
        npc.dz = dz;
        return npc;
    }
    NPC& NpcAt(int32_t index) { return *m_pClient->GetNpc(uint32_t(index)); }
    std::vector<int32_t> ListedNpcs() const
    {
        std::vector<int32_t> indices;
        for (int32_t i = 0; i < m_pClient->GetNpcCount(); ++i) {
            indices.push_back(m_pClient->GetNpcIndexAt(i));
        }
        return indices;
    }
    // The next cycle's message with every known NPC unchanged and one
    // update block for `index`, which must be the only known NPC.
    bool SendBlock(const PeerNpcBlock& block, int kind = zun::test::PEER_KIND_NPC_INFO_SMALL)
    {
        m_pClient->SetCycle(m_pClient->GetCycle() + 1);
        PeerNpcInfo message(m_pClient->IsNpcInfoExtended() || IsExtendedKind(kind), IsLargeKind(kind));
        message.KnownCount(1);
        message.UpdateOnly();
        message.EndNew();
        message.Block(block);
        return Send(kind, message);
    }

    EntityRecords m_records;
    EntityLog m_log;
    std::unique_ptr<Client> m_pClient;
    zun::WarningChannel::Sink m_previousSink = nullptr;
};

class NewNpcLayoutTest : public NpcInfoTest, public testing::WithParamInterface<int> {};

TEST_P(NewNpcLayoutTest, NewNpcIsPlacedFromTheLocalPlayerWithItsType)
{
    const int kind = GetParam();
    const bool large = IsLargeKind(kind);
    PeerNpcInfo message(IsExtendedKind(kind), large);
    message.KnownCount(0);
    PeerNewNpc npc = Walker(5, large ? -100 : -16, large ? 90 : 15);
    npc.direction = 1;
    npc.spawnId = 0x12345678;
    message.New(npc);
    message.EndNew();
    // The new NPC reaches the highlights with its index, type and tag: its
    // own entry, waiting before it came, gives it its style.
    zun::HighlightManager& highlights = m_pClient->GetHighlightManager();
    highlights.SetChannel(int32_t(zun::HighlightCategory::NPC), 1, 0x123, 1, 0, zun::HighlightFlags::MODEL_OUTLINE);
    highlights.AddNpc(5 + (uint32_t(TYPE_WALKER) << 16), 0x12345678, 1);
    ASSERT_TRUE(Send(kind, message));

    EXPECT_EQ(m_pClient->IsNpcInfoExtended(), IsExtendedKind(kind));
    EXPECT_EQ(ListedNpcs(), std::vector<int32_t>{5});
    const NPC& added = NpcAt(5);
    EXPECT_EQ(added.m_index, 5);
    EXPECT_EQ(added.m_spawnId, 0x12345678);
    EXPECT_EQ(added.m_orientation, 1024);
    EXPECT_EQ(added.m_targetOrientation, 1024);
    ASSERT_TRUE(added.IsReady());
    EXPECT_EQ(added.m_type->id, TYPE_WALKER);
    EXPECT_EQ(added.m_readyAnim, 808);
    EXPECT_EQ(added.m_turnLeftAnim, 823);
    EXPECT_EQ(added.m_walkRightAnim, 822);
    // Far from its empty route head: placed, not walked.
    EXPECT_EQ(added.m_routeX[0], LOCAL_X + npc.dx);
    EXPECT_EQ(added.m_routeZ[0], LOCAL_Z + npc.dz);
    EXPECT_EQ(added.m_routeLength, 0);
    EXPECT_EQ(added.m_fineX, (LOCAL_X + npc.dx) * 128 + 64);
    EXPECT_EQ(added.m_lastUpdateCycle, FIRST_CYCLE);
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{35, 5, TYPE_WALKER, 7, 500000}, {50, 5, TYPE_WALKER, 7, 500000}}));
    EXPECT_EQ(added.m_pHighlight, &highlights.GetChannel(zun::HighlightCategory::NPC, 1));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewNpcLayoutTest, testing::Values(6, 92, 95, 91));

TEST_F(NpcInfoTest, KnownNpcsStayWalkRunAndCrawl)
{
    AddNpcs({Walker(1), Walker(2), Walker(3), Walker(4)});
    m_pClient->SetCycle(m_pClient->GetCycle() + 1);
    PeerNpcInfo message(false, false);
    message.KnownCount(4);
    message.Unchanged();
    message.Walk(4, false);
    message.Run(1, 2, false);
    message.Crawl(6, false);
    message.EndNew();
    ASSERT_TRUE(Send(6, message));

    EXPECT_EQ(ListedNpcs(), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(NpcAt(1).m_routeLength, 0);
    EXPECT_EQ(NpcAt(2).m_routeX[0], LOCAL_X + 1);
    EXPECT_EQ(NpcAt(2).m_routeSpeed[0], 1);
    EXPECT_EQ(NpcAt(3).m_routeLength, 2);
    EXPECT_EQ(NpcAt(3).m_routeX[0], LOCAL_X + 1);
    EXPECT_EQ(NpcAt(3).m_routeZ[0], LOCAL_Z + 2);
    EXPECT_EQ(NpcAt(3).m_routeSpeed[0], 2);
    EXPECT_EQ(NpcAt(4).m_routeZ[0], LOCAL_Z - 1);
    EXPECT_EQ(NpcAt(4).m_routeSpeed[0], 0);
    for (const int32_t index : {1, 2, 3, 4}) {
        EXPECT_EQ(NpcAt(index).m_lastUpdateCycle, m_pClient->GetCycle()) << index;
    }
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{50, 2, TYPE_WALKER, 7, 500000},
                                                    {50, 3, TYPE_WALKER, 7, 500000},
                                                    {50, 4, TYPE_WALKER, 7, 500000}}));
}

TEST_F(NpcInfoTest, CountZeroRemovesEveryKnownNpc)
{
    AddNpcs({Walker(1), Walker(2), Walker(3)});
    zun::EntityOverlays& overlays = m_pClient->GetEntityOverlays();
    const int32_t first = overlays.AllocateSlot();
    const int32_t second = overlays.AllocateSlot();
    const int32_t other = overlays.AllocateSlot();
    NpcAt(2).m_overlays = {first, second};
    m_pClient->SetCycle(m_pClient->GetCycle() + 1);
    PeerNpcInfo message(false, false);
    message.KnownCount(0);
    ASSERT_TRUE(Send(6, message));

    EXPECT_EQ(m_pClient->GetNpcCount(), 0);
    for (const int32_t index : {1, 2, 3}) {
        EXPECT_EQ(m_pClient->GetNpcRef(index), nullptr) << index;
    }
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{36, 1, TYPE_WALKER, 7, 500000},
                                                    {36, 2, TYPE_WALKER, 7, 500000},
                                                    {36, 3, TYPE_WALKER, 7, 500000}}));
    EXPECT_EQ(m_log.removedOverlays, (std::vector<int32_t>{first, second}));
    EXPECT_FALSE(overlays.IsValid(first));
    EXPECT_FALSE(overlays.IsValid(second));
    EXPECT_TRUE(overlays.IsValid(other));
}

TEST_F(NpcInfoTest, EntitiesDroppedByLoginCompletionOrReconnectGiveTheirOverlaysBack)
{
    struct Case {
        const char* what;
        void (Client::*complete)();
        bool npcsDropped;
    };
    const Case cases[] = {
        {"login completion", &Client::CompleteLogin, true},
        {"reconnect", &Client::CompleteReconnect, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zun::EntityOverlays& overlays = m_pClient->GetEntityOverlays();
        const int32_t npcSlot = overlays.AllocateSlot();
        const int32_t playerSlot = overlays.AllocateSlot();
        // The first and last slots of the table: the clear reaches both.
        const int32_t lastNpc = Client::NPC_SLOT_COUNT - 1;
        const int32_t lastNpcSlot = overlays.AllocateSlot();
        m_pClient->GetEntities().SetNpc(1, vmk::make_shared<zun::NPC>());
        m_pClient->GetEntities().GetNpcRef(1)->m_overlays = {npcSlot};
        m_pClient->GetEntities().SetNpc(lastNpc, vmk::make_shared<zun::NPC>());
        m_pClient->GetEntities().GetNpcRef(lastNpc)->m_overlays = {lastNpcSlot};
        m_pClient->CreatePlayer(7)->m_overlays = {playerSlot};
        (m_pClient.get()->*c.complete)();
        EXPECT_EQ(m_pClient->GetEntities().GetPlayerRef(7), nullptr);
        EXPECT_FALSE(overlays.IsValid(playerSlot));
        EXPECT_EQ(overlays.IsValid(npcSlot), !c.npcsDropped);
        EXPECT_EQ(overlays.IsValid(lastNpcSlot), !c.npcsDropped);
        EXPECT_EQ(m_pClient->GetEntities().GetNpcRef(1) == nullptr, c.npcsDropped);
        EXPECT_EQ(m_pClient->GetEntities().GetNpcRef(lastNpc) == nullptr, c.npcsDropped);
        EXPECT_TRUE(m_log.triggers.empty()) << "no removal triggers";
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
    }
    zun::tidemark::g_accountFolderName.clear();
}

TEST_F(NpcInfoTest, AfterLoginCompletionTheNpcListStartsEmpty)
{
    AddNpcs({Walker(1), Walker(2)});
    m_pClient->CompleteLogin();
    zun::tidemark::g_accountFolderName.clear();
    EXPECT_EQ(m_pClient->GetNpcCount(), 0);
    // The records the messages made go with the list.
    EXPECT_EQ(m_pClient->GetNpcRef(1), nullptr);
    EXPECT_EQ(m_pClient->GetNpcRef(2), nullptr);
    // The new session's first NPC message counts from none.
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    m_pClient->GetEntities().SetLocalPlayer(vmk::make_shared<zun::Player>());
    m_pClient->GetLocalPlayer()->Teleport(LOCAL_X, LOCAL_Z);
    AddNpcs({Walker(1), Walker(3)});
    EXPECT_EQ(ListedNpcs(), (std::vector<int32_t>{1, 3}));
    // The next login drops them too, the slot used before as well.
    m_pClient->CompleteLogin();
    zun::tidemark::g_accountFolderName.clear();
    EXPECT_EQ(m_pClient->GetNpcRef(1), nullptr);
    EXPECT_EQ(m_pClient->GetNpcRef(3), nullptr);
}

TEST_F(NpcInfoTest, RemovedAndAddedAgainInOneMessageKeepsItsObject)
{
    PeerNewNpc first = Walker(5);
    first.direction = 1;
    AddNpcs({first});
    const NPC* pBefore = m_pClient->GetNpcRef(5).get();
    // The type's highlight list holds the NPC once, and a message that does
    // not make it anew adds it no second time.
    zun::HighlightManager& highlights = m_pClient->GetHighlightManager();
    highlights.AddNpcType(TYPE_WALKER, 0, false);
    ASSERT_EQ(highlights.GetNpcTypeTable().at(uint32_t(TYPE_WALKER)).m_npcs.size(), 1u);
    m_pClient->SetCycle(m_pClient->GetCycle() + 1);
    PeerNpcInfo message(false, false);
    message.KnownCount(1);
    message.Remove();
    PeerNewNpc again = Walker(5, 1, 0);
    again.direction = 6;
    message.New(again);
    message.EndNew();
    ASSERT_TRUE(Send(6, message));

    EXPECT_EQ(m_pClient->GetNpcRef(5).get(), pBefore);
    EXPECT_EQ(ListedNpcs(), std::vector<int32_t>{5});
    // Not new: the facing stays, no creation trigger, a walk of one tile.
    EXPECT_EQ(NpcAt(5).m_orientation, 1024);
    EXPECT_EQ(NpcAt(5).m_routeLength, 1);
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{50, 5, TYPE_WALKER, 7, 500000}}));
    EXPECT_EQ(highlights.GetNpcTypeTable().at(uint32_t(TYPE_WALKER)).m_npcs.size(), 1u);
}

struct LeftoverCase {
    int bitsLeft;
    const char* text;
};

class LeftoverBitsTest : public NpcInfoTest, public testing::WithParamInterface<LeftoverCase> {};

// Six unchanged NPCs take 14 bits; what follows starts an entry for NPC 7.
// At most 26 bits are padding and never read (the bytes they fill are then
// left over); more are an entry, here a cut one.
TEST_P(LeftoverBitsTest, NewEntryIsReadOnlyFromTwentySevenBitsOn)
{
    const LeftoverCase& c = GetParam();
    AddNpcs({Walker(1), Walker(2), Walker(3), Walker(4), Walker(5), Walker(6)});
    m_pClient->SetCycle(m_pClient->GetCycle() + 1);
    PeerNpcInfo message(false, false);
    message.KnownCount(6);
    for (int i = 0; i < 6; ++i) {
        message.Unchanged();
    }
    message.Writer().Bits(7, 15);
    message.Writer().Bits(0, c.bitsLeft - 15);
    ASSERT_EQ(message.Bytes().size() * 8, size_t(14 + c.bitsLeft));
    EXPECT_FALSE(Send(6, message));
    ASSERT_EQ(g_npcWarnings.size(), 1u);
    EXPECT_NE(g_npcWarnings[0].find(c.text), std::string::npos) << g_npcWarnings[0];
    EXPECT_EQ(m_pClient->GetNpcRef(7), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bits, LeftoverBitsTest,
                         testing::Values(LeftoverCase{26, "gnp1 pos : 2 psize : 5"},
                                         LeftoverCase{34, "new NPC 7 cut short"}));

TEST_F(NpcInfoTest, StandardLayoutReadsForcedMovementUnderFlag0x20)
{
    AddNpcs({Walker(5, 2, 3)});
    PeerNpcBlock block;
    block.forceMove = PeerNpcBlock::ForceMove{-1, 2, -3, 4, 10, 20, 1536};
    ASSERT_TRUE(SendBlock(block));
    const NPC& npc = NpcAt(5);
    EXPECT_EQ(npc.m_forceMoveStartX, LOCAL_X + 2 - 1);
    EXPECT_EQ(npc.m_forceMoveStartZ, LOCAL_Z + 3 + 2);
    EXPECT_EQ(npc.m_forceMoveEndX, LOCAL_X + 2 - 3);
    EXPECT_EQ(npc.m_forceMoveEndZ, LOCAL_Z + 3 + 4);
    EXPECT_EQ(npc.m_forceMoveStartCycle, m_pClient->GetCycle() + 10);
    EXPECT_EQ(npc.m_forceMoveEndCycle, m_pClient->GetCycle() + 20);
    EXPECT_EQ(npc.m_forceMoveDirection, 1536);
    EXPECT_EQ(npc.m_routeLength, 1);
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{50, 5, TYPE_WALKER, 7, 500000}}));
}

TEST_F(NpcInfoTest, ExtendedLayoutFlag0x20OnlyAnnouncesTheSecondByte)
{
    AddNpcs({Walker(5)});
    PeerNpcBlock bare;
    bare.secondByte = true;
    ASSERT_TRUE(SendBlock(bare, zun::test::PEER_KIND_NPC_INFO_SMALL_EXT));
    EXPECT_EQ(NpcAt(5).m_forceMoveDirection, 0);
    EXPECT_TRUE(g_npcWarnings.empty());

    PeerNpcBlock moved;
    moved.forceMove = PeerNpcBlock::ForceMove{0, 0, 1, 1, 0, 5, 512};
    ASSERT_TRUE(SendBlock(moved, zun::test::PEER_KIND_NPC_INFO_SMALL_EXT));
    EXPECT_EQ(NpcAt(5).m_forceMoveDirection, 512);
}

TEST_F(NpcInfoTest, KindSixAfterAnExtendedKindIsDecodedExtended)
{
    PeerNpcInfo extended(true, false);
    extended.KnownCount(0);
    ASSERT_TRUE(Send(zun::test::PEER_KIND_NPC_INFO_SMALL_EXT, extended));
    PeerNpcInfo small(true, false);
    small.KnownCount(0);
    PeerNewNpc npc = Walker(9, -4, 5);
    npc.direction = 3;
    npc.update = true;
    small.New(npc);
    small.EndNew();
    PeerNpcBlock block;
    block.combatLevel = 77;
    small.Block(block);
    ASSERT_TRUE(Send(zun::test::PEER_KIND_NPC_INFO_SMALL, small));
    EXPECT_EQ(NpcAt(9).m_routeX[0], LOCAL_X - 4);
    EXPECT_EQ(NpcAt(9).m_routeZ[0], LOCAL_Z + 5);
    EXPECT_EQ(NpcAt(9).m_orientation, 512);
    EXPECT_EQ(NpcAt(9).m_combatLevel, 77);
}

struct FaceCase {
    const char* name;
    int32_t tileDx;
    int32_t tileDz;
    int32_t angle;
};

class FaceCoordTest : public NpcInfoTest, public testing::WithParamInterface<FaceCase> {};

TEST_P(FaceCoordTest, FacesTheCoordinateUnlessItIsItsOwn)
{
    const FaceCase& c = GetParam();
    AddNpcs({Walker(5)});
    PeerNpcBlock block;
    // Absolute half tiles of the tile's centre.
    block.faceCoord = PeerNpcBlock::FaceCoord{static_cast<uint16_t>(2 * (3200 + LOCAL_X + c.tileDx) + 1),
                                              static_cast<uint16_t>(2 * (3200 + LOCAL_Z + c.tileDz) + 1), 1};
    ASSERT_TRUE(SendBlock(block, zun::test::PEER_KIND_NPC_INFO_LARGE_EXT));
    EXPECT_EQ(NpcAt(5).m_faceCoordAngle, c.angle);
    EXPECT_TRUE(NpcAt(5).m_instantTurn);
}

// The angle is truncated towards zero, as the server's own computation is.
INSTANTIATE_TEST_SUITE_P(Targets, FaceCoordTest,
                         testing::Values(FaceCase{"OwnTile", 0, 0, -1}, FaceCase{"East", 1, 0, 1537},
                                         FaceCase{"West", -1, 0, 511}, FaceCase{"North", 0, 1, 1023},
                                         FaceCase{"South", 0, -1, 0}),
                         [](const testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

struct SeqCase {
    const char* name;
    int32_t current;
    int32_t next;
    int32_t seq;
    int32_t frame;
    int32_t delay;
    int32_t loops;
};

class SeqStartTest : public NpcInfoTest, public testing::WithParamInterface<SeqCase> {};

TEST_P(SeqStartTest, StartRuleByReplayModeAndPriority)
{
    const SeqCase& c = GetParam();
    AddNpcs({Walker(5)});
    NPC& npc = NpcAt(5);
    npc.m_seq = c.current;
    npc.m_seqFrame = 3;
    npc.m_seqDelay = 0;
    npc.m_seqLoops = 2;
    PeerNpcBlock block;
    block.sequence = PeerNpcBlock::Sequence{static_cast<uint16_t>(c.next), 6};
    ASSERT_TRUE(SendBlock(block));
    EXPECT_EQ(npc.m_seq, c.seq);
    EXPECT_EQ(npc.m_seqFrame, c.frame);
    EXPECT_EQ(npc.m_seqDelay, c.delay);
    EXPECT_EQ(npc.m_seqLoops, c.loops);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SeqStartTest,
    testing::Values(SeqCase{"SameReplayModeTwoKeepsFrameAndDelay", SEQ_REPLAY_KEEPS, SEQ_REPLAY_KEEPS, SEQ_REPLAY_KEEPS, 3, 0, 0},
                    SeqCase{"SameReplayModeOneRestarts", SEQ_REPLAY_RESTARTS, SEQ_REPLAY_RESTARTS, SEQ_REPLAY_RESTARTS, 0, 6, 0},
                    SeqCase{"SameReplayModeZeroChangesNothing", SEQ_REPLAY_IGNORES, SEQ_REPLAY_IGNORES, SEQ_REPLAY_IGNORES, 3, 0, 2},
                    SeqCase{"HigherPriorityStarts", SEQ_LOW, SEQ_HIGH, SEQ_HIGH, 0, 6, 0},
                    SeqCase{"LowerPriorityWaits", SEQ_HIGH, SEQ_LOW, SEQ_HIGH, 3, 0, 2},
                    SeqCase{"NoneStops", SEQ_HIGH, 65535, -1, 0, 6, 0}),
    [](const testing::TestParamInfo<SeqCase>& info) { return std::string(info.param.name); });

TEST_F(NpcInfoTest, ExtendedBlocksApplyInTheirOrder)
{
    AddNpcs({Walker(5)});
    PeerNpcBlock block;
    block.transform = TYPE_STATUE;
    block.spotAnim = PeerNpcBlock::SpotAnim{321, -20, 4};
    block.faceEntity = 65535;
    block.text = "Hello";
    block.hits = true;
    block.hitmarks = {{1, 30, std::nullopt, 2}, {-1, 0, std::nullopt, 0}, {1, 5, std::make_pair(7u, 9u), 1}};
    block.headBars = {{1, 10, 3, 200, 100}, {2, 0, 0, 60, 0}, {2, 32767, 0, 0, 0}};
    block.tint = PeerNpcBlock::Tint{5, 15, 10, 20, 30, 40};
    NpcAt(5).m_orientation = 700;
    ASSERT_TRUE(SendBlock(block, zun::test::PEER_KIND_NPC_INFO_LARGE_EXT));
    const NPC& npc = NpcAt(5);
    const int32_t cycle = m_pClient->GetCycle();
    EXPECT_EQ(npc.m_type->id, TYPE_STATUE);
    EXPECT_EQ(npc.m_size, 2);
    // A transformation leaves the facing alone even at turn speed 0.
    EXPECT_EQ(npc.m_orientation, 700);
    EXPECT_EQ(npc.m_spotAnim, 321);
    EXPECT_EQ(npc.m_spotAnimHeight, -20);
    EXPECT_EQ(npc.m_spotAnimStartCycle, cycle + 4);
    EXPECT_EQ(npc.m_spotAnimFrame, -1);
    EXPECT_EQ(npc.m_faceEntity, -1);
    EXPECT_EQ(npc.m_overheadText, "Hello");
    EXPECT_EQ(npc.m_hitmarkValue[0], 30);
    EXPECT_EQ(npc.m_hitmarkEndCycle[0], cycle + 2 + 40);
    EXPECT_EQ(npc.m_hitmarkType[1], -1);
    EXPECT_EQ(npc.m_hitmarkType2[2], 7);
    EXPECT_EQ(npc.m_hitmarkValue2[2], 9);
    ASSERT_EQ(npc.m_headBars.size(), 1u);
    const zun::HeadBarUpdate& update = npc.m_headBars.front()->GetUpdates().front();
    EXPECT_EQ(update.m_startCycle, cycle + 3);
    EXPECT_EQ(update.m_startFill, 200);
    EXPECT_EQ(update.m_endFill, 100);
    EXPECT_EQ(npc.m_tintStartCycle, cycle + 5);
    EXPECT_EQ(npc.m_tintEndCycle, cycle + 15);
    EXPECT_EQ(npc.m_tintHue, 10);
    EXPECT_EQ(npc.m_tintAmount, 40);
}

struct LimitCase {
    const char* name;
    // Builds the state and returns the message that breaks the limit.
    std::function<PeerNpcInfo(NpcInfoTest&)> build;
    const char* text;
};

class NpcLimitTest : public NpcInfoTest, public testing::WithParamInterface<LimitCase> {
public:
    void Add(const std::vector<PeerNewNpc>& npcs) { AddNpcs(npcs); }
    Client& GetClient() { return *m_pClient; }
};

std::vector<PeerNewNpc> Walkers(uint32_t first, uint32_t count, bool update)
{
    std::vector<PeerNewNpc> npcs;
    for (uint32_t i = 0; i < count; ++i) {
        PeerNewNpc npc;
        npc.index = first + i;
        npc.type = TYPE_WALKER;
        npc.update = update;
        npcs.push_back(npc);
    }
    return npcs;
}

TEST_P(NpcLimitTest, RefusedWithItsText)
{
    const LimitCase& c = GetParam();
    const PeerNpcInfo message = c.build(*this);
    g_npcWarnings.clear();
    GetClient().SetCycle(GetClient().GetCycle() + 1);
    zun::tidemark::CheckedPacket payload(message.Bytes().data(), message.Bytes().size());
    EXPECT_FALSE(GetClient().HandleNpcInfo(6, payload));
    ASSERT_EQ(g_npcWarnings.size(), 1u);
    EXPECT_NE(g_npcWarnings[0].find(c.text), std::string::npos) << g_npcWarnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Limits, NpcLimitTest,
    testing::Values(
        LimitCase{"MoreThanKnown",
                  [](NpcInfoTest&) {
                      PeerNpcInfo m(false, false);
                      m.KnownCount(3);
                      return m;
                  },
                  "Received more npcs (3) than expected (0)"},
        LimitCase{"UpdateBlocks",
                  [](NpcInfoTest&) {
                      PeerNpcInfo m(false, false);
                      m.KnownCount(0);
                      for (const PeerNewNpc& npc : Walkers(1, 251, true)) {
                          m.New(npc);
                      }
                      m.EndNew();
                      return m;
                  },
                  "more than 250 NPC update blocks"},
        LimitCase{"Removals",
                  [](NpcInfoTest& test) {
                      static_cast<NpcLimitTest&>(test).Add(Walkers(1, 1001, false));
                      PeerNpcInfo m(false, false);
                      m.KnownCount(0);
                      return m;
                  },
                  "more than 1000 NPC removals"},
        LimitCase{"KnownWithoutNpc",
                  [](NpcInfoTest& test) {
                      auto& t = static_cast<NpcLimitTest&>(test);
                      t.Add(Walkers(5, 1, false));
                      t.GetClient().GetEntities().SetNpc(5, nullptr);
                      PeerNpcInfo m(false, false);
                      m.KnownCount(1);
                      m.Unchanged();
                      return m;
                  },
                  "known NPC 5 has no NPC"},
        LimitCase{"BytesAfterTheLastBlock",
                  [](NpcInfoTest&) {
                      PeerNpcInfo m(false, false);
                      m.KnownCount(0);
                      m.Writer().U8(1);
                      m.Writer().U8(2);
                      return m;
                  },
                  "gnp1 pos : 1 psize : 3"},
        LimitCase{"BlockCutShort",
                  [](NpcInfoTest&) {
                      PeerNpcInfo m(false, false);
                      m.KnownCount(0);
                      for (const PeerNewNpc& npc : Walkers(5, 1, true)) {
                          m.New(npc);
                      }
                      m.EndNew();
                      return m;
                  },
                  "update block of NPC 5 cut short"},
        LimitCase{"NewNpcCutShort",
                  [](NpcInfoTest&) {
                      PeerNpcInfo m(false, false);
                      m.KnownCount(0);
                      m.Writer().Bits(5, 15);
                      m.Writer().Bits(0, 16);
                      return m;
                  },
                  "new NPC 5 cut short"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(NpcInfoTest, RemovingAnEmptySlotDoesNothing)
{
    m_pClient->RemoveNpc(5);
    m_pClient->RemoveNpc(-1);
    m_pClient->RemoveNpc(Client::NPC_SLOT_COUNT);
    EXPECT_TRUE(m_log.triggers.empty());
}

TEST_F(NpcInfoTest, ListPositionsAreBoundedByTheCount)
{
    AddNpcs({Walker(1), Walker(2), Walker(3)});
    m_pClient->SetCycle(m_pClient->GetCycle() + 1);
    PeerNpcInfo message(false, false);
    message.KnownCount(1);
    message.Unchanged();
    message.EndNew();
    ASSERT_TRUE(Send(6, message));
    EXPECT_EQ(m_pClient->GetNpcIndexAt(0), 1);
    // Positions 1 and 2 still hold the old indices, which are gone.
    EXPECT_EQ(m_pClient->GetNpcIndexAt(1), -1);
    EXPECT_EQ(m_pClient->GetNpcIndexAt(-1), -1);
    EXPECT_EQ(m_pClient->GetNpcRef(2), nullptr);
    EXPECT_EQ(m_pClient->GetNpcRef(-1), nullptr);
    EXPECT_EQ(m_pClient->GetNpcRef(Client::NPC_SLOT_COUNT), nullptr);
}

} // namespace
