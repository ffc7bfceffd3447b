#pragma once
// A client object over a real connection to the test game server: the
// clock set, the client made with the null services, and `ConnectClient`
// logging a connection of the client's own in at the peer and handing it to
// the client in the game state.

#include "projects/etclient/Client.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/tests/ConnectionHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace zun::tidemark::testing_connection {

class ConnectedClientHarness : public ConnectionHarness {
protected:
    void SetUp() override
    {
        ConnectionHarness::SetUp();
        client_test::g_nowMs = 7000000;
        Client::SetClock(&client_test::TestNowMs);
        m_pClient = std::make_unique<Client>(nullptr, ClientServices::MakeNull());
        m_pClient->GetSession().SetLastLogicPassMs(client_test::g_nowMs);
    }
    void TearDown() override
    {
        m_pClient.reset();
        Client::SetClock(nullptr);
        ConnectionHarness::TearDown();
    }

    // A fatal failure of the test when the login does not go through.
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
        m_pConnection = pConnection.get();
        m_pClient->SetServerConnection(std::move(pConnection));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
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

    std::unique_ptr<Client> m_pClient;
    ServerConnection* m_pConnection = nullptr;
};

} // namespace zun::tidemark::testing_connection
