// Downloading 50 MB of groups (100 of 512 KiB) from the loopback engine
// content server: the engine's TCP request queue (requests written, the
// block stream read without waiting, containers reassembled in pooled
// buffers and handed to a callback) against a plain recv loop that takes
// the same byte stream from the same server and does nothing with it.
// Timed by the wall clock, server included on both sides.

#include "libs/constants/Priority.h"
#include "libs/hal/network/ClientConnection.h"
#include "libs/xr4/network/Xr4NetQueue.h"
#include "libs/xr4/worker/Xr4WorkerThread.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/EngineContentServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zun::testcontent::Bytes;
using zun::testcontent::Compression;
using zun::testcontent::EngineContentServer;

constexpr int32_t GROUPS = 100;
constexpr uint64_t GROUP_SIZE = 512 << 10;
constexpr int32_t ARCHIVE = 1;

struct Content {
    Content()
    {
        for (int32_t group = 0; group < GROUPS; ++group) {
            const Bytes container = zun::testcontent::WriteContainer(
                Compression::STORED, zun::testcontent::SampleContent(GROUP_SIZE, uint32_t(group)));
            m_wireBytes += EngineContentServer::WireForm(ARCHIVE, uint32_t(group), container).size();
            m_server.SetContainer(ARCHIVE, group, container);
        }
    }
    EngineContentServer m_server;
    uint64_t m_wireBytes = 0;
};

Content& SharedContent()
{
    static Content s_content;
    return s_content;
}

void DownloadOurs(benchmark::State& state)
{
    Content& content = SharedContent();
    const std::string address = content.m_server.GetAddress();
    auto connection = vmk::make_shared<zun::ClientConnection>(
        address.c_str(), zun::Xr4WorkerThread::RING_SIZE, zun::Xr4WorkerThread::SEND_BUFFER_SIZE,
        zun::Xr4WorkerThread::SOCKET_RECEIVE_BUFFER, zun::Xr4WorkerThread::SOCKET_SEND_BUFFER, true);
    uint8_t accept = 1;
    while (connection->GetState() == zun::ClientConnection::STATE_CONNECTED && connection->Read(&accept, 1) == 0) {
        std::this_thread::yield();
    }
    if (accept != 0) {
        state.SkipWithError("no connection");
        return;
    }
    zun::Xr4NetQueue queue;
    queue.SetConnection(connection, false);
    int32_t finished = 0;
    const auto done = [&finished](int32_t, int32_t, vmk::shared_ptr<zun::CheckedPacket>& reply,
                                  vmk::vector<uint8_t>&, bool) {
        benchmark::DoNotOptimize(reply->GetData());
        ++finished;
    };
    for (auto _ : state) {
        finished = 0;
        for (int32_t group = 0; group < GROUPS; ++group) {
            vmk::vector<uint8_t> none;
            queue.AddRequest(ARCHIVE, group, 2, false, done, std::move(none), zun::Priority::LOW);
        }
        while (finished < GROUPS) {
            if (!queue.Update()) {
                state.SkipWithError("the connection failed");
                return;
            }
            // Like the recv loop, wait for bytes rather than spin for them.
            if (finished < GROUPS && connection->GetRingCount() == 0) {
                pollfd readable{connection->GetSocket().GetDescriptor(), POLLIN, 0};
                poll(&readable, 1, 5);
            }
        }
    }
    connection->Close();
    state.SetBytesProcessed(int64_t(state.iterations()) * GROUPS * int64_t(GROUP_SIZE));
}

bool ReceiveExactly(int descriptor, uint8_t* pOut, size_t length)
{
    while (length > 0) {
        const ssize_t got = recv(descriptor, pOut, length, 0);
        if (got > 0) {
            pOut += got;
            length -= size_t(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value)
{
    out.insert(out.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

void DownloadRecv(benchmark::State& state)
{
    Content& content = SharedContent();
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int receiveBuffer = zun::Xr4WorkerThread::SOCKET_RECEIVE_BUFFER;
    setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(content.m_server.GetPort());
    uint8_t accept = 1;
    std::vector<uint8_t> opening = {6, 0, 0, 5};
    PutBig32(opening, 920);
    opening.insert(opening.end(), {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        !ReceiveExactly(descriptor, &accept, 1) || accept != 0 ||
        send(descriptor, opening.data(), opening.size(), MSG_NOSIGNAL) != ssize_t(opening.size())) {
        state.SkipWithError("no connection");
        close(descriptor);
        return;
    }
    std::vector<uint8_t> requests;
    for (int32_t group = 0; group < GROUPS; ++group) {
        requests.insert(requests.end(), {uint8_t(2 << 4), uint8_t(ARCHIVE)});
        PutBig32(requests, uint32_t(group));
        requests.insert(requests.end(), {0, 0, 0, 0});
    }
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        if (send(descriptor, requests.data(), requests.size(), MSG_NOSIGNAL) != ssize_t(requests.size())) {
            state.SkipWithError("send failed");
            break;
        }
        uint64_t left = content.m_wireBytes;
        while (left > 0) {
            const ssize_t got = recv(descriptor, buffer.data(), std::min<uint64_t>(buffer.size(), left), 0);
            if (got <= 0 && errno != EINTR) {
                state.SkipWithError("recv failed");
                close(descriptor);
                return;
            }
            left -= got > 0 ? uint64_t(got) : 0;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    close(descriptor);
    state.SetBytesProcessed(int64_t(state.iterations()) * GROUPS * int64_t(GROUP_SIZE));
}

} // namespace

BENCHMARK(DownloadOurs)->Name("NetQueueDownload50MB/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadRecv)->Name("NetQueueDownload50MB/base:recv")->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
