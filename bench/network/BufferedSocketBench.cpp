// Reading small framed messages (a 2-byte length, then the body) from a
// loopback TCP stream: the buffered socket, which asks the system for a
// whole window at a time, against a plain recv loop that asks for each
// header and body as it needs them. A writer thread keeps the stream full.
// The counter "receives_per_message" is the system calls each one makes.

#include "libs/tidemark/quorl3/core/io/net/BufferedSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MESSAGES_PER_BLOCK = 4096;

// Accepts one client and streams blocks of messages with `bodySize` bytes
// of body until the client goes away.
class StreamWriter {
public:
    explicit StreamWriter(uint16_t bodySize)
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

        for (int i = 0; i < MESSAGES_PER_BLOCK; ++i) {
            m_block.push_back(static_cast<uint8_t>(bodySize >> 8));
            m_block.push_back(static_cast<uint8_t>(bodySize));
            for (uint16_t j = 0; j < bodySize; ++j) {
                m_block.push_back(static_cast<uint8_t>(i + j));
            }
        }
        m_thread = std::thread([this] {
            const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            while (connection != -1) {
                const ssize_t sent = send(connection, m_block.data(), m_block.size(), MSG_NOSIGNAL);
                if (sent == -1 && errno != EINTR) {
                    break;
                }
            }
            close(connection);
        });
    }
    ~StreamWriter()
    {
        m_thread.join();
        close(m_listener);
    }
    std::string GetAddress() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::vector<uint8_t> m_block;
    std::thread m_thread;
};

void ReadOurs(benchmark::State& state)
{
    const auto bodySize = static_cast<uint16_t>(state.range(0));
    StreamWriter writer(bodySize);
    zun::tidemark::BufferedSocket socket(zun::tidemark::BufferedSocket::GAME_WINDOW_SIZE);
    if (!socket.Connect(writer.GetAddress().c_str(), nullptr)) {
        state.SkipWithError("connect failed");
        return;
    }
    uint8_t body[65536];
    for (auto _ : state) {
        uint8_t header[2];
        if (!socket.Read(header, 2, nullptr) || !socket.Read(body, (header[0] << 8) | header[1], nullptr)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(body[0]);
    }
    state.counters["receives_per_message"] =
        static_cast<double>(socket.GetReceiveCount()) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (bodySize + 2));
    socket.Close();
}

// recv until `length` bytes have come; counts the calls.
bool ReceiveExactly(int descriptor, uint8_t* pOut, size_t length, uint64_t& calls)
{
    while (length > 0) {
        ++calls;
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

void ReadPlainRecv(benchmark::State& state)
{
    const auto bodySize = static_cast<uint16_t>(state.range(0));
    StreamWriter writer(bodySize);
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(writer.GetAddress().substr(10))));
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        state.SkipWithError("connect failed");
        close(descriptor);
        return;
    }
    uint8_t body[65536];
    uint64_t calls = 0;
    for (auto _ : state) {
        uint8_t header[2];
        if (!ReceiveExactly(descriptor, header, 2, calls) ||
            !ReceiveExactly(descriptor, body, (header[0] << 8) | header[1], calls)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(body[0]);
    }
    state.counters["receives_per_message"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (bodySize + 2));
    close(descriptor);
}

} // namespace

BENCHMARK(ReadOurs)->Name("SocketReadSmallMessages/ours")->Arg(14)->Arg(62);
BENCHMARK(ReadPlainRecv)->Name("SocketReadSmallMessages/base:recv")->Arg(14)->Arg(62);

BENCHMARK_MAIN();
