// One in-game tick's worth of server messages (100 small ones, the session
// and trading kinds the dispatcher handles today) from the connection to
// their handlers, on the logic thread: a server thread logs the client in
// and sends a tick's block over loopback when asked; once the connection's
// reader has framed it (not timed: the wire is not the logic thread's
// work), one in-game tick takes the hundred messages through
// ServerConnection::Receive to their handlers. The baseline applies the same
// payloads from memory through the same handlers in a plain loop: the ratio
// is the price of taking them from the connection (the hand-over of the
// reader's nodes, the buffer swap, the return of the buffers).

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/LoginState.h"
#include "projects/etclient/ServerConnection.h"
#include "projects/etclient/ServerMessageWarning.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zun::tidemark::ServerProt;

constexpr uint32_t SEED_WORDS[4] = {5, 6, 7, 8};
constexpr int TICK_MESSAGES = zun::Client::MAX_SERVER_MESSAGES_PER_TICK;

struct Message {
    int kind;
    std::vector<uint8_t> payload;
};

// Kinds that change the client but never end the session or answer: the
// no-op kinds, the reboot timer, an ignored text, stock-market slots (empty
// and filled), the list removed, an identity block whose check fails.
std::vector<Message> TickMessages()
{
    std::vector<Message> messages;
    for (int i = 0; i < TICK_MESSAGES; ++i) {
        const uint8_t b = static_cast<uint8_t>(i);
        switch (i % 7) {
        case 0:
            messages.push_back({15, {b}});
            break;
        case 1:
            messages.push_back({72, {b, b, b}});
            break;
        case 2:
            messages.push_back({71, {0, static_cast<uint8_t>(128 + b)}});
            break;
        case 3:
            messages.push_back({0, {'o', 'k', 0}});
            break;
        case 4: {
            std::vector<uint8_t> slot(20, b);
            slot[0] = static_cast<uint8_t>(i % 8);
            slot[1] = i % 2 == 0 ? 0 : 0x0D;
            messages.push_back({35, slot});
            break;
        }
        case 5:
            messages.push_back({59, {0}});
            break;
        default:
            messages.push_back({46, std::vector<uint8_t>(28, b)});
            break;
        }
    }
    return messages;
}

// The messages framed: kind enciphered, length bytes by the kind's size
// class, payload.
std::vector<uint8_t> Frame(const std::vector<Message>& messages, zun::IsaacRandom* pCipher)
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

bool SendAll(int descriptor, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result = send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result > 0) {
            sent += static_cast<size_t>(result);
        } else if (result == -1 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool ReceiveAll(int descriptor, uint8_t* pOut, size_t length)
{
    while (length > 0) {
        const ssize_t got = recv(descriptor, pOut, length, 0);
        if (got > 0) {
            pOut += got;
            length -= static_cast<size_t>(got);
        } else if (got == -1 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Handshake, a login message and reply 2, then a tick's block of messages
// each time one is asked for, until the bench ends.
class TickServer {
public:
    TickServer()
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
        const std::vector<Message> messages = TickMessages();
        uint64_t sent = 0;
        while (go) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_requested > sent; });
            if (m_stop) {
                break;
            }
            lock.unlock();
            go = SendAll(connection, Frame(messages, &cipher));
            ++sent;
        }
        close(connection);
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_requested = 0;
    bool m_stop = false;
    std::thread m_thread;
};

uint64_t TickPayloadBytes()
{
    uint64_t bytes = 0;
    for (const Message& message : TickMessages()) {
        bytes += message.payload.size();
    }
    return bytes;
}

// The client's clock, read once per message taken (its time stamp): it
// counts them.
uint64_t g_clockReads = 0;
int64_t CountingClock()
{
    return static_cast<int64_t>(++g_clockReads);
}

std::unique_ptr<zun::Client> MakeClient()
{
    zun::g_serverMessageWarnings.SetSink([](const char*) {});
    auto pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices::MakeNull());
    pClient->SetState(zun::Client::CLIENT_STATE_GAME);
    return pClient;
}

void DispatchOurs(benchmark::State& state)
{
    using namespace zun::tidemark;
    ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    TickServer server;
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
        return;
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
        return;
    }
    std::unique_ptr<zun::Client> pClient = MakeClient();
    ServerConnection& connection = *pConnection;
    pClient->SetServerConnection(std::move(pConnection));
    zun::Client::SetClock(&CountingClock);
    const uint64_t tickBytes = TickPayloadBytes();
    uint64_t expected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        server.RequestBlock();
        expected += tickBytes;
        while (connection.GetBytesReceived() < expected) {
            if (connection.GetConnectionState() != ConnectionState::CONNECTED) {
                state.SkipWithError("connection ended");
                return;
            }
            std::this_thread::yield();
        }
        state.ResumeTiming();
        const uint64_t before = g_clockReads;
        pClient->UpdateGame();
        // The reader counts a window's bytes just before it hands the
        // window's messages over: the last few may come a moment later.
        while (g_clockReads - before < TICK_MESSAGES) {
            pClient->HandleServerMessage();
        }
    }
    // Every tick took its hundred: none is left over.
    if (pClient->HandleServerMessage() || pClient->GetState() != zun::Client::CLIENT_STATE_GAME) {
        state.SkipWithError("a tick left messages behind");
    }
    benchmark::DoNotOptimize(pClient->m_rebootCountdown);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TICK_MESSAGES));
    pClient->SetServerConnection(nullptr);
    zun::Client::SetClock(nullptr);
}

void DispatchFromMemory(benchmark::State& state)
{
    std::unique_ptr<zun::Client> pClient = MakeClient();
    const std::vector<Message> messages = TickMessages();
    std::vector<zun::tidemark::ServerMessage> inMemory(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        inMemory[i].m_kind = messages[i].kind;
        if (!messages[i].payload.empty()) {
            inMemory[i].p = zun::tidemark::CheckedPacket(messages[i].payload.data(), messages[i].payload.size());
        }
    }
    for (auto _ : state) {
        for (zun::tidemark::ServerMessage& message : inMemory) {
            message.p.SetPos(0);
            pClient->ApplyServerMessage(message);
        }
    }
    benchmark::DoNotOptimize(pClient->m_rebootCountdown);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * TICK_MESSAGES));
}

} // namespace

BENCHMARK(DispatchOurs)->Name("ServerMessageTick/ours")->UseRealTime();
BENCHMARK(DispatchFromMemory)->Name("ServerMessageTick/base:memory")->UseRealTime();

BENCHMARK_MAIN();
