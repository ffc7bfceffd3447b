#include "projects/etclient/Client.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/state/ChatSentenceCase.h"
#include "projects/etclient/tests/EntityTestSupport.h"
#include "libs/tidemark/quorl3/client/social/IgnoreList.h"
#include "tests/support/gamepeer/PeerHuffman.h"
#include "tests/support/gamepeer/PeerPlayerMessages.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using zun::Client;
using zun::ClientServices;
using zun::Player;
using zun::ReceivePlayerPositions;
using zun::entitytest::EntityLog;
using zun::entitytest::EntityRecords;
using zun::entitytest::RecordingEntities;
using zun::test::PeerLowRecord;
using zun::test::PeerPlayerBlock;
using zun::test::PeerPlayerInfo;
using zun::test::PeerPlayerView;
using zun::test::PeerUpdateWriter;
using Trigger = EntityLog::Trigger;
using Change = PeerPlayerView::Change;
using Action = PeerPlayerView::Action;

constexpr int32_t LOCAL_INDEX = 5;
constexpr int32_t OTHER_INDEX = 7;
constexpr int32_t ORIGIN_X = 3200;
constexpr int32_t ORIGIN_Z = 3232;
// The local player's tile in the build area.
constexpr int32_t LOCAL_TILE_X = 50;
constexpr int32_t LOCAL_TILE_Z = 60;
constexpr int32_t INFO_CYCLE = 100;
constexpr int32_t INFO_SEQ_LOW = 14;  // priority 2
constexpr int32_t INFO_SEQ_HIGH = 13; // priority 8

std::vector<std::string> g_playerInfoWarnings;

// A small appearance block with `name`.
std::vector<uint8_t> NamedAppearance(const std::string& name)
{
    PeerUpdateWriter w;
    w.U8(0);
    w.U8(0xFF);
    w.U8(0xFF);
    for (int slot = 0; slot < 12; ++slot) {
        w.U8(0);
    }
    for (int colour = 0; colour < 5; ++colour) {
        w.U8(0);
    }
    for (int animation = 0; animation < 7; ++animation) {
        w.U16(808);
    }
    w.Text(name);
    w.U8(90);
    w.U16(1200);
    w.U8(0);
    return w.Bytes();
}

Action Record(std::function<void(PeerPlayerInfo&)> write, Change change = Change::None)
{
    return Action{std::move(write), change};
}

// Public: the failure table's cases reach into it.
class PlayerInfoTest : public testing::Test {
public:
    void SetUp() override
    {
        g_playerInfoWarnings.clear();
        m_previousSink =
            zun::tidemark::g_gameServerWarnings.SetSink([](const char* message) { g_playerInfoWarnings.emplace_back(message); });
        zun::testcontent::SeqFields high;
        high.priority = 8;
        zun::testcontent::SeqFields low;
        low.priority = 2;
        m_records.Seq(INFO_SEQ_HIGH, high).Seq(INFO_SEQ_LOW, low);
        zun::testcontent::HitmarkFields hit;
        hit.duration = 40;
        m_records.Hitmark(1, hit).Headbar(1, {}).Headbar(2, {});
        m_records.Serve();
        StartSession();
    }
    // A new client logged in, with the view the server has after the login.
    void StartSession()
    {
        m_pClient = nullptr;
        m_view = PeerPlayerView(LOCAL_INDEX);
        m_log = EntityLog();
        ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        services.m_pEntities = vmk::make_unique<RecordingEntities>(m_log);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->GetBuildArea().SetMapBase(ORIGIN_X, ORIGIN_Z);
        m_pClient->SetCycle(INFO_CYCLE);
        m_pClient->GetEntities().SetLocalPlayerIndex(LOCAL_INDEX);
        Positions().Reset();
        // Every other index in coarse square (0, 0) at level 0 but OTHER_INDEX's,
        // which is at level 1.
        PeerUpdateWriter login;
        login.Bits(uint32_t(ORIGIN_X + LOCAL_TILE_X) << 14 | uint32_t(ORIGIN_Z + LOCAL_TILE_Z), 30);
        for (int32_t index = 1; index < 2048; ++index) {
            if (index != LOCAL_INDEX) {
                login.Bits(index == OTHER_INDEX ? 1u << 16 : 0u, 18);
            }
        }
        zun::tidemark::CheckedPacket section(login.Bytes().data(), login.Bytes().size());
        ASSERT_TRUE(Positions().InitFromLogin(*m_pClient, section));
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        EntityRecords::Drop();
        zun::tidemark::g_gameServerWarnings.SetSink(m_previousSink);
    }

    ReceivePlayerPositions& Positions() { return m_pClient->GetPlayerPositions(); }
    bool Send(const PeerPlayerInfo& message)
    {
        zun::tidemark::CheckedPacket payload(message.Bytes().data(), message.Bytes().size());
        return m_pClient->HandlePlayerInfo(payload);
    }
    // Composes and sends one message; blocks go after the sections.
    bool Send(const std::map<int, Action>& actions, const std::vector<PeerPlayerBlock>& blocks = {})
    {
        PeerPlayerInfo message = m_view.Compose(actions);
        for (const PeerPlayerBlock& block : blocks) {
            message.Block(block);
        }
        return Send(message);
    }
    // OTHER_INDEX enters high resolution at a build-area tile with a name, and
    // the triggers are forgotten.
    void AddOther(int32_t x = 20, int32_t z = 30)
    {
        PeerLowRecord enter;
        enter.x = uint32_t(ORIGIN_X + x);
        enter.z = uint32_t(ORIGIN_Z + z);
        enter.update = true;
        PeerPlayerBlock block;
        block.appearance = NamedAppearance("Bea");
        ASSERT_TRUE(Send({{OTHER_INDEX, Record([enter](PeerPlayerInfo& m) { m.Low(enter); }, Change::Enters)}}, {block}))
            << testing::PrintToString(g_playerInfoWarnings);
        m_log.triggers.clear();
    }
    // A message in which OTHER_INDEX's record flags its update blocks.
    bool SendBlock(const PeerPlayerBlock& block)
    {
        return Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.UpdateOnly(); })}}, {block});
    }
    Player& At(int32_t index) { return *m_pClient->GetEntities().GetPlayer(uint32_t(index)); }
    std::vector<int32_t> HighList()
    {
        const int32_t* pList = Positions().GetHighResolutionList();
        return std::vector<int32_t>(pList, pList + Positions().GetHighResolutionCount());
    }

    EntityRecords m_records;
    EntityLog m_log;
    std::unique_ptr<Client> m_pClient;
    PeerPlayerView m_view{LOCAL_INDEX};
    zun::WarningChannel::Sink m_previousSink = nullptr;
};

TEST_F(PlayerInfoTest, APlayerEntersFromItsCoarseSquareAndTheTriggersRunAddedFirst)
{
    PeerLowRecord enter;
    enter.x = ORIGIN_X + 20;
    enter.z = ORIGIN_Z + 30;
    enter.update = true;
    PeerPlayerBlock block;
    block.appearance = NamedAppearance("Bea");
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([enter](PeerPlayerInfo& m) { m.Low(enter); }, Change::Enters)}}, {block}))
        << testing::PrintToString(g_playerInfoWarnings);

    const Player& other = At(OTHER_INDEX);
    EXPECT_EQ(other.m_index, OTHER_INDEX);
    EXPECT_EQ(other.m_routeX[0], 20);
    EXPECT_EQ(other.m_routeZ[0], 30);
    EXPECT_EQ(other.m_fineX, 20 * 128 + 64);
    EXPECT_EQ(other.m_level, 1);
    EXPECT_EQ(other.m_faceEntity, -1);
    EXPECT_EQ(other.m_displayName, "Bea");
    EXPECT_TRUE(Positions().HasCachedAppearance(OTHER_INDEX));
    EXPECT_EQ(HighList(), (std::vector<int32_t>{LOCAL_INDEX, OTHER_INDEX}));
    // The local player was added by the login; the new one is in both lists.
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{41, LOCAL_INDEX, -1, -1, 500000},
                                                    {41, OTHER_INDEX, -1, -1, 500000},
                                                    {49, OTHER_INDEX, -1, -1, 500000}}));
    EXPECT_EQ(Positions().GetAddedCount(), 0);
    EXPECT_TRUE(g_playerInfoWarnings.empty());
}

TEST_F(PlayerInfoTest, EveryoneStillTakesOneRunPerPass)
{
    PeerPlayerInfo message = m_view.Compose({});
    // Pass 0: the local player, a run of 0 (3 bits, one byte); pass 3 the
    // 2046 others: 0, selector 3 and 2045 in 11 bits, padded to 2 bytes.
    EXPECT_EQ(message.Bytes(), (std::vector<uint8_t>{0x00, 0x7F, 0xF4}));
    ASSERT_TRUE(Send(message)) << testing::PrintToString(g_playerInfoWarnings);
    // Everyone was skipped: the next message walks pass 1 and pass 2 and is
    // read as the view writes it.
    AddOther();
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.Walk(4, false); })}})) << testing::PrintToString(g_playerInfoWarnings);
    EXPECT_EQ(At(OTHER_INDEX).m_routeX[0], 21);
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{49, OTHER_INDEX, -1, -1, 500000}}));
}

TEST_F(PlayerInfoTest, MovesFollowTheWalkRunAndJumpTables)
{
    AddOther(20, 30);
    struct Case {
        const char* name;
        std::function<void(PeerPlayerInfo&)> write;
        int32_t x;
        int32_t z;
        int32_t level;
    };
    // Each case moves from where the one before left the player.
    const Case cases[] = {
        {"walk south-west", [](PeerPlayerInfo& m) { m.Walk(0, false); }, 19, 29, 1},
        {"walk north-east", [](PeerPlayerInfo& m) { m.Walk(7, false); }, 20, 30, 1},
        {"run 0", [](PeerPlayerInfo& m) { m.Run(0, false); }, 18, 28, 1},
        {"run 15", [](PeerPlayerInfo& m) { m.Run(15, false); }, 20, 30, 1},
        {"run 9", [](PeerPlayerInfo& m) { m.Run(9, false); }, 18, 31, 1},
        {"near jump, negative deltas", [](PeerPlayerInfo& m) { m.JumpNear(1, -16, -3, false); }, 2, 28, 2},
        {"near jump, positive deltas", [](PeerPlayerInfo& m) { m.JumpNear(3, 15, 4, false); }, 17, 32, 1},
        // 3217 + 16379 wraps to 3212.
        {"far jump wraps", [](PeerPlayerInfo& m) { m.JumpFar(2, 16379, 1, false); }, 12, 33, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Send({{OTHER_INDEX, Record(c.write)}})) << testing::PrintToString(g_playerInfoWarnings);
        EXPECT_EQ(At(OTHER_INDEX).m_routeX[0], c.x);
        EXPECT_EQ(At(OTHER_INDEX).m_routeZ[0], c.z);
        EXPECT_EQ(At(OTHER_INDEX).m_level, c.level);
        EXPECT_FALSE(At(OTHER_INDEX).m_hasPendingMove);
    }
}

TEST_F(PlayerInfoTest, TheLocalPlayerNearTheEdgeIsPlacedNotWalked)
{
    Player& local = At(LOCAL_INDEX);
    for (const int32_t fineX : {1535, 1536}) {
        SCOPED_TRACE(fineX);
        local.Teleport(12, LOCAL_TILE_Z);
        local.m_fineX = fineX;
        ASSERT_TRUE(Send({{LOCAL_INDEX, Record([](PeerPlayerInfo& m) { m.Walk(4, false); })}}));
        EXPECT_EQ(local.m_routeX[0], 13);
        EXPECT_EQ(local.m_routeLength, fineX == 1535 ? 0 : 1);
    }
    // A jump changes the level shown with the local player's.
    ASSERT_TRUE(Send({{LOCAL_INDEX, Record([](PeerPlayerInfo& m) { m.JumpNear(2, 0, 0, false); })}}));
    EXPECT_EQ(m_pClient->GetCurrentLevel(), 2);
}

TEST_F(PlayerInfoTest, APendingMoveWaitsForTheBlocksAndTakesTheirSpeed)
{
    AddOther(20, 30);
    m_log.route = {{21, 30}, {22, 30}};
    struct Case {
        const char* name;
        std::optional<int8_t> speed;
        std::optional<int8_t> speedOverride;
        int32_t routeLength;
        size_t routeRequests;
    };
    const Case cases[] = {
        // The speed block of the same group comes first: 2 runs.
        {"speed block", 2, std::nullopt, 2, 1},
        {"override 127 places", std::nullopt, 127, 0, 0},
        {"override walks", 2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        At(OTHER_INDEX).Teleport(20, 30);
        m_log.routeRequests.clear();
        PeerPlayerBlock block;
        block.speed = c.speed;
        block.speedOverride = c.speedOverride;
        ASSERT_TRUE(Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.Walk(4, true); })}}, {block}));
        EXPECT_EQ(At(OTHER_INDEX).m_routeX[0], 21);
        EXPECT_EQ(At(OTHER_INDEX).m_routeLength, c.routeLength);
        EXPECT_EQ(m_log.routeRequests.size(), c.routeRequests);
    }
}

TEST_F(PlayerInfoTest, LeavingKeepsACoarsePositionAndReenteringRestoresThePlayer)
{
    AddOther(20, 30);
    At(OTHER_INDEX).m_orientation = 700;
    At(OTHER_INDEX).m_faceEntity = 32768 + 9;
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.ToLowResolution(); }, Change::Leaves)}}));
    EXPECT_EQ(m_pClient->GetEntities().GetPlayerRef(OTHER_INDEX), nullptr);
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{42, OTHER_INDEX, -1, -1, 500000}}));
    EXPECT_EQ(Positions().GetLowResolutionPosition(OTHER_INDEX), 1u << 28);
    EXPECT_EQ(Positions().GetSavedOrientation(OTHER_INDEX), 700);
    EXPECT_EQ(HighList(), (std::vector<int32_t>{LOCAL_INDEX}));

    m_log.triggers.clear();
    PeerLowRecord enter;
    enter.x = ORIGIN_X + 40;
    enter.z = ORIGIN_Z + 41;
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([enter](PeerPlayerInfo& m) { m.Low(enter); }, Change::Enters)}}));
    const Player& back = At(OTHER_INDEX);
    EXPECT_EQ(back.m_orientation, 700);
    EXPECT_EQ(back.m_faceEntity, 32768 + 9);
    EXPECT_EQ(back.m_displayName, "Bea"); // the cached appearance
    EXPECT_EQ(back.m_routeX[0], 40);
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{41, OTHER_INDEX, -1, -1, 500000}, {49, OTHER_INDEX, -1, -1, 500000}}));
    // Entered in pass 3, walked in pass 1 next time.
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.Walk(1, false); })}})) << testing::PrintToString(g_playerInfoWarnings);
    EXPECT_EQ(At(OTHER_INDEX).m_routeZ[0], 40);
}

TEST_F(PlayerInfoTest, ANegativeTileStaysOutOfTheLevelBits)
{
    AddOther(20, 30);
    At(OTHER_INDEX).Teleport(-ORIGIN_X - 1, 30);
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.ToLowResolution(); }, Change::Leaves)}}));
    const uint32_t position = Positions().GetLowResolutionPosition(OTHER_INDEX);
    EXPECT_EQ(position >> 28, 1u);
    EXPECT_EQ(position >> 14 & 0xFF, 0xFFu);
    EXPECT_EQ(position & ~(3u << 28 | 0xFFu << 14 | 0xFFu), 0u);
}

TEST_F(PlayerInfoTest, LowResolutionChangesWrapEachField)
{
    struct Case {
        const char* name;
        PeerLowRecord record;
        uint32_t level;
        uint32_t x;
        uint32_t z;
    };
    const auto record = [](PeerLowRecord::Kind kind, uint32_t levelDelta, uint32_t direction, uint32_t dx,
                           uint32_t dz) {
        PeerLowRecord r;
        r.kind = kind;
        r.levelDelta = levelDelta;
        r.direction = direction;
        r.dx = dx;
        r.dz = dz;
        return r;
    };
    // From level 1, coarse (0, 0); each case from where the last left it.
    const Case cases[] = {
        {"level", record(PeerLowRecord::Kind::Level, 3, 0, 0, 0), 0, 0, 0},
        {"step south-west wraps", record(PeerLowRecord::Kind::Step, 1, 0, 0, 0), 1, 255, 255},
        {"step north-east wraps back", record(PeerLowRecord::Kind::Step, 3, 7, 0, 0), 0, 0, 0},
        {"move", record(PeerLowRecord::Kind::Move, 2, 0, 250, 10), 2, 250, 10},
        {"move wraps", record(PeerLowRecord::Kind::Move, 3, 0, 10, 250), 1, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PeerLowRecord r = c.record;
        ASSERT_TRUE(Send({{OTHER_INDEX, Record([r](PeerPlayerInfo& m) { m.Low(r); })}})) << testing::PrintToString(g_playerInfoWarnings);
        const uint32_t position = Positions().GetLowResolutionPosition(OTHER_INDEX);
        EXPECT_EQ(position >> 28, c.level);
        EXPECT_EQ(position >> 14 & 0xFF, c.x);
        EXPECT_EQ(position & 0xFF, c.z);
        EXPECT_EQ(position & ~(3u << 28 | 0xFFu << 14 | 0xFFu), 0u);
    }
    // Only the login's own trigger: nobody moved.
    EXPECT_EQ(m_log.triggers, (std::vector<Trigger>{{41, LOCAL_INDEX, -1, -1, 500000}}));
}

TEST_F(PlayerInfoTest, ANestedRecordMovesTheSquareBeforeTheTileIsTaken)
{
    PeerLowRecord move;
    move.kind = PeerLowRecord::Kind::Move;
    move.levelDelta = 1;
    move.dx = 1;
    PeerLowRecord enter;
    enter.x = 5;
    enter.z = ORIGIN_Z + 30;
    enter.nested = {move};
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([enter](PeerPlayerInfo& m) { m.Low(enter); }, Change::Enters)}}))
        << testing::PrintToString(g_playerInfoWarnings);
    EXPECT_EQ(At(OTHER_INDEX).m_routeX[0], 8192 + 5 - ORIGIN_X);
    EXPECT_EQ(At(OTHER_INDEX).m_level, 2);
}

// Each message the client cannot follow ends the connection with a warning
// and runs no trigger, also none left over from before it.
TEST_F(PlayerInfoTest, AMessageThatCannotBeFollowedRunsNoTrigger)
{
    struct Case {
        const char* name;
        std::function<PeerPlayerInfo(PlayerInfoTest&)> message;
        const char* warning;
    };
    const auto nestedEnter = [](int depth) {
        PeerLowRecord record;
        for (int i = 0; i < depth; ++i) {
            // Moved, not copied: copying the chain at every level costs
            // depth squared records.
            PeerLowRecord outer;
            outer.nested.push_back(std::move(record));
            record = std::move(outer);
        }
        return record;
    };
    const Case cases[] = {
        {"stationary run past the pass",
         [](PlayerInfoTest&) {
             PeerPlayerInfo m;
             m.Stationary(1);
             return m;
         },
         "numstationary non-zero at 0 of getplayerpositions - 1"},
        {"local player to low resolution",
         [](PlayerInfoTest& t) {
             return t.m_view.Compose({{LOCAL_INDEX, Record([](PeerPlayerInfo& m) { m.ToLowResolution(); }, Change::Leaves)}});
         },
         "Self was moved to low resolution!"},
        {"a player already there enters",
         [](PlayerInfoTest& t) {
             t.m_pClient->CreatePlayer(OTHER_INDEX);
             return t.m_view.Compose(
                 {{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.Low(PeerLowRecord{}); }, Change::Enters)}});
         },
         "high res player when expecting low res"},
        {"a byte too many",
         [](PlayerInfoTest& t) {
             PeerPlayerInfo m = t.m_view.Compose({});
             m.Writer().U8(0);
             return m;
         },
         "Did not consume the correct number of bytes! 4 expected, 3 actual"},
        {"cut in a pass",
         [](PlayerInfoTest& t) {
             PeerPlayerInfo m = t.m_view.Compose({});
             PeerPlayerInfo cut;
             cut.Writer().U8(m.Bytes()[0]);
             cut.Writer().U8(m.Bytes()[1]);
             return cut;
         },
         "position pass 3 cut short"},
        {"update blocks cut short",
         [](PlayerInfoTest& t) { return t.m_view.Compose({{LOCAL_INDEX, Record([](PeerPlayerInfo& m) { m.UpdateOnly(); })}}); },
         "update blocks of player 5 cut short"},
        {"nested entry", [nestedEnter](PlayerInfoTest& t) {
             const PeerLowRecord record = nestedEnter(1);
             return t.m_view.Compose({{OTHER_INDEX, Record([record](PeerPlayerInfo& m) { m.Low(record); }, Change::Enters)}});
         },
         "nested low resolution record of player 7 enters high resolution"},
        {"deep nesting", [nestedEnter](PlayerInfoTest& t) {
             const PeerLowRecord record = nestedEnter(3000);
             return t.m_view.Compose({{OTHER_INDEX, Record([record](PeerPlayerInfo& m) { m.Low(record); }, Change::Enters)}});
         },
         "nested low resolution record of player 7 enters high resolution"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartSession();
        g_playerInfoWarnings.clear();
        const PeerPlayerInfo message = c.message(*this);
        EXPECT_FALSE(Send(message));
        ASSERT_EQ(g_playerInfoWarnings.size(), 1u);
        EXPECT_NE(g_playerInfoWarnings[0].find(c.warning), std::string::npos) << g_playerInfoWarnings[0];
        EXPECT_TRUE(m_log.triggers.empty());
        EXPECT_EQ(Positions().GetAddedCount(), 0);
        EXPECT_EQ(Positions().GetMovedCount(), 0);
        EXPECT_EQ(Positions().GetUpdateCount(), 0);
    }
}

TEST_F(PlayerInfoTest, BlocksLandInThePlayersFields)
{
    AddOther(20, 30);
    PeerPlayerBlock block;
    block.spotAnim = PeerPlayerBlock::SpotAnim{301, -12, 5};
    block.hits = true;
    block.hitmarks = {{1, 25, std::nullopt, 3}, {-1, 0, std::nullopt, 7}};
    block.headBars = {{1, 10, 2, 200, 100}, {2, 0, 0, 50, 0}};
    block.orientation = 3000;
    block.sequence = PeerPlayerBlock::Sequence{INFO_SEQ_LOW, 4};
    block.tint = PeerPlayerBlock::Tint{2, 9, 11, 22, 33, 44};
    block.faceEntity = 32768 + 3;
    block.menuTexts = std::array<std::string, 3>{"Sir", "the Bold", "(away)"};
    ASSERT_TRUE(SendBlock(block)) << testing::PrintToString(g_playerInfoWarnings);
    const Player& other = At(OTHER_INDEX);
    const int32_t cycle = INFO_CYCLE;
    EXPECT_EQ(other.m_spotAnim, 301);
    EXPECT_EQ(other.m_spotAnimHeight, -12);
    EXPECT_EQ(other.m_spotAnimStartCycle, cycle + 5);
    EXPECT_EQ(other.m_spotAnimFrame, -1);
    EXPECT_EQ(other.m_hitmarkType[0], 1);
    EXPECT_EQ(other.m_hitmarkValue[0], 25);
    ASSERT_EQ(other.m_headBars.size(), 2u);
    // At rest: the facing is taken at once, masked.
    EXPECT_EQ(other.m_orientation, 3000 & 2047);
    EXPECT_EQ(other.m_faceCoordAngle, -1);
    EXPECT_EQ(other.m_seq, INFO_SEQ_LOW);
    EXPECT_EQ(other.m_seqDelay, 4);
    EXPECT_EQ(other.m_tintStartCycle, cycle + 2);
    EXPECT_EQ(other.m_tintEndCycle, cycle + 9);
    EXPECT_EQ(other.m_tintHue, 11);
    EXPECT_EQ(other.m_tintSaturation, 22);
    EXPECT_EQ(other.m_tintLightness, 33);
    EXPECT_EQ(other.m_tintAmount, 44);
    EXPECT_EQ(other.m_faceEntity, 32768 + 3);
    EXPECT_EQ(other.m_namePrefix, "Sir");
    EXPECT_EQ(other.m_nameSuffix, "the Bold");
    EXPECT_EQ(other.m_menuSuffix, "(away)");

    // A lower priority does not replace a running sequence; a walking
    // player keeps the facing for later; 65535 faces nobody.
    At(OTHER_INDEX).m_routeLength = 2;
    PeerPlayerBlock second;
    second.sequence = PeerPlayerBlock::Sequence{INFO_SEQ_HIGH, 0};
    second.orientation = 100;
    second.faceEntity = 65535;
    ASSERT_TRUE(SendBlock(second));
    EXPECT_EQ(other.m_seq, INFO_SEQ_HIGH);
    EXPECT_EQ(other.m_orientation, 3000 & 2047);
    EXPECT_EQ(other.m_faceCoordAngle, 100);
    EXPECT_EQ(other.m_faceEntity, -1);
    PeerPlayerBlock third;
    third.sequence = PeerPlayerBlock::Sequence{INFO_SEQ_LOW, 0};
    ASSERT_TRUE(SendBlock(third));
    EXPECT_EQ(other.m_seq, INFO_SEQ_HIGH);
}

TEST_F(PlayerInfoTest, ForceMoveStartsFromThePendingTileWhenThereIsOne)
{
    AddOther(20, 30);
    PeerPlayerBlock block;
    block.forceMove = PeerPlayerBlock::ForceMove{-3, 4, 5, -6, 10, 20, 4095};
    // Only the second mask byte's bit: 0x02 then 0x10.
    PeerPlayerInfo message = m_view.Compose({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.UpdateOnly(); })}});
    message.Block(block);
    EXPECT_EQ(message.Bytes()[message.Bytes().size() - 12], 0x02);
    EXPECT_EQ(message.Bytes()[message.Bytes().size() - 11], 0x10);
    ASSERT_TRUE(Send(message));
    const Player& other = At(OTHER_INDEX);
    EXPECT_EQ(other.m_forceMoveStartX, 17);
    EXPECT_EQ(other.m_forceMoveStartZ, 34);
    EXPECT_EQ(other.m_forceMoveEndX, 25);
    EXPECT_EQ(other.m_forceMoveEndZ, 24);
    EXPECT_EQ(other.m_forceMoveStartCycle, INFO_CYCLE + 10);
    EXPECT_EQ(other.m_forceMoveEndCycle, INFO_CYCLE + 20);
    EXPECT_EQ(other.m_forceMoveDirection, 2047);
    EXPECT_EQ(other.m_routeLength, 1);

    // With a pending walk to (21, 30) the offsets count from there, and the
    // walk is applied after the block.
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.Walk(4, true); })}}, {block}));
    EXPECT_EQ(other.m_forceMoveStartX, 18);
    EXPECT_EQ(other.m_routeX[0], 21);
}

TEST_F(PlayerInfoTest, OddBlocksAreWarnedAboutAndTheRestIsRead)
{
    AddOther(20, 30);
    const Player& other = At(OTHER_INDEX);
    struct Case {
        const char* name;
        PeerPlayerBlock block;
        const char* warning;
    };
    PeerPlayerBlock crown;
    crown.chat = PeerPlayerBlock::Chat{0x0102, 9, 0, {1, 2, 3}};
    crown.orientation = 1000;
    PeerPlayerBlock emptyAppearance;
    emptyAppearance.appearance = std::vector<uint8_t>{};
    emptyAppearance.orientation = 1000;
    PeerPlayerBlock face;
    face.faceEntity = 34816;
    face.orientation = 1000;
    const Case cases[] = {
        {"crown 9", crown, "crown 9 dropped"},
        {"appearance of length 0", emptyAppearance, "the old appearance is kept"},
        {"face entity of player 2048", face, "faces player 2048"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_playerInfoWarnings.clear();
        At(OTHER_INDEX).m_orientation = 0;
        ASSERT_TRUE(SendBlock(c.block));
        ASSERT_EQ(g_playerInfoWarnings.size(), 1u);
        EXPECT_NE(g_playerInfoWarnings[0].find(c.warning), std::string::npos) << g_playerInfoWarnings[0];
        EXPECT_EQ(other.m_orientation, 1000);
        EXPECT_EQ(other.m_displayName, "Bea");
        EXPECT_EQ(other.m_faceEntity, -1);
    }
}

TEST_F(PlayerInfoTest, ChatOfAPlayerWithoutAppearanceIsSkippedByItsLength)
{
    PeerLowRecord enter;
    enter.x = ORIGIN_X + 20;
    enter.z = ORIGIN_Z + 30;
    enter.update = true;
    PeerPlayerBlock block;
    block.chat = PeerPlayerBlock::Chat{0, 0, 0, {0x81, 0x82, 0x83, 0x84}};
    block.orientation = 512;
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([enter](PeerPlayerInfo& m) { m.Low(enter); }, Change::Enters)}}, {block}))
        << testing::PrintToString(g_playerInfoWarnings);
    EXPECT_EQ(At(OTHER_INDEX).m_orientation, 512);
    EXPECT_TRUE(At(OTHER_INDEX).m_overheadText.empty());
}

// Chat lengths: a to p short codes, every other byte a long one.
std::vector<uint8_t> ChatCodeLengths()
{
    std::vector<uint8_t> lengths(256, 10);
    for (int byte = 'a'; byte <= 'p'; ++byte) {
        lengths[size_t(byte)] = 5;
    }
    return lengths;
}

class PlayerChatTest : public PlayerInfoTest {
public:
    void SetUp() override
    {
        PlayerInfoTest::SetUp();
        m_pClient->SetHuffman(zun::game::Huffman(std::span<const uint8_t>(m_lengths.data(), m_lengths.size())));
        AddOther(20, 30);
    }
    std::vector<uint8_t> Encode(const std::string& text) const
    {
        return *m_peerCodec.Encode(std::vector<uint8_t>(text.begin(), text.end()));
    }
    bool SendChat(const std::string& text, uint8_t crown = 0, uint8_t autoChat = 0)
    {
        PeerPlayerBlock block;
        block.chat = PeerPlayerBlock::Chat{0x0203, crown, autoChat, Encode(text)};
        return SendBlock(block);
    }

    const std::vector<uint8_t> m_lengths = ChatCodeLengths();
    const zun::test::PeerHuffman m_peerCodec{m_lengths};
};

TEST_F(PlayerChatTest, PublicChatIsShownInSentenceCaseWithItsEffects)
{
    ASSERT_TRUE(SendChat("  hello. how ARE <you>? ", 0, 1)) << testing::PrintToString(g_playerInfoWarnings);
    const Player& other = At(OTHER_INDEX);
    EXPECT_EQ(other.m_overheadText, "Hello. How Are <lt>you<gt>?");
    EXPECT_EQ(other.m_chatColour, 2);
    EXPECT_EQ(other.m_chatEffect, 3);
    EXPECT_TRUE(other.m_chatAutoFlag);
    EXPECT_FALSE(other.m_chatFiltered);
    EXPECT_EQ(other.m_overheadTextCycles, 150);
    // The history takes it too, untrimmed: automatic public chat is type 90.
    const auto& message = m_pClient->GetChatHistory().GetByTypeAndLine(90, 0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetPlainText(), "  Hello. How Are <lt>you<gt>? ");
    EXPECT_EQ(message->GetSenderName(), "Bea");
}

TEST_F(PlayerChatTest, ChatIsTakenOnlyFromThoseShownAndNotIgnored)
{
    auto ignore = [](PlayerChatTest& t) {
        t.m_pClient->GetSocialLists().GetIgnoreList().AddEntry(zun::tidemark::PlayerName("bea"),
                                                               zun::tidemark::PlayerName());
    };
    struct Case {
        const char* name;
        std::function<void(PlayerChatTest&)> arrange;
        uint8_t crown;
        bool taken;
    };
    const Case cases[] = {
        {"plain", [](PlayerChatTest&) {}, 0, true},
        {"suppressed", [](PlayerChatTest& t) { t.m_pClient->GetChat().SetPublicChatSuppression(1); }, 0, false},
        {"hidden", [](PlayerChatTest& t) { t.At(OTHER_INDEX).m_hidden = true; }, 0, false},
        {"ignored", ignore, 0, false},
        // Crown 2 is not filterable: the ignore list does not apply.
        {"ignored, crown 2", ignore, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        At(OTHER_INDEX).m_overheadText.clear();
        At(OTHER_INDEX).m_hidden = false;
        m_pClient->GetChat().SetPublicChatSuppression(0);
        m_pClient->GetSocialLists().GetIgnoreList().Clear();
        c.arrange(*this);
        PeerPlayerBlock block;
        block.chat = PeerPlayerBlock::Chat{0, c.crown, 0, Encode("hi there")};
        // The next block is read where the chat's bytes end, taken or not.
        block.orientation = 300;
        ASSERT_TRUE(SendBlock(block)) << testing::PrintToString(g_playerInfoWarnings);
        EXPECT_EQ(At(OTHER_INDEX).m_overheadText, c.taken ? "Hi there" : "");
        EXPECT_EQ(At(OTHER_INDEX).m_orientation, 300);
    }
    m_pClient->GetSocialLists().GetIgnoreList().Clear();
}

TEST_F(PlayerChatTest, TheFilterTextMarksFilterableChatWithoutIt)
{
    m_pClient->GetChat().SetChatFilterText("deal");
    ASSERT_TRUE(SendChat("good DEAL here"));
    EXPECT_FALSE(At(OTHER_INDEX).m_chatFiltered);
    ASSERT_TRUE(SendChat("nothing to see"));
    EXPECT_TRUE(At(OTHER_INDEX).m_chatFiltered);
    ASSERT_TRUE(SendChat("nothing to see", 2));
    EXPECT_FALSE(At(OTHER_INDEX).m_chatFiltered);
}

TEST_F(PlayerChatTest, AChatCutShortDecodesNothingFromWhatFollowsIt)
{
    ASSERT_TRUE(SendChat("a long line of chat text"));
    // The same stream cut to three bytes: its symbols run out, and neither
    // the older chat nor the bytes after it complete them.
    std::vector<uint8_t> cut = Encode("a long line of chat text");
    cut.resize(3);
    PeerPlayerBlock block;
    block.chat = PeerPlayerBlock::Chat{0, 0, 0, cut};
    block.menuTexts = std::array<std::string, 3>{"ponmlkjihgfedcba", "", ""};
    ASSERT_TRUE(SendBlock(block));
    EXPECT_EQ(At(OTHER_INDEX).m_overheadText, "");
    EXPECT_EQ(At(OTHER_INDEX).m_namePrefix, "ponmlkjihgfedcba");
}

TEST_F(PlayerInfoTest, OverheadTextWithATildeIsShownWithoutIt)
{
    AddOther(20, 30);
    PeerPlayerBlock block;
    block.overheadText = "~Hi";
    ASSERT_TRUE(SendBlock(block));
    EXPECT_EQ(At(OTHER_INDEX).m_overheadText, "Hi");
    EXPECT_EQ(At(OTHER_INDEX).m_overheadTextCycles, 150);
}

TEST(ToSentenceCase, SentencesStartUpperCaseAndWordsGoOnLowerCase)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"hello. how ARE you?", "Hello. How Are you?"},
        {"3D stays", "3D stays"},
        {"  lead", "  Lead"},
        {"WOW!what", "Wow!What"},
        {"\xC3\xA9T\xC3\x89", "\xC3\x89t\xC3\xA9"},                  // é T É
        {"\xC5\xA1\xC5\x92", "\xC5\xA0\xC5\x93"},                    // š Œ
        {"\xC3\x9F" "A", "\xC3\x9F" "a"},                             // ß is a letter
        {"a<lt>b", "A<lt>b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zun::ToSentenceCase(c.text), c.expected) << c.text;
    }
}

// An appearance sent again unchanged decodes from the kept copy; one of the
// same length with other bytes is decoded and kept in its place.
TEST_F(PlayerInfoTest, AppearanceSentAgainOrChangedInPlaceDecodesWhatWasSent)
{
    AddOther();
    const struct {
        const char* name;
        int32_t combatLevel; // set on the player before, to see the block decoded
    } steps[] = {{"Bea", 1}, {"Bob", 2}, {"Bob", 3}, {"Bea", 4}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        At(OTHER_INDEX).m_combatLevel = step.combatLevel;
        PeerPlayerBlock block;
        block.appearance = NamedAppearance(step.name);
        ASSERT_TRUE(SendBlock(block)) << testing::PrintToString(g_playerInfoWarnings);
        EXPECT_EQ(At(OTHER_INDEX).m_displayName, step.name);
        EXPECT_EQ(At(OTHER_INDEX).m_combatLevel, 90);
    }
    // What comes back on re-entry is the last block.
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([](PeerPlayerInfo& m) { m.ToLowResolution(); }, Change::Leaves)}}));
    PeerLowRecord enter;
    enter.x = ORIGIN_X + 40;
    enter.z = ORIGIN_Z + 41;
    ASSERT_TRUE(Send({{OTHER_INDEX, Record([enter](PeerPlayerInfo& m) { m.Low(enter); }, Change::Enters)}}));
    EXPECT_EQ(At(OTHER_INDEX).m_displayName, "Bea");
    EXPECT_TRUE(g_playerInfoWarnings.empty());
}

} // namespace
