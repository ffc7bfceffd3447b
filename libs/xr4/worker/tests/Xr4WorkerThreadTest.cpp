// The archive worker driven step by step with a clock the test moves,
// against the engine content server and the HTTP route on loopback: the
// handshake, connection attempts and their reports, request routing, and
// what happens to waiting requests when a connection fails.

#include "libs/xr4/worker/Xr4WorkerThread.h"

#include "libs/constants/EncodeType.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/Priority.h"
#include "libs/hal/network/ClientConnection.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/EngineContentServer.h"
#include "tests/support/contentserver/EngineHttpContent.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <algorithm>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace zun::testcontent;
using zun::CheckedPacket;
using zun::Priority;
using zun::Xr4ArchiveIndexTask;
using zun::Xr4MessageKind;
using zun::Xr4WorkerMessages;
using zun::Xr4WorkerRequestMessage;
using zun::Xr4WorkerResult;
using zun::Xr4WorkerSettings;
using zun::Xr4WorkerThread;
using zun::testing_support::LoopbackHttpServer;

std::atomic<int64_t> g_nowMs{0};
int64_t Clock()
{
    return g_nowMs.load();
}

void QuietWorkerLog(const char*)
{
}

struct PostedResult {
    Xr4MessageKind kind = Xr4MessageKind::TEXT;
    int32_t archive = -1;
    int32_t group = -1;
    int status = -1;
    int32_t failures = 0;
    int32_t connection = 0;
    Bytes bytes;
};

// An address that refuses connections: a bound socket that never listens.
class RefusingAddress {
public:
    RefusingAddress()
    {
        m_descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&address), &length);
        m_text = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~RefusingAddress() { close(m_descriptor); }
    const std::string& Text() const { return m_text; }

private:
    int m_descriptor = -1;
    std::string m_text;
};

class Xr4WorkerThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink = zun::SetXr4LogSink(&QuietWorkerLog);
        g_nowMs = 1000000;
        ASSERT_TRUE(m_http.Start());
        MakeWorker();
    }

    // A new worker whose results are collected (nothing collected yet).
    void MakeWorker()
    {
        m_posted.clear();
        Xr4WorkerSettings settings;
        settings.m_pClockMs = &Clock;
        m_pWorker = std::make_unique<Xr4WorkerThread>(settings);
        m_pWorker->SetResultSink([this](vmk::shared_ptr<CheckedPacket> packet) {
            Xr4WorkerResult result;
            ASSERT_TRUE(Xr4WorkerMessages::ReadResult(*packet, result));
            PostedResult posted;
            posted.kind = result.m_kind;
            posted.archive = result.m_archiveId;
            posted.group = result.m_groupId;
            posted.status = result.m_status;
            posted.failures = result.m_failureCount;
            posted.connection = result.m_connectionStatus;
            if (result.m_kind == Xr4MessageKind::ARCHIVE_INDEX) {
                posted.bytes.assign(result.m_index.begin(), result.m_index.end());
            } else if (result.m_kind == Xr4MessageKind::GROUP) {
                posted.bytes.assign(result.m_diskForm.begin(), result.m_diskForm.end());
            } else {
                posted.bytes.assign(result.m_masterIndex.begin(), result.m_masterIndex.end());
            }
            m_posted.push_back(posted);
        });
    }
    void TearDown() override
    {
        m_pWorker.reset();
        m_http.Stop();
        zun::SetXr4LogSink(m_previousSink);
    }

    void Configure(const std::string& primary, const std::string& secondary = "", const Bytes& block = {},
                   uint16_t words = 0)
    {
        const std::string http = m_http.GetBaseUrl();
        m_pWorker->ProcessTaskBytes(
            *Xr4WorkerMessages::MakeConfigureTask(primary, http, secondary, zun::ModeGame::TIDEMARK, block, words));
    }

    void Tick() { m_pWorker->Update(g_nowMs.load()); }
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            Tick();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    bool Running() const { return m_pWorker->GetConnectionState() == Xr4WorkerThread::RUNNING; }

    std::vector<std::pair<int32_t, int32_t>> Statuses() const
    {
        std::vector<std::pair<int32_t, int32_t>> statuses;
        for (const PostedResult& posted : m_posted) {
            if (posted.kind == Xr4MessageKind::CONNECTION_STATUS) {
                statuses.emplace_back(posted.failures, posted.connection);
            }
        }
        return statuses;
    }
    std::vector<PostedResult> Results() const
    {
        std::vector<PostedResult> results;
        for (const PostedResult& posted : m_posted) {
            if (posted.kind != Xr4MessageKind::CONNECTION_STATUS) {
                results.push_back(posted);
            }
        }
        return results;
    }

    void RequestGroup(int32_t archive, int32_t group, const Bytes& container, bool overHttp = false)
    {
        Xr4WorkerRequestMessage request;
        request.m_archiveId = archive;
        request.m_groupId = group;
        request.m_fileCount = 1;
        request.m_urgent = true;
        request.m_overHttp = overHttp;
        request.m_crc = int32_t(Crc32Of(container));
        request.m_pPriority = Priority::HIGH;
        m_pWorker->ProcessTaskBytes(*request.Serialise());
    }
    void RequestIndex(uint8_t archive, const Bytes& container)
    {
        const Bytes digest = WhirlpoolOf(container);
        m_pWorker->ProcessTaskBytes(*Xr4WorkerMessages::MakeArchiveIndexTask(
            archive, Crc32Of(container), std::span<const uint8_t, 64>(digest.data(), 64)));
    }
    void RequestMasterIndex(bool overHttp)
    {
        m_pWorker->ProcessTaskBytes(*Xr4WorkerMessages::MakeMasterIndexTask(overHttp));
    }

    zun::Xr4LogSink m_previousSink = nullptr;
    LoopbackHttpServer m_http;
    std::unique_ptr<EngineContentServer> m_pServer = std::make_unique<EngineContentServer>();
    EngineHttpContent m_route{m_http, *m_pServer};
    std::unique_ptr<Xr4WorkerThread> m_pWorker;
    std::vector<PostedResult> m_posted;
};

TEST_F(Xr4WorkerThreadTest, HandshakeThenRequestsAreServed)
{
    struct Case {
        const char* name;
        Bytes block;
        uint16_t words;
    };
    const std::vector<Case> cases = {
        {"empty block, no words", {}, 0},
        {"block and words", {1, 2, 3}, 5},
        {"the most words", SampleContent(40), uint16_t(Xr4WorkerThread::MAX_HANDSHAKE_WORDS)},
    };
    const Bytes payload = SampleContent(5000, 7);
    const Bytes container = WriteContainer(Compression::GZIP, payload);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeWorker();
        EngineContentServer server;
        server.SetHandshake(c.block.size(), c.words);
        server.SetContainer(3, 9, container);
        Configure(server.GetAddress(), "", c.block, c.words);
        ASSERT_TRUE(TickUntil([&] { return Running(); }));
        EXPECT_EQ(Statuses(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
        ASSERT_EQ(server.GetHandshakes().size(), 1u);
        EXPECT_EQ(server.GetHandshakes()[0], c.block);

        RequestGroup(3, 9, container);
        ASSERT_TRUE(TickUntil([&] { return !Results().empty(); }));
        EXPECT_EQ(Results()[0].status, 0);
        EXPECT_EQ(Results()[0].bytes, payload);
        m_pWorker.reset();
    }
}

TEST_F(Xr4WorkerThreadTest, ARefusedHandshakeIsRetriedOnTheSameAddressAfterThePause)
{
    m_pServer->RefuseHandshakes(1, 7);
    Configure(m_pServer->GetAddress());
    ASSERT_TRUE(TickUntil([&] { return !Statuses().empty(); }));
    EXPECT_EQ(Statuses()[0], std::make_pair(1, 7));
    EXPECT_EQ(m_pWorker->GetAddressSelector(), 0);
    for (int i = 0; i < 50; ++i) {
        Tick();
    }
    EXPECT_EQ(m_pServer->GetConnectionCount(), 1) << "no attempt before the pause is over";
    g_nowMs += 1001;
    ASSERT_TRUE(TickUntil([&] { return Running(); }));
    EXPECT_EQ(Statuses(), (std::vector<std::pair<int32_t, int32_t>>{{1, 7}, {0, 0}}));
    EXPECT_EQ(m_pServer->GetConnectionCount(), 2);
    EXPECT_EQ(m_pWorker->GetFailureCount(), 0);
}

// More words than the worker takes: the connection is dropped and tried
// again, as after a refusal, instead of stopping the program.
TEST_F(Xr4WorkerThreadTest, AHandshakeOfTooManyWordsIsDroppedAndRetried)
{
    m_pServer->SetHandshake(0, 0);
    Configure(m_pServer->GetAddress(), "", {}, uint16_t(Xr4WorkerThread::MAX_HANDSHAKE_WORDS + 1));
    ASSERT_TRUE(TickUntil([&] { return !Statuses().empty(); }));
    EXPECT_EQ(Statuses()[0], std::make_pair(1, -1));
    EXPECT_FALSE(Running());
    g_nowMs += 1001;
    ASSERT_TRUE(TickUntil([&] { return Statuses().size() == 2; }));
    EXPECT_EQ(Statuses()[1], std::make_pair(2, -1));
    EXPECT_EQ(m_pServer->GetConnectionCount(), 2);
}

TEST_F(Xr4WorkerThreadTest, FailedAttemptsAlternateAddressesAndCountUp)
{
    const RefusingAddress primary;
    const RefusingAddress secondary;
    Configure(primary.Text(), secondary.Text());
    std::vector<std::string> addresses;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        addresses.emplace_back(m_pWorker->GetCurrentAddress().c_str());
        ASSERT_TRUE(TickUntil([&] { return int(Statuses().size()) == attempt; }));
        for (int i = 0; i < 20; ++i) {
            Tick();
        }
        EXPECT_EQ(int(Statuses().size()), attempt) << "one attempt per pause";
        g_nowMs += 1001;
    }
    EXPECT_EQ(Statuses(), (std::vector<std::pair<int32_t, int32_t>>{{1, -1}, {2, -1}, {3, -1}, {4, -1}}));
    EXPECT_EQ(addresses, (std::vector<std::string>{primary.Text(), secondary.Text(), primary.Text(),
                                                   secondary.Text()}));
}

TEST_F(Xr4WorkerThreadTest, AnAcceptedHandshakeOnTheSecondaryResetsTheCount)
{
    const RefusingAddress primary;
    Configure(primary.Text(), m_pServer->GetAddress());
    ASSERT_TRUE(TickUntil([&] { return !Statuses().empty(); }));
    g_nowMs += 1001;
    ASSERT_TRUE(TickUntil([&] { return Running(); }));
    EXPECT_EQ(Statuses(), (std::vector<std::pair<int32_t, int32_t>>{{1, -1}, {0, 0}}));
    EXPECT_EQ(m_pWorker->GetCurrentAddress().c_str(), m_pServer->GetAddress());
}

TEST_F(Xr4WorkerThreadTest, RequestsWithoutAConnectionAreAnsweredAtOnce)
{
    const RefusingAddress nowhere;
    Configure(nowhere.Text());
    Tick();
    RequestGroup(3, 9, BytesOf("x"));
    RequestIndex(5, BytesOf("y"));
    RequestMasterIndex(false);
    RequestMasterIndex(true);
    const std::vector<PostedResult> results = Results();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].kind, Xr4MessageKind::GROUP);
    EXPECT_EQ(results[0].status, 6);
    EXPECT_EQ(results[1].kind, Xr4MessageKind::ARCHIVE_INDEX);
    EXPECT_EQ(results[1].archive, 5);
    EXPECT_EQ(results[1].status, 3);
    EXPECT_EQ(results[2].kind, Xr4MessageKind::MASTER_INDEX_TCP);
    EXPECT_TRUE(results[2].bytes.empty());
    EXPECT_EQ(results[3].kind, Xr4MessageKind::MASTER_INDEX_HTTP);
    EXPECT_TRUE(results[3].bytes.empty());
    EXPECT_TRUE(m_pWorker->WantsConnection());
}

TEST_F(Xr4WorkerThreadTest, RequestsOfEveryKindAreAnswered)
{
    EngineArchiveBuilder archive(3);
    archive.AddGroup(0, {SampleContent(2000, 1)});
    archive.AddGroup(1, {SampleContent(300000, 2)}, Compression::LZMA);
    m_pServer->AddArchive(archive);
    const Bytes masterIndex = WriteSignedMasterIndex({{}, {}, {}, archive.MasterEntry()});
    m_pServer->SetMasterIndex(masterIndex);
    Configure(m_pServer->GetAddress());
    ASSERT_TRUE(TickUntil([&] { return Running(); }));

    RequestMasterIndex(false);
    RequestMasterIndex(true);
    RequestIndex(3, archive.IndexContainer());
    RequestGroup(3, 0, archive.GroupContainer(0));
    RequestGroup(3, 1, archive.GroupContainer(1), true);
    ASSERT_TRUE(TickUntil([&] { return Results().size() == 5; }));
    for (const PostedResult& posted : Results()) {
        switch (posted.kind) {
        case Xr4MessageKind::MASTER_INDEX_TCP:
        case Xr4MessageKind::MASTER_INDEX_HTTP:
            EXPECT_EQ(posted.bytes, masterIndex);
            break;
        case Xr4MessageKind::ARCHIVE_INDEX:
            EXPECT_EQ(posted.status, 0);
            EXPECT_EQ(posted.bytes, archive.IndexPayload());
            break;
        case Xr4MessageKind::GROUP:
            EXPECT_EQ(posted.status, 0);
            EXPECT_EQ(posted.bytes, archive.GroupPayload(posted.group));
            break;
        default:
            ADD_FAILURE() << "unexpected kind " << int(posted.kind);
        }
    }
    EXPECT_EQ(m_route.GetCount(3, 1), 1);
    EXPECT_EQ(m_route.GetCount(255, 255), 1);
    EXPECT_EQ(m_pServer->GetRequestCount(3, 1), 0);
}

// The connection breaks while requests wait and the next attempt fails:
// every request the dropped queues held is answered, so that the provider
// asks again; none waits for ever.
TEST_F(Xr4WorkerThreadTest, AFailedAttemptAnswersEveryWaitingRequest)
{
    m_pServer->HoldRepliesUntilRequests(1000);
    m_pServer->SetContainer(3, 1, BytesOf("one"));
    m_pServer->SetContainer(3, 2, BytesOf("two"));
    m_pServer->SetContainer(255, 5, BytesOf("index"));
    m_pServer->SetContainer(255, 255, BytesOf("master"));
    m_pServer->SetContainer(4, 1, BytesOf("slow"));
    // Its own body: the content server goes away while it is answered.
    EngineHttpContent::Answer slow;
    slow.delayMs = 3000;
    slow.body = BytesOf("slow");
    m_route.SetAnswer(4, 1, slow);
    Configure(m_pServer->GetAddress());
    ASSERT_TRUE(TickUntil([&] { return Running(); }));
    RequestGroup(3, 1, BytesOf("one"));
    RequestGroup(3, 2, BytesOf("two"));
    RequestIndex(5, BytesOf("index"));
    RequestMasterIndex(false);
    RequestGroup(4, 1, BytesOf("slow"), true);
    ASSERT_TRUE(TickUntil([&] { return m_pServer->GetRequests().size() == 4; }));
    EXPECT_TRUE(Results().empty());

    m_pServer.reset();
    ASSERT_TRUE(TickUntil([&] { return m_pWorker->WantsConnection(); }));
    g_nowMs += 1001;
    ASSERT_TRUE(TickUntil([&] { return !Statuses().empty() && Statuses().size() > 1; }));
    EXPECT_EQ(Statuses().back(), std::make_pair(1, -1));

    std::vector<std::tuple<Xr4MessageKind, int32_t, int32_t, int>> answered;
    for (const PostedResult& posted : Results()) {
        answered.emplace_back(posted.kind, posted.archive, posted.group, posted.status);
        EXPECT_TRUE(posted.bytes.empty());
    }
    std::sort(answered.begin(), answered.end());
    const std::vector<std::tuple<Xr4MessageKind, int32_t, int32_t, int>> expected = {
        {Xr4MessageKind::MASTER_INDEX_TCP, -1, -1, 0},
        {Xr4MessageKind::ARCHIVE_INDEX, 5, 0, 3},
        {Xr4MessageKind::GROUP, 3, 1, 6},
        {Xr4MessageKind::GROUP, 3, 2, 6},
        {Xr4MessageKind::GROUP, 4, 1, 6},
    };
    ASSERT_EQ(answered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::get<0>(answered[i]), std::get<0>(expected[i]));
        if (std::get<0>(expected[i]) != Xr4MessageKind::MASTER_INDEX_TCP) {
            EXPECT_EQ(std::get<1>(answered[i]), std::get<1>(expected[i]));
            EXPECT_EQ(std::get<3>(answered[i]), std::get<3>(expected[i]));
        }
        if (std::get<0>(expected[i]) == Xr4MessageKind::GROUP) {
            EXPECT_EQ(std::get<2>(answered[i]), std::get<2>(expected[i]));
        }
    }
}

TEST_F(Xr4WorkerThreadTest, NewAddressesAnswerWaitingRequestsAndApplyToTheNextConnection)
{
    m_pServer->HoldRepliesUntilRequests(1000);
    m_pServer->SetContainer(3, 1, BytesOf("one"));
    Configure(m_pServer->GetAddress());
    ASSERT_TRUE(TickUntil([&] { return Running(); }));
    RequestGroup(3, 1, BytesOf("one"));
    Tick();
    const RefusingAddress elsewhere;
    m_pWorker->ProcessTaskBytes(*Xr4WorkerMessages::MakeChangeAddressesTask(elsewhere.Text(), "", ""));
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0].group, 1);
    EXPECT_EQ(Results()[0].status, 6);
    EXPECT_EQ(m_pWorker->GetCurrentAddress().c_str(), elsewhere.Text());
    EXPECT_EQ(m_pWorker->GetConnectionState(), Xr4WorkerThread::SEND_HANDSHAKE);
}

// No bytes for the idle time while a reply is half sent: the connection is
// cut, the worker connects again and the request goes out again.
TEST_F(Xr4WorkerThreadTest, IdleCutThenReconnectAndResend)
{
    const Bytes payload = SampleContent(200000, 3);
    const Bytes container = WriteContainer(Compression::STORED, payload);
    m_pServer->SetContainer(3, 9, container);
    m_pServer->StallReply(3, 9, 150000);
    Configure(m_pServer->GetAddress());
    ASSERT_TRUE(TickUntil([&] { return Running(); }));
    RequestGroup(3, 9, container);
    ASSERT_TRUE(TickUntil([&] { return m_pServer->WaitForStall(std::chrono::milliseconds(0)); }));
    for (int i = 0; i < 20; ++i) {
        Tick();
    }
    EXPECT_TRUE(Results().empty());
    g_nowMs += 30001;
    ASSERT_TRUE(TickUntil([&] { return !Results().empty(); }));
    EXPECT_EQ(Results()[0].status, 0);
    EXPECT_EQ(Results()[0].bytes, payload);
    EXPECT_EQ(m_pServer->GetRequestCount(3, 9), 2);
    EXPECT_EQ(m_pServer->GetConnectionCount(), 2);
    EXPECT_EQ(Statuses(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}}));
}

} // namespace
