// The in-game tick's own client messages, read back by the test game server:
// the pointer trail (50), the click (3), the typed keys (75), the camera angle
// (102) and the idle logout (66); and a tick that a server message takes out
// of the game sends none of them.

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/ClientEntity.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "tests/support/gamepeer/PeerRegionMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

class ClientGameTickTest : public ConnectedClientHarness {
protected:
    TouchInputController& Input() { return m_pClient->GetTouchInput(); }
    GameInputMessages& Messages() { return m_pClient->GetInput().GetInputMessages(); }
    void SetTrail(const std::vector<std::tuple<int32_t, int32_t, int64_t>>& samples)
    {
        TouchInputController& input = Input();
        input.m_trailCount = int32_t(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            input.m_trailX[i] = std::get<0>(samples[i]);
            input.m_trailY[i] = std::get<1>(samples[i]);
            input.m_trailTimeMs[i] = std::get<2>(samples[i]);
        }
    }
    std::vector<test::PeerClientMessage> Sent(size_t count)
    {
        EXPECT_TRUE(m_peer.WaitForClientMessages(count));
        return m_peer.GetClientMessages();
    }
};

struct TrailCase {
    const char* m_name;
    int32_t m_x;
    int32_t m_y;
    int64_t m_afterMs; // after the last input
    PeerBytes m_payload;
};

// From a last sent position of (100, 100), the last input at 1000 ms.
const std::vector<TrailCase> TRAIL_CASES = {
    // 7 ticks, (+10, -10): one word.
    {"CompactWord", 110, 90, 140, {0, 0, 0x7A, 0x96}},
    // 10 ticks (200 ms and more never takes the word), (+100, -50).
    {"ByteAndDeltas", 200, 50, 205, {5, 0, 0x8A, 0xE4, 0x4E}},
    // 31 ticks, too far for deltas: the position word, y high.
    {"ByteAndPosition", 400, 300, 639, {19, 0, 0xDF, 0x01, 0x2C, 0x01, 0x90}},
    // 32 ticks (640 ms) or more: 0xE000 with the ticks.
    {"LongForm", 400, 300, 700, {0, 0, 0xE0, 0x23, 0x01, 0x2C, 0x01, 0x90}},
    // Off the canvas: 0x80000000 in the long forms.
    {"OffCanvas", -5, 10, 800, {0, 0, 0xE0, 0x28, 0x80, 0x00, 0x00, 0x00}},
    // Older than the last input: no time.
    {"BeforeTheLastInput", 101, 101, -100, {0, 0, 0x08, 0x61}},
};

TEST_F(ClientGameTickTest, EachTrailSampleTakesTheFirstFormThatFits)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(int(TRAIL_CASES.size()));
    for (const TrailCase& c : TRAIL_CASES) {
        Messages().m_lastSentX = 100;
        Messages().m_lastSentY = 100;
        int64_t lastInput = 1000;
        SetTrail({{c.m_x, c.m_y, 1000 + c.m_afterMs}});
        Input().m_pressRecordX = 5;
        Messages().SendPointerTrail(Input(), m_pConnection, lastInput);
        EXPECT_EQ(lastInput, std::max<int64_t>(1000, 1000 + c.m_afterMs)) << c.m_name;
        // The sample sent stays as the trail's only one.
        EXPECT_EQ(Input().m_trailCount, 1) << c.m_name;
    }
    const std::vector<test::PeerClientMessage> sent = Sent(TRAIL_CASES.size());
    ASSERT_EQ(sent.size(), TRAIL_CASES.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].m_kind, 50) << TRAIL_CASES[i].m_name;
        EXPECT_EQ(sent[i].m_payload, TRAIL_CASES[i].m_payload) << TRAIL_CASES[i].m_name;
    }
}

TEST_F(ClientGameTickTest, TheTrailWaitsForFortySamplesOrAClickAndSkipsTheLastSentPosition)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    int64_t lastInput = 0;
    std::vector<std::tuple<int32_t, int32_t, int64_t>> samples;
    for (int32_t i = 0; i < 39; ++i) {
        samples.emplace_back(i, 0, i * 20);
    }
    SetTrail(samples);
    Messages().SendPointerTrail(Input(), m_pConnection, lastInput);
    EXPECT_EQ(Input().m_trailCount, 39) << "no click, 39 samples: they wait";

    samples.emplace_back(38, 0, 39 * 20); // the same place as the one before
    SetTrail(samples);
    Messages().SendPointerTrail(Input(), m_pConnection, lastInput);
    const std::vector<test::PeerClientMessage> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    // 39 samples of 2 bytes (the repeat skipped) and the two timing bytes.
    EXPECT_EQ(sent[0].m_payload.size(), 2u + 39 * 2);
    EXPECT_EQ(sent[0].m_payload[2], 0x08) << "first: 0 ticks, dx +1 from -1, dy +1";
    ASSERT_EQ(Input().m_trailCount, 1);
    EXPECT_EQ(Input().m_trailX[0], 38);
    EXPECT_EQ(Messages().m_lastSentX, 38);
}

TEST_F(ClientGameTickTest, ClickCarriesItsTimeSinceThePreviousClickCappedAt32767)
{
    ConnectClient();
    struct Case {
        int64_t m_timeMs;
        uint8_t m_secondary;
        uint16_t m_field;
    };
    // Clicks in order; the first from a last click at 0.
    const std::vector<Case> cases = {
        {40000, 0, 32767}, // 40 s later
        {40100, 1, 100},
        {39000, 0, 32767}, // stamped before the previous click
    };
    m_peer.ReceiveClientMessages(int(cases.size()));
    for (const Case& c : cases) {
        Input().m_pressRecordX = 300;
        Input().m_pressRecordY = 200;
        Input().m_pressRecordSecondary = c.m_secondary;
        Input().m_pressRecordTimeMs = c.m_timeMs;
        Messages().SendClick(Input(), m_pConnection, 765, 503);
    }
    const std::vector<test::PeerClientMessage> sent = Sent(cases.size());
    ASSERT_EQ(sent.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const uint16_t word = uint16_t((cases[i].m_field << 1) | cases[i].m_secondary);
        EXPECT_EQ(sent[i].m_kind, 3);
        EXPECT_EQ(sent[i].m_payload, PeerBytes({uint8_t(word >> 8), uint8_t(word), 0x01, 0x2C, 0x00, 0xC8})) << i;
    }
}

TEST_F(ClientGameTickTest, TypedKeysCarryTheTimeSinceTheLastKeyTheSecondZero)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    Messages().m_lastKeyTimeMs = 1000;
    Input().m_keyQueueCount = 3;
    Input().m_keyQueueCodes[0] = 13;
    Input().m_keyQueueCodes[1] = -1; // a character, not a key
    Input().m_keyQueueCodes[2] = 85;
    Messages().SendTypedKeys(Input(), m_pConnection, 1000 + 0x123456);
    const std::vector<test::PeerClientMessage> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, 75);
    EXPECT_EQ(sent[0].m_payload, PeerBytes({0x56, 0x34, 0x12, 13, 0, 0, 0, 85}));
}

TEST_F(ClientGameTickTest, AHeldCameraKeySendsTheAngleEveryTwentyTicks)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(3);
    Input().m_keyHeld[97] = 1;
    int32_t ticks = 0;
    for (; ticks < 41; ++ticks) {
        Messages().SendCameraAngle(Input(), m_pConnection, 300, 2047);
    }
    Input().m_keyHeld[97] = 0;
    for (; ticks < 100; ++ticks) {
        Messages().SendCameraAngle(Input(), m_pConnection, 300, 2047);
    }
    const std::vector<test::PeerClientMessage> sent = Sent(3);
    ASSERT_EQ(sent.size(), 3u) << "ticks 1, 21 and 41; none after the key was let go";
    EXPECT_EQ(sent[0].m_kind, 102);
    EXPECT_EQ(sent[0].m_payload, PeerBytes({0xAC, 0x01, 0x7F, 0x07}));
}

TEST_F(ClientGameTickTest, FiveMinutesWithoutInputSendTheIdleLogoutOnEveryTick)
{
    ConnectClient();
    m_pClient->GetInput().SetLastInputTimeMs(client_test::g_nowMs);
    m_peer.ReceiveClientMessages(2);
    client_test::g_nowMs += 299999;
    m_pClient->UpdateGame();
    EXPECT_EQ(m_pClient->GetSession().GetLogoutCountdown(), 0);
    client_test::g_nowMs += 1;
    m_pClient->GetSession().SetLastLogicPassMs(client_test::g_nowMs);
    m_pClient->UpdateGame();
    EXPECT_EQ(m_pClient->GetSession().GetLogoutCountdown(), 250);
    m_pClient->UpdateGame();
    EXPECT_EQ(m_pClient->GetSession().GetLogoutCountdown(), 250);
    const std::vector<test::PeerClientMessage> sent = Sent(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_kind, 66);
    EXPECT_EQ(sent[1].m_kind, 66);
}

// A region rebuild moves the client to the map build during the messages:
// the rest of the tick, its client messages with it, is skipped.
TEST_F(ClientGameTickTest, LeavingTheGameDuringTheMessagesEndsTheTick)
{
    ConnectClient();
    m_pClient->GetInput().SetLastInputTimeMs(-1);
    m_peer.SendMessage(test::PEER_KIND_REBUILD_REGION, test::BuildRebuildRegion(400, 400, test::PeerRegionKeys(4)));
    ASSERT_TRUE(m_peer.WaitIdle());
    int32_t cycle = m_pClient->GetCycle();
    for (int i = 0; i < 500 && m_pClient->GetState() == Client::CLIENT_STATE_GAME; ++i) {
        // The camera message's countdown runs in every tick that gets as
        // far as the client messages.
        Messages().m_cameraCountdown = 5;
        cycle = m_pClient->GetCycle();
        m_pClient->UpdateGame();
        if (m_pClient->GetState() == Client::CLIENT_STATE_GAME) {
            EXPECT_EQ(Messages().m_cameraCountdown, 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_MAP_BUILD);
    EXPECT_EQ(Messages().m_cameraCountdown, 5);
    EXPECT_EQ(m_pClient->GetCycle(), cycle);
}

TEST_F(ClientGameTickTest, OverheadTextsCountDownAndClearAtZero)
{
    ConnectClient();
    auto pShort = m_pClient->GetEntities().CreatePlayer(3);
    pShort->m_overheadText = "short";
    pShort->m_overheadTextCycles = 1;
    auto pDone = m_pClient->GetEntities().CreatePlayer(4);
    pDone->m_overheadText = "kept";
    pDone->m_overheadTextCycles = 0;
    m_pClient->UpdateOverheadTextTimers();
    EXPECT_TRUE(pShort->m_overheadText.empty());
    EXPECT_EQ(pShort->m_overheadTextCycles, 0);
    EXPECT_EQ(std::string(pDone->m_overheadText.c_str()), "kept");
}

} // namespace
} // namespace zun::tidemark::testing_connection
