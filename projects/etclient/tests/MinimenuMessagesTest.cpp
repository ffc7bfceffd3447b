// The minimenu's messages over a real connection to the test game server:
// the continue button's client message and the server's player options.

#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientServices.h"
#include "projects/etclient/drawing/ClientFonts.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using test::GamePeerSession;

constexpr int32_t KIND_CONTINUE = 39;
constexpr int KIND_SET_PLAYER_OPTION = 74;

class MinimenuMessagesTest : public ConnectedClientHarness {
protected:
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

TEST_F(MinimenuMessagesTest, ContinueSendsTheSubIdWithItsLowByteRaisedThenTheComponent)
{
    // Disconnected: nothing is sent and nothing fails.
    m_pClient->SendContinue(0x01230004, 5);

    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    m_pClient->SendContinue(0x01230004, 5);
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, KIND_CONTINUE);
    EXPECT_EQ(sent[0].m_payload, (PeerBytes{0x85, 0x00, 0x04, 0x00, 0x23, 0x01}));
}

TEST_F(MinimenuMessagesTest, TheServersPlayerOptionsReachTheMinimenuAndALoginClearsThem)
{
    m_pClient->GetServices().m_pFonts = vmk::make_unique<ClientFonts>();
    m_pClient->GetServices().m_pFonts->CreateMinimenu(*m_pClient);
    Minimenu* pMenu = m_pClient->GetMinimenu();
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->GetEntryCount(), 1); // "Cancel"

    ConnectClient();
    // Slot 3 (negated), "Trade", priority 0 (negated).
    const PeerBytes payload{uint8_t(-3), 'T', 'r', 'a', 'd', 'e', 0, 0};
    m_peer.Run([payload](GamePeerSession& session) {
        return session.Send(session.Frame(KIND_SET_PLAYER_OPTION, payload));
    });
    ASSERT_TRUE(HandleNext());
    EXPECT_EQ(pMenu->GetPlayerOption(3), "Trade");
    EXPECT_TRUE(pMenu->IsPlayerOptionLow(3));

    pMenu->SetTargetModeFlag(true);
    m_pClient->ResetMinimenu(true);
    EXPECT_EQ(pMenu->GetPlayerOption(3), "");
    EXPECT_FALSE(pMenu->IsTargetMode());
    EXPECT_EQ(pMenu->GetPlayerAttackOption(), 3);
    EXPECT_EQ(pMenu->GetNpcAttackOption(), 3);
}

} // namespace
} // namespace zun::tidemark::testing_connection
