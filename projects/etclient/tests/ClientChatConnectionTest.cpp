// What the client's chat sends to the test game server: the friend and ignore
// list requests.

#include "projects/etclient/Client.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/tests/ConnectionHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using client_test::g_nowMs;

class ClientChatConnectionTest : public ConnectionHarness {
protected:
    void SetUp() override
    {
        ConnectionHarness::SetUp();
        g_nowMs = 7000000;
        Client::SetClock(&client_test::TestNowMs);
        m_pClient = std::make_unique<Client>(nullptr, ClientServices::MakeNull());
        m_pClient->m_lastLogicPassMs = g_nowMs;
    }
    void TearDown() override
    {
        m_pClient.reset();
        Client::SetClock(nullptr);
        ConnectionHarness::TearDown();
    }

    // Logs a connection of the client's own in at the peer and hands it to
    // the client, in the game state with a local player.
    void ConnectClient()
    {
        ExpectLogin();
        m_peer.SendLoginSuccess(GamePeer::LoginSuccess{});
        auto pConnection = vmk::make_unique<ServerConnection>();
        std::unique_ptr<LoginState> state = NewAttempt();
        pConnection->Connect(state);
        state = Await(*pConnection);
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET);
        WriteLoginMessage(*state);
        pConnection->Connect(state);
        state = Await(*pConnection);
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(pConnection->GetConnectionState(), ConnectionState::CONNECTED);
        m_pClient->SetServerConnection(std::move(pConnection));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->m_localPlayer = m_pClient->CreatePlayer(1);
        m_pClient->m_localPlayer->m_displayName = "Me";
    }

    static std::unique_ptr<LoginState> Await(ServerConnection& connection)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (connection.GetConnectionState() == ConnectionState::CONNECTING) {
            connection.ProcessEvents();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no login result within the deadline";
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return connection.TakeLoginState();
    }

    // A request's payload as the server frames it (after its length byte).
    static PeerBytes TextPayload(const std::string& text, PeerBytes extra = {})
    {
        PeerBytes bytes(text.begin(), text.end());
        bytes.push_back(0);
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        return bytes;
    }

    std::unique_ptr<Client> m_pClient;
};

// Each request reaches the server as its kind with the length byte and the
// text as the lists built them; the kind cipher stays in step across them.
TEST_F(ClientChatConnectionTest, ListRequestsReachTheServer)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(4);
    SocialLists& lists = m_pClient->GetSocialLists();
    lists.AddFriend("Ann");
    lists.AddIgnore("Pest");
    lists.SetFriendRank("Ann", 4);
    // The server's ignore list names Pest: a removal is sent.
    const PeerBytes ignoreList = {0, 'P', 'e', 's', 't', 0, 0, 0};
    ServerMessage message;
    message.m_kind = SocialLists::SERVER_MESSAGE_IGNORE_LIST;
    message.p = CheckedPacket(ignoreList.data(), ignoreList.size());
    ASSERT_TRUE(m_pClient->ApplyServerMessage(message));
    lists.RemoveIgnore("Pest");
    ASSERT_TRUE(m_peer.WaitForClientMessages(4));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].m_kind, SocialLists::CLIENT_MESSAGE_ADD_FRIEND);
    EXPECT_EQ(sent[0].m_payload, TextPayload("Ann"));
    EXPECT_EQ(sent[1].m_kind, SocialLists::CLIENT_MESSAGE_ADD_IGNORE);
    EXPECT_EQ(sent[1].m_payload, TextPayload("Pest"));
    EXPECT_EQ(sent[2].m_kind, SocialLists::CLIENT_MESSAGE_SET_FRIEND_RANK);
    // The rank byte is -rank - 128.
    EXPECT_EQ(sent[2].m_payload, TextPayload("Ann", {124}));
    EXPECT_EQ(sent[3].m_kind, SocialLists::CLIENT_MESSAGE_REMOVE_IGNORE);
    EXPECT_EQ(sent[3].m_payload, TextPayload("Pest"));
    EXPECT_EQ(lists.GetIgnoreList().GetCount(), 0);
}

} // namespace
} // namespace zun::tidemark::testing_connection
