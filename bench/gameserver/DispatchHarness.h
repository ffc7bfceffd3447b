#pragma once
// The game-server side of the dispatch benchmarks: a server thread on
// loopback that logs a client's connection in and sends one tick's block of
// messages each time it is asked, and the timed loop that takes each block
// through the client's in-game tick (Client::UpdateGame, one
// HandleServerMessage per message) once the connection's reader has framed
// it. The wire is not the logic thread's work: waiting for the block is not
// timed.

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "tests/support/SocketTransfer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zun::benchdispatch {

using zun::test::ReceiveAll;
using zun::test::SendAll;
using zun::tidemark::ServerProt;

inline constexpr uint32_t SEED_WORDS[4] = {5, 6, 7, 8};
inline constexpr int TICK_MESSAGES = zun::Client::MAX_SERVER_MESSAGES_PER_TICK;

struct Message {
    int kind;
    std::vector<uint8_t> payload;
};

// The messages framed: kind enciphered, length bytes by the kind's size
// class, payload.
inline std::vector<uint8_t> Frame(const std::vector<Message>& messages, zun::IsaacRandom* pCipher)
{
    std::vector<uint8_t> bytes;
    for (const Message& message : messages) {
        bytes.push_back(static_cast<uint8_t>(message.kind + pCipher->NextInt()));
        const int8_t size = ServerProt::GetSize(message.kind);
        if (size == ServerProt::VAR_BYTE) {
            bytes.push_back(static_cast<uint8_t>(message.payload.size()));
        } else if (size == ServerProt::VAR_SHORT) {
            bytes.push_back(static_cast<uint8_t>(message.payload.size() >> 8));
            bytes.push_back(static_cast<uint8_t>(message.payload.size()));
        }
        bytes.insert(bytes.end(), message.payload.begin(), message.payload.end());
    }
    return bytes;
}

// Handshake, a login message and reply 2, then a tick's block of messages
// each time one is asked for, until the bench ends. A draining server sends
// no blocks: it reads and drops what the client sends.
class TickServer {
public:
    enum class Mode { BLOCKS, DRAIN };
    explicit TickServer(std::vector<Message> messages, Mode mode = Mode::BLOCKS)
        : m_messages(std::move(messages)), m_mode(mode)
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 1) != 0) {
            perror("bench listener");
            abort();
        }
        socklen_t length = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TickServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            if (m_connection != -1) {
                shutdown(m_connection, SHUT_RDWR);
            }
        }
        m_changed.notify_all();
        m_thread.join();
        close(m_listener);
    }
    std::string GetAddress() const { return "127.0.0.1:" + std::to_string(m_port); }
    void RequestBlock()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_requested;
        }
        m_changed.notify_all();
    }

private:
    void Serve()
    {
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection == -1) {
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_connection = connection;
        }
        uint32_t inboundSeed[4];
        for (int i = 0; i < 4; ++i) {
            inboundSeed[i] = SEED_WORDS[i] + 50;
        }
        zun::IsaacRandom cipher(inboundSeed);
        uint8_t header[3];
        std::vector<uint8_t> rest;
        bool go = ReceiveAll(connection, header, 1) && SendAll(connection, {0, 1, 2, 3, 4, 5, 6, 7, 8}) &&
                  ReceiveAll(connection, header, 3);
        if (go) {
            rest.resize(size_t(header[1]) << 8 | header[2]);
            go = ReceiveAll(connection, rest.data(), rest.size());
        }
        // Reply 2: a 21-byte block whose first message is kind 5, empty.
        std::vector<uint8_t> reply = {2, 21};
        reply.resize(2 + 18);
        reply.push_back(static_cast<uint8_t>(5 + cipher.NextInt()));
        reply.push_back(0);
        reply.push_back(0);
        go = go && SendAll(connection, reply);
        if (m_mode == Mode::DRAIN) {
            uint8_t buffer[4096];
            while (go && recv(connection, buffer, sizeof(buffer), 0) > 0) {
            }
            go = false;
        }
        uint64_t sent = 0;
        while (go) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_requested > sent; });
            if (m_stop) {
                break;
            }
            lock.unlock();
            go = SendAll(connection, Frame(m_messages, &cipher));
            ++sent;
        }
        {
            std::lock_guard lock(m_mutex);
            m_connection = -1;
        }
        close(connection);
    }

    const std::vector<Message> m_messages;
    const Mode m_mode;
    int m_listener = -1;
    int m_connection = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_requested = 0;
    bool m_stop = false;
    std::thread m_thread;
};

inline uint64_t PayloadBytes(const std::vector<Message>& messages)
{
    uint64_t bytes = 0;
    for (const Message& message : messages) {
        bytes += message.payload.size();
    }
    return bytes;
}

// A client in the game state with the null services, warnings silenced.
inline std::unique_ptr<zun::Client> MakeClient(zun::ClientServices services = zun::ClientServices::MakeNull())
{
    zun::g_serverMessageWarnings.SetSink([](const char*) {});
    auto pClient = std::make_unique<zun::Client>(nullptr, std::move(services));
    pClient->SetState(zun::Client::CLIENT_STATE_GAME);
    return pClient;
}

// A connection logged in at `server`, or null with the bench's error set.
inline vmk::unique_ptr<zun::tidemark::ServerConnection> LogIn(benchmark::State& state, const TickServer& server)
{
    using namespace zun::tidemark;
    ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    auto pConnection = vmk::make_unique<ServerConnection>();
    auto login = std::make_unique<LoginState>();
    login->m_address = server.GetAddress();
    // The server answers at once: these waits need no deadline.
    const auto awaitResult = [&pConnection] {
        while (pConnection->GetConnectionState() == ConnectionState::CONNECTING) {
            pConnection->ProcessEvents();
            std::this_thread::yield();
        }
        return pConnection->TakeLoginState();
    };
    pConnection->Connect(login);
    login = awaitResult();
    if (login == nullptr || login->m_loginProgress != LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET) {
        state.SkipWithError("handshake failed");
        return nullptr;
    }
    for (int i = 0; i < 4; ++i) {
        login->m_seedWords[i] = SEED_WORDS[i];
    }
    PacketPool::Acquire(login->m_loginMessage.p, -1);
    login->m_loginMessage.p.PutUInt8(16);
    login->m_loginMessage.p.PutUInt16(2);
    login->m_loginMessage.p.PutUInt16(0xABCD);
    pConnection->Connect(login);
    login = awaitResult();
    if (login == nullptr || pConnection->GetConnectionState() != ConnectionState::CONNECTED) {
        state.SkipWithError("login failed");
        return nullptr;
    }
    return pConnection;
}

// Logs `client` in at a tick server of `messages` and times one in-game
// tick per iteration; `betweenTicks` runs untimed before each (the state a
// tick leaves that the next must not see).
inline void RunConnectedTicks(benchmark::State& state, zun::Client& client, const std::vector<Message>& messages,
                              const std::function<void()>& betweenTicks = {})
{
    using namespace zun::tidemark;
    TickServer server(messages);
    vmk::unique_ptr<ServerConnection> pConnection = LogIn(state, server);
    if (pConnection == nullptr) {
        return;
    }
    zun::Client* const pClient = &client;
    ServerConnection& connection = *pConnection;
    pClient->SetServerConnection(std::move(pConnection));
    const uint64_t tickBytes = PayloadBytes(messages);
    uint64_t expected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (betweenTicks) {
            betweenTicks();
        }
        server.RequestBlock();
        expected += tickBytes;
        // The reader counts a window's bytes just before it hands the
        // window's messages over: wait for the messages themselves, so that
        // the tick finds the whole block queued.
        while (connection.GetBytesReceived() < expected || connection.GetQueuedMessages() < messages.size()) {
            if (connection.GetConnectionState() != ConnectionState::CONNECTED) {
                state.SkipWithError("connection ended");
                return;
            }
            std::this_thread::yield();
        }
        state.ResumeTiming();
        pClient->UpdateGame();
        // A block longer than a tick's share is taken to its end.
        while (connection.GetQueuedMessages() > 0 && pClient->HandleServerMessage()) {
        }
    }
    // Every tick took its block: none is left over.
    if (connection.GetQueuedMessages() != 0 || pClient->HandleServerMessage() ||
        pClient->GetState() != zun::Client::CLIENT_STATE_GAME) {
        state.SkipWithError("a tick left messages behind");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * int64_t(messages.size())));
    pClient->SetServerConnection(nullptr);
}

} // namespace zun::benchdispatch
