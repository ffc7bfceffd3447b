// Server messages over loopback: the connection's reader (framing and
// deciphering on its thread, a payload buffer per message, handed over in
// blocks of messages) drained through Receive on this thread, against a
// plain recv loop that drains the same bytes without framing them. A
// server thread logs the client in and then streams blocks of mixed frames
// until the client goes away. Each iteration takes one block:
// BLOCK_MESSAGES messages, the same byte count on both sides.

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/session/ServerConnection.h"
#include "tests/support/SocketTransfer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zun::test::ReceiveAll;
using zun::test::SendAll;
using zun::tidemark::ServerProt;

constexpr uint32_t SEED_WORDS[4] = {11, 22, 33, 44};
constexpr int BLOCK_MESSAGES = 64;

// Kinds and payload sizes of the mix: empty, small fixed, one-byte and
// two-byte lengths, the enciphered kind 97, a kind sent in two bytes.
struct MixEntry {
    int kind;
    uint32_t length;
};
constexpr MixEntry MIX[] = {
    {5, 0}, {12, 4}, {1, 14}, {16, 9}, {3, 100}, {97, 20}, {103, 17}, {24, 600},
};

// The server side: with `login`, the handshake, a login message and reply 2
// first; then blocks of the mix, kinds enciphered as the client expects.
class BenchServer {
public:
    explicit BenchServer(bool login) : m_login(login)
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
    ~BenchServer()
    {
        m_thread.join();
        close(m_listener);
    }
    std::string GetAddress() const { return "127.0.0.1:" + std::to_string(m_port); }
    uint16_t GetPort() const { return m_port; }

    static size_t BlockBytes()
    {
        zun::IsaacRandom cipher(SEED_WORDS);
        return MakeBlock(cipher).size();
    }

private:
    static void PutKind(std::vector<uint8_t>& out, zun::IsaacRandom& cipher, int kind)
    {
        if (kind < 128) {
            out.push_back(static_cast<uint8_t>(kind + cipher.NextInt()));
        } else {
            out.push_back(static_cast<uint8_t>((kind >> 8) + 128 + cipher.NextInt()));
            out.push_back(static_cast<uint8_t>((kind & 0xFF) + cipher.NextInt()));
        }
    }

    static std::vector<uint8_t> MakeBlock(zun::IsaacRandom& cipher)
    {
        std::vector<uint8_t> block;
        for (int i = 0; i < BLOCK_MESSAGES; ++i) {
            const MixEntry& entry = MIX[i % std::size(MIX)];
            PutKind(block, cipher, entry.kind);
            const int8_t size = ServerProt::GetSize(entry.kind);
            if (size == ServerProt::VAR_BYTE) {
                block.push_back(static_cast<uint8_t>(entry.length));
            } else if (size == ServerProt::VAR_SHORT) {
                block.push_back(static_cast<uint8_t>(entry.length >> 8));
                block.push_back(static_cast<uint8_t>(entry.length));
            }
            for (uint32_t j = 0; j < entry.length; ++j) {
                const auto byte = static_cast<uint8_t>(i + j);
                block.push_back(entry.kind == ServerProt::ENCIPHERED_PAYLOAD_KIND
                                    ? static_cast<uint8_t>(byte + cipher.NextInt())
                                    : byte);
            }
        }
        return block;
    }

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
        bool go = true;
        if (m_login) {
            uint8_t header[3];
            std::vector<uint8_t> rest;
            go = ReceiveAll(connection, header, 1) &&
                 SendAll(connection, {0, 1, 2, 3, 4, 5, 6, 7, 8}) && ReceiveAll(connection, header, 3);
            if (go) {
                rest.resize(size_t(header[1]) << 8 | header[2]);
                go = ReceiveAll(connection, rest.data(), rest.size());
            }
            // Reply 2: a 21-byte block whose first message is kind 5, empty.
            std::vector<uint8_t> reply = {2, 21};
            reply.resize(2 + 18);
            PutKind(reply, cipher, 5);
            reply.push_back(0);
            reply.push_back(0);
            go = go && SendAll(connection, reply);
        }
        while (go) {
            go = SendAll(connection, MakeBlock(cipher));
        }
        close(connection);
    }

    bool m_login;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

void ReceiveOurs(benchmark::State& state)
{
    using namespace zun::tidemark;
    ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    BenchServer server(true);
    ServerConnection connection;
    auto login = std::make_unique<LoginState>();
    login->m_address = server.GetAddress();
    // The state's result comes back through ProcessEvents; waits here have
    // no deadline, the server answers at once.
    const auto awaitResult = [&connection] {
        while (connection.GetConnectionState() == ConnectionState::CONNECTING) {
            connection.ProcessEvents();
            std::this_thread::yield();
        }
        return connection.TakeLoginState();
    };
    connection.Connect(login);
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
    connection.Connect(login);
    login = awaitResult();
    if (login == nullptr || connection.GetConnectionState() != ConnectionState::CONNECTED) {
        state.SkipWithError("login failed");
        return;
    }
    ServerMessage message;
    uint64_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < BLOCK_MESSAGES;) {
            if (connection.Receive(message)) {
                bytes += message.p.GetSize();
                ++i;
            } else if (connection.GetConnectionState() != ConnectionState::CONNECTED) {
                state.SkipWithError("connection ended");
                return;
            } else {
                // As a blocking recv does: asleep until the reader hands
                // messages over.
                connection.WaitForIncoming(std::chrono::milliseconds(1000));
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BenchServer::BlockBytes()));
    connection.Shutdown();
}

void ReceivePlainRecv(benchmark::State& state)
{
    BenchServer server(false);
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.GetPort());
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        state.SkipWithError("connect failed");
        close(descriptor);
        return;
    }
    const size_t blockBytes = BenchServer::BlockBytes();
    std::vector<uint8_t> buffer(zun::tidemark::BufferedSocket::GAME_WINDOW_SIZE);
    size_t carried = 0;
    for (auto _ : state) {
        // Whatever one receive brought beyond the block counts for the next.
        size_t got = carried;
        while (got < blockBytes) {
            const ssize_t result = recv(descriptor, buffer.data(), buffer.size(), 0);
            if (result <= 0) {
                state.SkipWithError("read failed");
                close(descriptor);
                return;
            }
            got += static_cast<size_t>(result);
        }
        carried = got - blockBytes;
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blockBytes));
    shutdown(descriptor, SHUT_RDWR);
    close(descriptor);
}

} // namespace

BENCHMARK(ReceiveOurs)->Name("ServerMessagesReceive/ours")->UseRealTime();
BENCHMARK(ReceivePlainRecv)->Name("ServerMessagesReceive/base:recv")->UseRealTime();

BENCHMARK_MAIN();
