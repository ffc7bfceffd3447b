// The dispatcher over a real connection to the test game server: messages
// from ServerConnection::Receive to their handlers, the in-game tick's limit
// of messages, and the answers that go back.

#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"
#include "tests/support/gamepeer/PeerZoneMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using client_test::g_nowMs;
using test::GamePeerSession;

constexpr int32_t KIND_PING_ANSWER = 100;

class ServerMessageDispatchTest : public ConnectedClientHarness {
protected:
    // Many messages in one write: (kind, payload) each.
    void SendMessages(std::vector<std::pair<int, PeerBytes>> messages)
    {
        m_peer.Run([messages = std::move(messages)](GamePeerSession& session) {
            PeerBytes bytes;
            for (const auto& [kind, payload] : messages) {
                const PeerBytes frame = session.Frame(kind, payload);
                bytes.insert(bytes.end(), frame.begin(), frame.end());
            }
            return session.Send(bytes);
        });
    }

    // Waits until the connection's reader has taken `bytes` of payloads.
    bool WaitForPayloadBytes(uint64_t bytes)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (m_pConnection->GetBytesReceived() < bytes) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Takes messages until one is handled; false at the deadline.
    bool HandleNext()
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (!m_pClient->HandleServerMessage()) {
            if (m_pClient->GetState() != Client::CLIENT_STATE_GAME || std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(ServerMessageDispatchTest, AnInGameTickTakesAtMostAHundredMessages)
{
    ConnectClient();
    std::vector<std::pair<int, PeerBytes>> messages;
    for (int i = 0; i < 150; ++i) {
        messages.push_back({i % 2 == 0 ? 15 : 72, i % 2 == 0 ? PeerBytes{1} : PeerBytes{}});
    }
    SendMessages(std::move(messages));
    ASSERT_TRUE(WaitForPayloadBytes(75));
    // No more bytes come: everything the tick may take is there.
    ASSERT_TRUE(m_peer.WaitIdle());

    m_pClient->UpdateGame();
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(m_pClient->HandleServerMessage()) << "message " << 100 + i << " waits for the next tick";
    }
    EXPECT_FALSE(m_pClient->HandleServerMessage()) << "nothing more: the client stays connected";
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_GAME);
}

TEST_F(ServerMessageDispatchTest, EveryTakenMessageStampsItsTimeIgnoredKindsIncluded)
{
    ConnectClient();
    SendMessages({{15, {9}}, {72, {1, 2, 3}}, {0, {'h', 'i', 0}}});
    for (int i = 0; i < 3; ++i) {
        g_nowMs += 10;
        ASSERT_TRUE(HandleNext()) << i;
        EXPECT_EQ(m_pClient->GetLastServerMessageTime(), g_nowMs) << i;
    }
}

TEST_F(ServerMessageDispatchTest, TheTickStopsAtTheMessageThatEndsTheSession)
{
    struct Row {
        int kind;
        PeerBytes payload;
        int32_t state;
    };
    const PeerBytes switchWorld = {'w', '2', '.', 'e', 'x', 0, 0, 2, 0, 0, 0, 0};
    const Row rows[] = {
        {50, {}, Client::CLIENT_STATE_TITLE},
        {60, {3}, Client::CLIENT_STATE_TITLE},
        {67, switchWorld, Client::CLIENT_STATE_WORLD_HOP_WAIT},
    };
    for (const Row& row : rows) {
        ConnectClient();
        // A reboot timer after the ending message would set the countdown.
        SendMessages({{15, {0}}, {row.kind, row.payload}, {71, {0x00, 0x85}}});
        ASSERT_TRUE(WaitForPayloadBytes(1 + row.payload.size() + 2)) << row.kind;
        m_pClient->UpdateGame();
        EXPECT_EQ(m_pClient->GetState(), row.state) << row.kind;
        EXPECT_EQ(m_pClient->GetSession().GetRebootCountdown(), 0) << row.kind;
        m_pClient->SetServerConnection(nullptr);
        // The next row's login comes on a new connection.
        m_peer.Close();
    }
    EXPECT_EQ(m_pClient->GetServerConnection(), nullptr);
}

// The tick's location step follows its messages: a change they queue is
// applied in the same tick.
TEST_F(ServerMessageDispatchTest, TheTickAppliesTheLocationChangesItsMessagesQueued)
{
    ConnectClient();
    const PeerBytes add = test::PeerZoneLocAdd({1, 2}, 905, 10, 3).payload;
    SendMessages({{test::PEER_KIND_SET_ZONE_BASE, test::PeerSetZoneBase(40, 48)},
                  {test::PEER_KIND_ZONE_LOC_ADD, add}});
    ASSERT_TRUE(WaitForPayloadBytes(2 + add.size()));
    ASSERT_TRUE(m_peer.WaitIdle());
    m_pClient->UpdateGame();
    ASSERT_EQ(m_pClient->GetBuildArea().GetLocChanges().size(), 1u);
    const LocChange& change = m_pClient->GetBuildArea().GetLocChanges()[0];
    EXPECT_EQ(std::tie(change.m_x, change.m_z, change.m_newId, change.m_newRotation), std::make_tuple(41, 50, 905, 3));
    EXPECT_EQ(change.m_startDelay, -1);
}

TEST_F(ServerMessageDispatchTest, APingIsAnsweredWithBothValuesTheSecondLittleEndian)
{
    ConnectClient();
    SendMessages({{17, {0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0}}});
    m_peer.ReceiveClientMessages(1);
    ASSERT_TRUE(HandleNext());
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    const std::vector<test::PeerClientMessage> answers = m_peer.GetClientMessages();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].m_kind, KIND_PING_ANSWER);
    // No logic loop measures ticks here: 0 ticks per second.
    EXPECT_EQ(answers[0].m_payload, (PeerBytes{0, 0, 0x01, 0x02, 0x03, 0x04, 0xD0, 0xC0, 0xB0, 0xA0}));
}

TEST_F(ServerMessageDispatchTest, ShutdownLeavesNoMessageBufferHandedOut)
{
    ConnectClient();
    const int32_t smallBefore = PacketPool::GetHandedOut(0);
    const int32_t largeBefore = PacketPool::GetHandedOut(1);
    // Answers and window statuses the writer may or may not have sent yet.
    SendMessages({{17, {1, 2, 3, 4, 5, 6, 7, 8}}, {17, {8, 7, 6, 5, 4, 3, 2, 1}}});
    ASSERT_TRUE(HandleNext());
    ASSERT_TRUE(HandleNext());
    for (int i = 0; i < 5; ++i) {
        m_pClient->SendWindowStatus();
    }
    // The connection still holds the messages' buffers.
    EXPECT_GT(PacketPool::GetHandedOut(0), smallBefore);
    m_pClient->Quit();
    m_pClient->Shutdown();
    EXPECT_EQ(m_pClient->GetServerConnection(), nullptr);
    EXPECT_EQ(PacketPool::GetHandedOut(0), 0);
    EXPECT_EQ(PacketPool::GetHandedOut(1), 0);
    EXPECT_EQ(largeBefore, 0);
}

TEST_F(ServerMessageDispatchTest, AConnectionClosedByTheServerIsFoundLostAndTheClientReconnects)
{
    ConnectClient();
    m_peer.Close();
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (m_pClient->GetState() == Client::CLIENT_STATE_GAME && std::chrono::steady_clock::now() < deadline) {
        m_pClient->UpdateGame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_RECONNECT);
}

} // namespace
} // namespace zun::tidemark::testing_connection
