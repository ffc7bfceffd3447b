// Downloading 50 MB of groups (100 of 512 KiB) from the loopback content
// server: the content-server connection (blocks reassembled into containers,
// each checked against its CRC-32 and handed on) against a plain recv loop
// that takes the same byte stream from the same server and does nothing
// with it. Timed by the wall clock, server included on both sides.

#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"
#include "libs/tidemark/quorl3/xr4/Xr4NetThread.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/ContentServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::testcontent::Bytes;
using zun::testcontent::Compression;
using zun::testcontent::ContentServer;

constexpr int32_t GROUPS = 100;
constexpr uint64_t GROUP_SIZE = 512 << 10;

struct Content {
    Content()
    {
        for (int32_t group = 0; group < GROUPS; ++group) {
            const Bytes container =
                zun::testcontent::WriteContainer(Compression::STORED, zun::testcontent::SampleContent(GROUP_SIZE, uint32_t(group)));
            m_crcs.push_back(zun::testcontent::Crc32Of(container));
            m_wireBytes += ContentServer::WireForm(1, group, container).size();
            m_server.SetContainer(1, group, container);
        }
    }
    ContentServer m_server;
    std::vector<uint32_t> m_crcs;
    uint64_t m_wireBytes = 0;
};

Content& SharedContent()
{
    static Content s_content;
    return s_content;
}

// Deletes the connection events of a list (every record here is one);
// true when one of them says the thread connected.
bool DropEvents(Xr4RequestData* pList)
{
    bool connected = false;
    while (pList != nullptr) {
        Xr4RequestData* pNext = pList->m_pNext;
        connected = connected || pList->m_event == Xr4RequestData::EVENT_CONNECTED;
        delete pList;
        pList = pNext;
    }
    return connected;
}

void DownloadOurs(benchmark::State& state)
{
    Content& content = SharedContent();
    Xr4RequestStack done;
    Xr4LocalCache cache(&done);
    cache.Init("");
    Xr4NetThread net(&done, &cache, Xr4NetThread::Settings{});
    const std::string host = content.m_server.GetHost();
    const char* hosts[] = {host.c_str(), nullptr};
    net.SetHosts(hosts, true);
    // The thread reports itself connected before it pushes the event that
    // says so: wait for the event, so that none is left to mix with the
    // finished groups below.
    for (bool connected = false; !connected;) {
        Xr4RequestData* pList = done.TakeAll();
        if (pList == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        connected = DropEvents(pList) || connected;
    }
    std::vector<std::unique_ptr<Xr4RequestData>> records(GROUPS);
    for (auto& pRecord : records) {
        pRecord = std::make_unique<Xr4RequestData>();
    }
    for (auto _ : state) {
        for (int32_t group = 0; group < GROUPS; ++group) {
            records[size_t(group)]->ResetForIssue(
                1, group, Xr4RequestRecord{Xr4FetchPriority::PREFETCH, content.m_crcs[size_t(group)], 1});
            net.SendRequest(records[size_t(group)].get());
        }
        int32_t finished = 0;
        while (finished < GROUPS) {
            Xr4RequestData* pList = done.TakeAll();
            if (pList == nullptr) {
                std::this_thread::yield();
                continue;
            }
            for (; pList != nullptr; pList = pList->m_pNext) {
                if (pList->m_origin == Xr4RequestData::ORIGIN_CONNECTION_EVENT) {
                    state.SkipWithError("the connection changed during the download");
                    return;
                }
                if (pList->m_result != Xr4RequestData::RESULT_OK) {
                    state.SkipWithError("a group failed");
                    return;
                }
                pList->m_pData.reset();
                ++finished;
            }
        }
    }
    net.Stop();
    DropEvents(done.TakeAll());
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

void DownloadRecv(benchmark::State& state)
{
    Content& content = SharedContent();
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(content.m_server.GetPort());
    const uint8_t hello[] = {15, 0, 0, 0, 204};
    uint8_t answer = 1;
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        send(descriptor, hello, sizeof(hello), MSG_NOSIGNAL) != ssize_t(sizeof(hello)) ||
        !ReceiveExactly(descriptor, &answer, 1) || answer != 0) {
        state.SkipWithError("no connection");
        close(descriptor);
        return;
    }
    std::vector<uint8_t> buffer(BufferedSocket::CONTENT_WINDOW_SIZE);
    std::vector<uint8_t> requests;
    for (int32_t group = 0; group < GROUPS; ++group) {
        requests.insert(requests.end(), {0, 1, uint8_t(group >> 8), uint8_t(group)});
    }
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

BENCHMARK(DownloadOurs)->Name("Download50MB/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadRecv)->Name("Download50MB/base:recv")->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
