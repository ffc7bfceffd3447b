#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/tests/ConnectionHarness.h"
#include "tests/support/gamepeer/PeerIsaac.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using Bytes = std::vector<uint8_t>;
using test::GamePeerSession;

using ServerConnectionTest = ConnectionHarness;

// A message of `kind` with `payload`, its length bytes first when the kind
// has them.
ClientMessage MakeMessage(ServerConnection& connection, int32_t kind, const Bytes& payload)
{
    ClientMessage message = ClientMessage::Create(kind, connection.GetOutboundCipher());
    if (message.GetProtocolSize() == -1) {
        message.p.PutUInt8(static_cast<uint8_t>(payload.size()));
    } else if (message.GetProtocolSize() == -2) {
        message.p.PutUInt16(static_cast<uint16_t>(payload.size()));
    }
    message.p.PutBytes(payload.data(), payload.size());
    return message;
}

TEST_F(ServerConnectionTest, ClientMessagesGoOutInOrderWithTheirKindsEnciphered)
{
    LogInFully();
    const std::pair<int32_t, Bytes> sent[] = {
        {0, {1, 2, 3, 4}},
        {4, {9, 9}},
        {45, Bytes(300, 5)},
        {106, Bytes(22, 6)},
        {2, {}},
        {4, {}},
    };
    m_peer.ReceiveClientMessages(static_cast<int>(std::size(sent)));
    uint64_t bytes = 0;
    for (const auto& [kind, payload] : sent) {
        ClientMessage message = MakeMessage(m_connection, kind, payload);
        bytes += message.p.GetPos();
        m_connection.Send(message);
        // Moved into the connection.
        EXPECT_EQ(message.p.GetSize(), 0u);
    }
    ASSERT_TRUE(m_peer.WaitForClientMessages(std::size(sent)));
    const auto received = m_peer.GetClientMessages();
    for (size_t i = 0; i < std::size(sent); ++i) {
        EXPECT_EQ(received[i].m_kind, sent[i].first) << i;
        EXPECT_EQ(received[i].m_payload, sent[i].second) << i;
    }
    // The written messages come back for release on this thread, each after
    // its bytes were counted.
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (PacketPool::GetHandedOut(0) != 0 && std::chrono::steady_clock::now() < deadline) {
        m_connection.ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(PacketPool::GetHandedOut(0), 0);
    EXPECT_EQ(m_connection.GetBytesSent(), bytes);
}

TEST_F(ServerConnectionTest, SendOutsideConnectedLeavesTheMessageWithTheCaller)
{
    IsaacRandom cipher(SEED_WORDS);
    ClientMessage message = ClientMessage::Create(0, &cipher);
    message.p.PutInt32(77);
    m_connection.Send(message);
    EXPECT_EQ(message.p.GetSize(), PacketPool::SIZES[0]);
    EXPECT_EQ(message.p.GetPos(), 5u);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
}

TEST_F(ServerConnectionTest, ConnectOutsideDisconnectedOrIdleChangesNothing)
{
    m_peer.IgnoreHandshake();
    std::unique_ptr<LoginState> first = NewAttempt();
    m_connection.Connect(first);
    ASSERT_EQ(first, nullptr);
    ASSERT_TRUE(m_peer.WaitHolding());
    std::unique_ptr<LoginState> second = NewAttempt();
    second->m_replyCode = 1234;
    m_connection.Connect(second);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_replyCode, 1234);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTING);
    EXPECT_EQ(m_connection.TakeLoginState(), nullptr);
    m_connection.Disconnect();
}

// The server never answers the handshake: Disconnect ends the wait at once
// (the writer's read fails on the closed socket), destroys the returned
// state and leaves DISCONNECTED.
TEST_F(ServerConnectionTest, DisconnectEndsASilentHandshake)
{
    m_peer.IgnoreHandshake();
    std::unique_ptr<LoginState> state = NewAttempt();
    m_connection.Connect(state);
    ASSERT_TRUE(m_peer.WaitHolding());
    m_connection.Disconnect();
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    EXPECT_EQ(m_connection.TakeLoginState(), nullptr);
    EXPECT_TRUE(m_peer.WaitIdle());
}

// A challenge of 64 bits, allowed by the attempt's bound, would never be
// answered: Disconnect cancels the search.
TEST_F(ServerConnectionTest, DisconnectCancelsAHardProofOfWork)
{
    ExpectLogin();
    m_peer.Run([](GamePeerSession& session) {
        // Type 0, first value 1, difficulty 64, text "hard".
        return session.Send({69, 0, 8, 0, 1, 64, 'h', 'a', 'r', 'd', 0});
    });
    m_peer.Hold();
    std::unique_ptr<LoginState> state = NewAttempt();
    state->m_limits.m_maxDifficulty = 64;
    m_connection.Connect(state);
    state = AwaitResult();
    ASSERT_NE(state, nullptr);
    WriteLoginMessage(*state);
    m_connection.Connect(state);
    ASSERT_TRUE(m_peer.WaitHolding());
    m_connection.Disconnect();
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    EXPECT_TRUE(m_peer.WaitIdle());
}

// Idle between login steps, Disconnect closes the socket and leaves
// DISCONNECTED (no reader would ever end the idle state), so a new login can
// start.
TEST_F(ServerConnectionTest, DisconnectWhileIdleAllowsANewLogin)
{
    m_peer.AnswerHandshake(SERVER_SEED);
    m_peer.Hold();
    std::unique_ptr<LoginState> state = NewAttempt();
    m_connection.Connect(state);
    state = AwaitResult();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTING_IDLE);
    m_connection.Disconnect();
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    ASSERT_TRUE(m_peer.WaitIdle());

    LogInFully();
    EXPECT_EQ(m_peer.GetConnectionCount(), 2);
}

// Logged in, Disconnect closes the socket; the state stays CONNECTED until
// the reader's end is processed.
// A logic thread with nothing to do sleeps in WaitForIncoming until the
// reader hands a message over, and the message is then there to receive;
// with nothing coming, the wait ends at its timeout.
TEST_F(ServerConnectionTest, WaitForIncomingWakesWhenAMessageArrives)
{
    LogInFully();
    while (m_connection.ProcessEvents()) {
        ServerMessage drained;
        m_connection.Receive(drained);
    }
    EXPECT_FALSE(m_connection.WaitForIncoming(std::chrono::milliseconds(20)));
    for (uint8_t round = 1; round <= 3; ++round) {
        m_peer.SendMessage(12, {round, 2, 3, 4});
        ASSERT_TRUE(m_connection.WaitForIncoming(std::chrono::seconds(30))) << int(round);
        ServerMessage message;
        ASSERT_TRUE(m_connection.Receive(message)) << int(round);
        EXPECT_EQ(message.m_kind, 12);
        ASSERT_EQ(message.p.GetSize(), 4u);
        EXPECT_EQ(message.p.GetUInt8(), round);
    }
}

TEST_F(ServerConnectionTest, DisconnectWhileConnectedEndsThroughTheReader)
{
    LogInFully();
    m_peer.Hold();
    m_connection.Disconnect();
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTED);
    ASSERT_TRUE(WaitWhile(ConnectionState::CONNECTED));
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    EXPECT_TRUE(m_peer.WaitIdle());
    // And again, on the same connection object.
    LogInFully();
}

// The client's own socket to the peer on `port`, found among this process's
// descriptors (the connection keeps it to itself); -1 when there is none.
int FindClientDescriptor(uint16_t port)
{
    for (int descriptor = 0; descriptor < 1024; ++descriptor) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == port) {
            return descriptor;
        }
    }
    return -1;
}

// A client message whose write fails closes the socket, so that nothing
// written after it can reach the server out of step: the reader's end then
// brings DISCONNECTED although the server keeps its side open. The write is
// made to fail by shutting the client's socket for writing under it.
TEST_F(ServerConnectionTest, FailedClientMessageWriteEndsTheConnection)
{
    LogInFully();
    std::promise<void> finished;
    std::shared_future<void> finishedFuture = finished.get_future().share();
    m_peer.ReceiveClientMessages(1);
    m_peer.SendMessage(12, {1, 2, 3, 4});
    // The server side stays open, reading nothing, until the test is done
    // (past the test's own deadline); then the peer drops the connection.
    m_peer.Run([finishedFuture](GamePeerSession&) {
        finishedFuture.wait_for(2 * DEADLINE);
        return false;
    });

    ClientMessage first = MakeMessage(m_connection, 0, {1, 2, 3, 4});
    const uint64_t firstBytes = first.p.GetPos();
    m_connection.Send(first);
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    ServerMessage message;
    ASSERT_TRUE(ReceiveWithin(message));
    EXPECT_EQ(message.m_kind, 12);

    const int descriptor = FindClientDescriptor(m_peer.GetPort());
    ASSERT_NE(descriptor, -1);
    ASSERT_EQ(shutdown(descriptor, SHUT_WR), 0);
    ClientMessage second = MakeMessage(m_connection, 4, {9, 9});
    m_connection.Send(second);
    EXPECT_TRUE(WaitWhile(ConnectionState::CONNECTED));
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    EXPECT_EQ(m_connection.GetBytesSent(), firstBytes);

    finished.set_value();
    EXPECT_TRUE(m_peer.WaitIdle());
    EXPECT_EQ(m_peer.GetClientMessages().size(), 1u);
    // The connection takes a new login afterwards.
    LogInFully();
}

// Two ends of a connected stream socket, the server's first: a pair of
// local sockets, or TCP on loopback. The server's reads give up after the
// deadline.
bool MakeConnectedPair(bool tcp, int& server, int& client)
{
    server = client = -1;
    if (!tcp) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return false;
        }
        server = ends[0];
        client = ends[1];
    } else {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        const bool listening = listener != -1 &&
                               bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                               listen(listener, 1) == 0 &&
                               getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        if (listening) {
            client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (client != -1 && connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
                server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            }
        }
        if (listener != -1) {
            close(listener);
        }
        if (server == -1) {
            if (client != -1) {
                close(client);
            }
            return false;
        }
    }
    const timeval limit{static_cast<time_t>(std::chrono::seconds(DEADLINE).count()), 0};
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    return true;
}

bool ReadExactly(int descriptor, uint8_t* pDestination, size_t length)
{
    while (length > 0) {
        const ssize_t result = recv(descriptor, pDestination, length, 0);
        if (result <= 0) {
            return false;
        }
        pDestination += result;
        length -= static_cast<size_t>(result);
    }
    return true;
}

// A session on a socket that is already connected: no handshake, no login
// message, both ciphers seeded from the state's words as a login seeds
// them. Twice on one connection and on both kinds of stream socket: the
// first session ends on a kind beyond the table with bytes after it in the
// reader's window, which the second must not see.
TEST_F(ServerConnectionTest, AdoptSessionRunsASessionOnAConnectedSocket)
{
    for (const bool tcp : {false, true}) {
        for (uint32_t round = 0; round < 2; ++round) {
            SCOPED_TRACE(::testing::Message() << (tcp ? "tcp" : "local") << " round " << round);
            int server = -1;
            int client = -1;
            ASSERT_TRUE(MakeConnectedPair(tcp, server, client));
            uint32_t seedWords[4] = {SEED_WORDS[0] + round, SEED_WORDS[1], SEED_WORDS[2], SEED_WORDS[3] + 9 * round};
            auto state = std::make_unique<LoginState>();
            std::copy(std::begin(seedWords), std::end(seedWords), state->m_seedWords);
            ASSERT_TRUE(m_connection.AdoptSession(client, state));
            EXPECT_EQ(state, nullptr);
            state = AwaitResult();
            ASSERT_NE(state, nullptr);
            ASSERT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_LOGGED_IN);
            ASSERT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTED);

            uint32_t serverSeed[4];
            for (int i = 0; i < 4; ++i) {
                serverSeed[i] = seedWords[i] + LoginState::INBOUND_SEED_OFFSET;
            }
            test::PeerIsaac serverCipher(serverSeed);
            test::PeerIsaac clientCipher(seedWords);
            ASSERT_EQ(ServerProt::GetSize(12), 4);
            const Bytes wire = {static_cast<uint8_t>(12 + serverCipher.Next()), uint8_t(round), 2, 3, 4};
            ASSERT_EQ(send(server, wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
            ServerMessage message;
            ASSERT_TRUE(ReceiveWithin(message));
            EXPECT_EQ(message.m_kind, 12);
            EXPECT_EQ(PayloadOf(message.p), (Bytes{uint8_t(round), 2, 3, 4}));

            ClientMessage sent = MakeMessage(m_connection, 4, {9, 9});
            const size_t sentLength = sent.p.GetPos();
            m_connection.Send(sent);
            Bytes written(sentLength);
            ASSERT_TRUE(ReadExactly(server, written.data(), written.size()));
            EXPECT_EQ(static_cast<uint8_t>(written[0] - clientCipher.Next()), 4);
            EXPECT_EQ(Bytes(written.end() - 2, written.end()), (Bytes{9, 9}));

            if (round == 0) {
                // Kind 0x7FFF ends the session, with bytes after it that
                // the reader took into its window.
                const Bytes end = {static_cast<uint8_t>(0xFF + serverCipher.Next()),
                                   static_cast<uint8_t>(0xFF + serverCipher.Next()), 12, 12, 12, 12, 12};
                ASSERT_EQ(send(server, end.data(), end.size(), MSG_NOSIGNAL), static_cast<ssize_t>(end.size()));
            } else {
                // The server's close ends the session.
                close(server);
                server = -1;
            }
            ASSERT_TRUE(WaitWhile(ConnectionState::CONNECTED));
            EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
            if (server != -1) {
                close(server);
            }
        }
    }
}

// Outside DISCONNECTED the caller keeps the state and the descriptor; a
// descriptor that is no stream socket fails as a login does, and the
// connection takes a session afterwards.
TEST_F(ServerConnectionTest, AdoptSessionRefusesWhatItCannotUse)
{
    int server = -1;
    int client = -1;
    ASSERT_TRUE(MakeConnectedPair(false, server, client));
    LogInFully();
    auto state = std::make_unique<LoginState>();
    EXPECT_FALSE(m_connection.AdoptSession(client, state));
    EXPECT_NE(state, nullptr);
    EXPECT_NE(fcntl(client, F_GETFD), -1);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTED);
    m_connection.Disconnect();
    ASSERT_TRUE(WaitWhile(ConnectionState::CONNECTED));

    int datagrams[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, datagrams), 0);
    ASSERT_TRUE(m_connection.AdoptSession(datagrams[1], state));
    state = AwaitResult();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_FAILED);
    EXPECT_EQ(state->m_error.m_value, EPROTOTYPE);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    close(datagrams[0]);

    ASSERT_TRUE(m_connection.AdoptSession(client, state));
    state = AwaitResult();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_loginProgress, LoginStep::LOGIN_STEP_LOGGED_IN);
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::CONNECTED);
    close(server);
    ASSERT_TRUE(WaitWhile(ConnectionState::CONNECTED));
}

TEST_F(ServerConnectionTest, ShutdownFreesWhatIsStillQueued)
{
    LogInFully();
    m_peer.SendMessage(12, {1, 2, 3, 4});
    m_peer.Hold();
    for (int i = 0; i < 30; ++i) {
        ClientMessage message = MakeMessage(m_connection, 0, {1, 2, 3, 4});
        m_connection.Send(message);
    }
    ASSERT_TRUE(m_peer.WaitHolding());
    m_connection.Shutdown();
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    EXPECT_EQ(PacketPool::GetHandedOut(0), 0);
    EXPECT_EQ(PacketPool::GetHandedOut(1), 0);
    m_peer.Release();
}

// A destroyed LoginState leaves no seed words or server seed behind.
TEST(LoginStateWipe, DestroyedStateLeavesNoSeeds)
{
    alignas(LoginState) unsigned char storage[sizeof(LoginState)];
    auto* pState = new (storage) LoginState;
    for (uint32_t& word : pState->m_seedWords) {
        word = 0xA5A5A5A5;
    }
    pState->m_serverSeed = 0x5A5A5A5A5A5A5A5A;
    const size_t seedsAt = reinterpret_cast<unsigned char*>(pState->m_seedWords) - storage;
    const size_t serverSeedAt = reinterpret_cast<unsigned char*>(&pState->m_serverSeed) - storage;
    pState->~LoginState();
    const unsigned char zeros[16] = {};
    EXPECT_EQ(memcmp(storage + seedsAt, zeros, 16), 0);
    EXPECT_EQ(memcmp(storage + serverSeedAt, zeros, 8), 0);
}

TEST(ServerConnectionDeathTest, ConnectTakesOnlyTheStepsARequestMayCarry)
{
    ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    EXPECT_DEATH(
        {
            ServerConnection connection;
            auto state = std::make_unique<LoginState>();
            state->m_loginProgress = LoginStep::LOGIN_STEP_READ_REPLY;
            connection.Connect(state);
        },
        "state->m_loginProgress == LoginStep::LOGIN_STEP_PREPARE");
}

} // namespace
} // namespace zun::tidemark::testing_connection
