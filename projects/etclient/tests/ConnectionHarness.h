#pragma once
// The connection's tests run it against the test game server on loopback,
// on this thread as the logic thread. Every wait has a deadline; a deadline
// that runs out fails the test instead of hanging it.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/tidemark/quorl3/statics/LoginKey.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/session/ServerConnection.h"
#include "tests/support/gamepeer/GamePeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace zun::tidemark {

inline void PrintTo(LoginStep step, std::ostream* pOut)
{
    *pOut << "step " << static_cast<int>(step);
}

inline void PrintTo(ConnectionState state, std::ostream* pOut)
{
    static const char* const NAMES[] = {"DISCONNECTED", "CONNECTING", "CONNECTING_IDLE", "CONNECTED"};
    *pOut << NAMES[static_cast<int>(state)];
}

} // namespace zun::tidemark

namespace zun::tidemark::testing_connection {

using test::GamePeer;
using test::PeerBytes;

// The bytes of a received payload.
inline std::vector<uint8_t> PayloadOf(const CheckedPacket& p)
{
    return std::vector<uint8_t>(p.GetData(), p.GetData() + p.GetSize());
}

constexpr auto DEADLINE = std::chrono::seconds(20);
constexpr uint64_t SERVER_SEED = 0x1122334455667788;
constexpr uint32_t SEED_WORDS[4] = {0x01020304, 0xA0B0C0D0, 0xDEADBEEF, 0x00000007};
constexpr const char* USER_NAME = "tester";

class ConnectionHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_TRUE(m_peer.HasLoginKey()) << "tests/fixtures/login-key-private.pem";
    }
    void TearDown() override
    {
        // Whatever the peer found wrong with what the client sent.
        EXPECT_TRUE(m_peer.GetProblems().empty()) << ::testing::PrintToString(m_peer.GetProblems());
    }

    std::unique_ptr<LoginState> NewAttempt(const std::string& address)
    {
        auto state = std::make_unique<LoginState>();
        state->m_address = address;
        return state;
    }
    std::unique_ptr<LoginState> NewAttempt() { return NewAttempt(m_peer.GetAddress()); }

    // Processes events until the state leaves CONNECTING, then takes the
    // result.
    std::unique_ptr<LoginState> AwaitResult()
    {
        if (!WaitWhile(ConnectionState::CONNECTING)) {
            ADD_FAILURE() << "no login result within the deadline";
            return nullptr;
        }
        return m_connection.TakeLoginState();
    }

    // Processes events while the state is `state`; false at the deadline.
    bool WaitWhile(ConnectionState state)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        for (;;) {
            m_connection.ProcessEvents();
            if (m_connection.GetConnectionState() != state) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The next server message; false when none came by the deadline or the
    // connection ended first.
    bool ReceiveWithin(ServerMessage& message)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        for (;;) {
            if (m_connection.Receive(message)) {
                return true;
            }
            if (m_connection.GetConnectionState() != ConnectionState::CONNECTED ||
                std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The login message as the client's login block makes it: clear
    // header, RSA-encrypted inner block with the seed words and the server
    // seed, XTEA-enciphered tail from the user name on.
    static void WriteLoginMessage(LoginState& state, bool reconnect = false)
    {
        for (int i = 0; i < 4; ++i) {
            state.m_seedWords[i] = SEED_WORDS[i];
        }
        zun::Packet inner(500);
        inner.PutUInt8(1);
        for (const uint32_t word : SEED_WORDS) {
            inner.PutInt32(static_cast<int32_t>(word));
        }
        inner.PutInt64(static_cast<int64_t>(state.m_serverSeed));
        if (reconnect) {
            for (int i = 0; i < 4; ++i) {
                inner.PutInt32(100 + i);
            }
        } else {
            inner.PutUInt8(0);
            inner.PutInt32(0);
            inner.PutInt32(0);
            inner.PutUInt8(3);
            inner.PutString("secret");
        }
        inner.RsaEncryptWithZeroByte(LoginKey::GetExponent(), LoginKey::GetModulus());

        LoginMessage& message = state.m_loginMessage;
        if (message.p.GetSize() != 0) {
            PacketPool::Release(message.p);
            message.p.Resize(0);
        }
        message.m_kind = reconnect ? 18 : 16;
        message.m_protocolSize = -2;
        PacketPool::Acquire(message.p, -1);
        Packet& p = message.p;
        p.PutUInt8(static_cast<uint8_t>(message.m_kind));
        p.PutUInt16(0);
        p.PutInt32(204);
        p.PutInt32(1);
        p.PutUInt8(8);
        p.PutUInt8(0);
        p.PutBytes(inner.GetData(), inner.GetPos());
        const int32_t tailStart = static_cast<int32_t>(p.GetPos());
        p.PutString(USER_NAME);
        for (int i = 0; i < 20; ++i) {
            p.PutUInt8(static_cast<uint8_t>(i));
        }
        const int32_t end = static_cast<int32_t>(p.GetPos());
        p.XteaEncrypt(SEED_WORDS, tailStart, end);
        p.SetPos(1);
        p.PutUInt16(static_cast<uint16_t>(end - 3));
        p.SetPos(static_cast<uint64_t>(end));
    }

    // Handshake and login message; the peer's script after the login
    // message decides the result. The peer must have AnswerHandshake and
    // ReadLogin queued.
    std::unique_ptr<LoginState> LogIn(bool oneTimeTokenRequested = false, bool reconnect = false)
    {
        std::unique_ptr<LoginState> state = NewAttempt();
        state->m_oneTimeTokenRequested = oneTimeTokenRequested;
        state->m_reconnect = reconnect;
        m_connection.Connect(state);
        state = AwaitResult();
        if (state == nullptr || state->m_loginProgress != LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET) {
            ADD_FAILURE() << "handshake did not succeed";
            return state;
        }
        WriteLoginMessage(*state, reconnect);
        m_connection.Connect(state);
        return AwaitResult();
    }

    // The peer's part of the handshake and login message.
    void ExpectLogin()
    {
        m_peer.AnswerHandshake(SERVER_SEED);
        m_peer.ReadLogin();
    }

    // Logged in with a first message of kind 0 and no payload.
    void LogInFully()
    {
        ExpectLogin();
        GamePeer::LoginSuccess success;
        m_peer.SendLoginSuccess(success);
        const std::unique_ptr<LoginState> state = LogIn();
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_LOGGED_IN);
        ASSERT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTED);
    }

    GamePeer m_peer;
    // After the peer: destroyed first, so its threads end before the peer.
    ServerConnection m_connection;
};

} // namespace zun::tidemark::testing_connection
