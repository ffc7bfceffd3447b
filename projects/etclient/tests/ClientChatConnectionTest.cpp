// What the client's chat sends to the test game server: the friend and ignore
// list requests.

#include "projects/etclient/Client.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

class ClientChatConnectionTest : public ConnectedClientHarness {
protected:
    // In the game state with a local player named "Me".
    void ConnectClient()
    {
        ConnectedClientHarness::ConnectClient();
        if (HasFatalFailure()) {
            return;
        }
        m_pClient->GetEntities().SetLocalPlayer(m_pClient->CreatePlayer(1));
        m_pClient->GetLocalPlayer()->m_displayName = "Me";
    }

    // A request's payload as the server frames it (after its length byte).
    static PeerBytes TextPayload(const std::string& text, PeerBytes extra = {})
    {
        PeerBytes bytes(text.begin(), text.end());
        bytes.push_back(0);
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        return bytes;
    }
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
