#include "libs/tidemark/quorl3/xr4/Xr4NetThread.h"

#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/ContentServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::testcontent::AppendBig32;
using zun::testcontent::Bytes;
using zun::testcontent::Compression;
using zun::testcontent::ContentServer;
using zun::testcontent::Crc32Of;
using zun::testcontent::SampleContent;
using zun::testcontent::WriteContainer;

// A stored container whose remainder after the 5-byte header is `size`
// bytes: the block layout depends on nothing else.
Bytes Stored(uint32_t size, uint32_t seed)
{
    return WriteContainer(Compression::STORED, SampleContent(size, seed));
}

// The net thread over a cache without a folder, so that every good reply
// comes straight back on the done stack with everything else.
class NetHarness {
public:
    explicit NetHarness(const Xr4NetThread::Settings& settings = {})
        : m_cache(&m_done), m_net(&m_done, &m_cache, settings)
    {
        m_cache.Init("");
    }
    ~NetHarness()
    {
        m_net.Stop();
        Collect();
    }

    bool Connect(const std::string& host)
    {
        const char* hosts[] = {host.c_str(), nullptr};
        m_net.SetHosts(hosts, true);
        return WaitForEvent(Xr4RequestData::EVENT_CONNECTED);
    }

    Xr4RequestData* Send(uint32_t archive, int32_t group, const Bytes* pExpected, bool urgent = true)
    {
        auto& pRecord = m_records[{archive, group}];
        pRecord = std::make_unique<Xr4RequestData>();
        const uint32_t crc = pExpected != nullptr ? Crc32Of(*pExpected) : 0;
        pRecord->ResetForIssue(archive, group,
                               Xr4RequestRecord{urgent ? Xr4FetchPriority::URGENT : Xr4FetchPriority::PREFETCH, crc,
                                                pExpected != nullptr ? 1 : 0});
        m_net.SendRequest(pRecord.get());
        return pRecord.get();
    }

    // Waits until the record has come back.
    bool WaitFor(const Xr4RequestData* pRecord)
    {
        return WaitUntil([&] { return m_finished.count(pRecord) != 0; });
    }
    bool WaitForEvent(int32_t event, size_t count = 1)
    {
        return WaitUntil([&] { return EventCount(event) >= count; });
    }
    size_t EventCount(int32_t event) const
    {
        size_t count = 0;
        for (const auto& e : m_events) {
            count += e.first == event ? 1 : 0;
        }
        return count;
    }

    template <class Predicate>
    bool WaitUntil(Predicate predicate)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            Collect();
            if (predicate()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static Bytes Received(const Xr4RequestData* pRecord)
    {
        if (!pRecord->m_pData) {
            return {};
        }
        return Bytes(pRecord->m_pData->GetData(), pRecord->m_pData->GetData() + pRecord->m_pData->GetSize());
    }

    Xr4NetThread& Net() { return m_net; }
    std::vector<std::pair<int32_t, int32_t>> m_events; // (event, code)

private:
    void Collect()
    {
        for (Xr4RequestData* p = m_done.TakeAllInOrder(); p != nullptr;) {
            Xr4RequestData* pRecord = p;
            p = p->m_pNext;
            if (pRecord->m_origin == Xr4RequestData::ORIGIN_CONNECTION_EVENT) {
                m_events.emplace_back(pRecord->m_event, pRecord->m_result);
                delete pRecord;
            } else {
                m_finished.insert(pRecord);
            }
        }
    }

    Xr4RequestStack m_done;
    Xr4LocalCache m_cache;
    Xr4NetThread m_net;
    std::map<std::pair<uint32_t, int32_t>, std::unique_ptr<Xr4RequestData>> m_records;
    std::set<const Xr4RequestData*> m_finished;
};

TEST(Xr4NetThread, KeepsBareHostsAndItsOwnSchemeOnly)
{
    Xr4RequestStack done;
    Xr4LocalCache cache(&done);
    Xr4NetThread net(&done, &cache, {});
    const char* hosts[] = {"tidemark://content.example:43594", "http://web.example:80", "bare.example:43594",
                           "https://web.example", "tidemark:/", nullptr};
    EXPECT_TRUE(net.SetHosts(hosts, false));
    EXPECT_EQ(net.GetHosts(), (vmk::vector<vmk::string>{"content.example:43594", "bare.example:43594"}));
    const char* none[] = {"http://web.example", nullptr};
    EXPECT_FALSE(net.SetHosts(none, false));
    EXPECT_FALSE(net.IsConnectionWanted());
}

TEST(Xr4NetThread, SaysHelloWithTheBuildNumber)
{
    ContentServer server;
    NetHarness harness;
    ASSERT_TRUE(harness.Connect(server.GetHost()));
    EXPECT_EQ(server.GetBuildNumbers(), std::vector<uint32_t>{204});
    EXPECT_TRUE(harness.Net().IsConnected());
}

// Containers whose remainder after the type and length ends at a block
// boundary, or one byte after it.
TEST(Xr4NetThread, ReassemblesRepliesAcrossBlockBoundaries)
{
    ContentServer server;
    const uint32_t sizes[] = {0, 1, 503, 504, 505, 504 + 510, 504 + 511, 504 + 512, 504 + 511 * 3, 200000};
    std::vector<Bytes> containers;
    for (uint32_t i = 0; i < std::size(sizes); ++i) {
        containers.push_back(Stored(sizes[i], i));
        server.SetContainer(1, int32_t(i), containers.back());
    }
    // A compressed container: type and both lengths in the first block.
    containers.push_back(WriteContainer(Compression::GZIP, SampleContent(3000, 9)));
    server.SetContainer(1, 99, containers.back());

    NetHarness harness;
    ASSERT_TRUE(harness.Connect(server.GetHost()));
    std::vector<Xr4RequestData*> records;
    for (uint32_t i = 0; i < std::size(sizes); ++i) {
        records.push_back(harness.Send(1, int32_t(i), &containers[i], i % 2 == 0));
    }
    records.push_back(harness.Send(1, 99, &containers.back()));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "container " << containers[i].size() << " bytes");
        ASSERT_TRUE(harness.WaitFor(records[i]));
        EXPECT_EQ(records[i]->m_result, Xr4RequestData::RESULT_OK);
        EXPECT_EQ(NetHarness::Received(records[i]), containers[i]);
        EXPECT_EQ(records[i]->m_pData->GetPos(), 0u);
    }
}

TEST(Xr4NetThread, AnInterruptedReplyComesAgainWhole)
{
    ContentServer server;
    const Bytes big = Stored(100000, 1);
    const Bytes middle = Stored(30000, 2);
    const Bytes small = Stored(700, 3);
    server.SetContainer(2, 1, big);
    server.SetContainer(2, 2, middle);
    server.SetContainer(2, 3, small);
    // 1 is interrupted by 2, which is interrupted by 3.
    server.PreemptReply(2, 1, 3, 2, 2);
    server.PreemptReply(2, 2, 2, 2, 3);
    NetHarness harness;
    ASSERT_TRUE(harness.Connect(server.GetHost()));
    Xr4RequestData* pBig = harness.Send(2, 1, &big, false);
    // Under way before the others are asked for.
    ASSERT_TRUE(server.WaitForRequests(1));
    Xr4RequestData* pMiddle = harness.Send(2, 2, &middle);
    Xr4RequestData* pSmall = harness.Send(2, 3, &small);
    for (Xr4RequestData* pRecord : {pSmall, pMiddle, pBig}) {
        ASSERT_TRUE(harness.WaitFor(pRecord));
        EXPECT_EQ(pRecord->m_result, Xr4RequestData::RESULT_OK);
    }
    EXPECT_EQ(NetHarness::Received(pBig), big);
    EXPECT_EQ(NetHarness::Received(pMiddle), middle);
    EXPECT_EQ(NetHarness::Received(pSmall), small);
    EXPECT_EQ(harness.EventCount(Xr4RequestData::EVENT_LOST), 0u);
}

// Nine interruptions nested in each other are served; the tenth ends the
// connection, and everything sent on it is given back to be asked again.
TEST(Xr4NetThread, InterruptionsNestedTooDeepEndTheConnection)
{
    for (const int32_t nested : {9, 10}) {
        SCOPED_TRACE(testing::Message() << nested << " nested interruptions");
        ContentServer server;
        std::vector<Bytes> containers;
        for (int32_t group = 0; group <= nested; ++group) {
            containers.push_back(Stored(5000, uint32_t(group)));
            server.SetContainer(3, group, containers.back());
            if (group > 0) {
                server.PreemptReply(3, group - 1, 1, 3, group);
            }
        }
        NetHarness harness;
        ASSERT_TRUE(harness.Connect(server.GetHost()));
        std::vector<Xr4RequestData*> records;
        for (int32_t group = 0; group <= nested; ++group) {
            records.push_back(harness.Send(3, group, &containers[size_t(group)]));
        }
        const bool tooDeep = nested > 9;
        for (size_t i = 0; i < records.size(); ++i) {
            ASSERT_TRUE(harness.WaitFor(records[i]));
            if (tooDeep) {
                EXPECT_EQ(records[i]->m_result, Xr4RequestData::RESULT_CONNECTION_LOST);
            } else {
                EXPECT_EQ(NetHarness::Received(records[i]), containers[i]);
            }
        }
        if (tooDeep) {
            ASSERT_TRUE(harness.WaitForEvent(Xr4RequestData::EVENT_LOST));
            EXPECT_EQ(harness.m_events.back().second, Xr4NetThread::ERROR_TOO_MANY_PREEMPTIONS);
            EXPECT_FALSE(harness.Net().IsConnected());
        } else {
            EXPECT_TRUE(harness.Net().IsConnected());
        }
    }
}

// Faults of the server, what the request that met it gets, and whether the
// connection survives (its other requests come back asked-again).
struct ServerFault {
    const char* name;
    void (*script)(ContentServer& server);
    int32_t result;
    bool connectionSurvives;
};

const ServerFault SERVER_FAULTS[] = {
    {"CrcMismatch", [](ContentServer& s) { s.CorruptReply(4, 1); }, Xr4RequestData::RESULT_CRC_MISMATCH, true},
    {"ClosedMidReply", [](ContentServer& s) { s.CloseMidReply(4, 1, 1500); }, Xr4RequestData::RESULT_IO_ERROR,
     false},
    {"UnaskedKey", [](ContentServer& s) { s.SendUnaskedReply(4, 77); }, Xr4RequestData::RESULT_CONNECTION_LOST,
     false},
    {"Stalled", [](ContentServer& s) { s.StallReply(4, 1); }, Xr4RequestData::RESULT_CONNECTION_LOST, false},
    {"LengthOf2To24", [](ContentServer& s) {
         Bytes huge = {0};
         AppendBig32(huge, 1u << 24);
         huge.resize(600, 7);
         s.SetContainer(4, 1, huge);
     }, Xr4RequestData::RESULT_IO_ERROR, false},
};

class Xr4NetThreadFault : public ::testing::TestWithParam<ServerFault> {};

TEST_P(Xr4NetThreadFault, FailsTheRequestAndRecoversTheOthers)
{
    ContentServer server;
    const Bytes first = Stored(3000, 1);
    const Bytes second = Stored(3000, 2);
    server.SetContainer(4, 1, first);
    server.SetContainer(4, 2, second);
    GetParam().script(server);
    // Both requests are out before the fault, whatever the scheduling.
    server.HoldRepliesUntilRequests(2);
    Xr4NetThread::Settings settings;
    settings.m_ioTimeoutMs = 500;
    settings.m_reconnectPauseMs = 50;
    NetHarness harness(settings);
    ASSERT_TRUE(harness.Connect(server.GetHost()));
    Xr4RequestData* pFirst = harness.Send(4, 1, &first);
    Xr4RequestData* pSecond = harness.Send(4, 2, &second, false);
    ASSERT_TRUE(harness.WaitFor(pFirst));
    ASSERT_TRUE(harness.WaitFor(pSecond));
    EXPECT_EQ(pFirst->m_result, GetParam().result);
    EXPECT_FALSE(pFirst->m_pData) << "nothing of a failed reply is kept";
    if (GetParam().connectionSurvives) {
        EXPECT_EQ(pSecond->m_result, Xr4RequestData::RESULT_OK);
        EXPECT_TRUE(harness.Net().IsConnected());
        EXPECT_EQ(harness.EventCount(Xr4RequestData::EVENT_LOST), 0u);
    } else {
        EXPECT_EQ(pSecond->m_result, Xr4RequestData::RESULT_CONNECTION_LOST);
        ASSERT_TRUE(harness.WaitForEvent(Xr4RequestData::EVENT_LOST));
        EXPECT_FALSE(harness.Net().IsConnected());
        EXPECT_FALSE(harness.Net().IsConnectionWanted());
        // A new connection serves the request again.
        server.ReleaseStall();
        harness.Net().WantConnection();
        ASSERT_TRUE(harness.WaitForEvent(Xr4RequestData::EVENT_CONNECTED, 2));
        pSecond = harness.Send(4, 2, &second);
        ASSERT_TRUE(harness.WaitFor(pSecond));
        EXPECT_EQ(pSecond->m_result, Xr4RequestData::RESULT_OK);
        EXPECT_EQ(NetHarness::Received(pSecond), second);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Xr4NetThreadFault, ::testing::ValuesIn(SERVER_FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Xr4NetThread, RequestsWithoutAConnectionComeBackNotSent)
{
    NetHarness harness;
    Xr4RequestData* pRecord = harness.Send(1, 1, nullptr);
    ASSERT_TRUE(harness.WaitFor(pRecord));
    EXPECT_EQ(pRecord->m_result, Xr4RequestData::RESULT_NOT_SENT);
}

// A refused hello and an unreachable host are a failed round, reported to
// the loader; the next round comes after a pause and succeeds.
TEST(Xr4NetThread, RetriesRefusedConnectionsAfterAPause)
{
    ContentServer server;
    server.RefuseHandshakes(2);
    Xr4NetThread::Settings settings;
    settings.m_reconnectPauseMs = 50;
    NetHarness harness(settings);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(harness.Connect(server.GetHost()));
    EXPECT_EQ(harness.EventCount(Xr4RequestData::EVENT_CONNECT_FAILED), 2u);
    EXPECT_EQ(harness.m_events.front().second, Xr4NetThread::ERROR_REFUSED);
    EXPECT_EQ(server.GetConnectionCount(), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << "paused between rounds";
}

// A server that takes the client in and drops it one byte into every reply
// is reconnected with growing gaps, up to the ceiling; a whole reply ends
// the back-off. The pauses go to the test's clock, which lets each one pass
// at once: no time is measured.
TEST(Xr4NetThread, ConnectionsThatServeNothingBackOff)
{
    ContentServer server;
    std::vector<Bytes> containers;
    for (uint32_t group = 0; group < 12; ++group) {
        containers.push_back(Stored(600, group));
        server.SetContainer(4, int32_t(group), containers.back());
    }
    server.CloseEveryReplyAfter(1);
    std::mutex mutex;
    std::vector<int32_t> pauses;
    Xr4NetThread::Settings settings;
    settings.m_reconnectPauseMs = 100;
    settings.m_maxReconnectPauseMs = 800;
    settings.m_pause = [&](int32_t milliseconds) {
        std::lock_guard<std::mutex> lock(mutex);
        pauses.push_back(milliseconds);
    };
    const auto pausesSoFar = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return pauses;
    };
    NetHarness harness(settings);
    ASSERT_TRUE(harness.Connect(server.GetHost()));

    // Plays the loader: one request per connection, and a new connection
    // wanted after each loss.
    int32_t group = 0;
    const auto requestOnce = [&](int32_t expectedResult) {
        Xr4RequestData* pRecord = harness.Send(4, group, &containers[size_t(group)]);
        ++group;
        ASSERT_TRUE(harness.WaitFor(pRecord));
        EXPECT_EQ(pRecord->m_result, expectedResult);
    };
    for (size_t loss = 1; loss <= 6; ++loss) {
        requestOnce(Xr4RequestData::RESULT_CONNECTION_LOST);
        ASSERT_TRUE(harness.WaitForEvent(Xr4RequestData::EVENT_LOST, loss));
        harness.Net().WantConnection();
        ASSERT_TRUE(harness.WaitForEvent(Xr4RequestData::EVENT_CONNECTED, loss + 1));
    }
    EXPECT_EQ(pausesSoFar(), (std::vector<int32_t>{100, 200, 400, 800, 800, 800}));
    EXPECT_EQ(server.GetConnectionCount(), 7);

    // The server serves again: the back-off ends, and a later loss is
    // followed by a connection at once.
    server.CloseEveryReplyAfter(-1);
    requestOnce(Xr4RequestData::RESULT_OK);
    server.CloseEveryReplyAfter(1);
    requestOnce(Xr4RequestData::RESULT_CONNECTION_LOST);
    ASSERT_TRUE(harness.WaitForEvent(Xr4RequestData::EVENT_LOST, 7));
    harness.Net().WantConnection();
    ASSERT_TRUE(harness.WaitForEvent(Xr4RequestData::EVENT_CONNECTED, 8));
    EXPECT_EQ(pausesSoFar().size(), 6u);
}

TEST(Xr4NetThread, ReconnectPausesDoubleUpToTheCeiling)
{
    Xr4NetThread::Settings settings;
    settings.m_reconnectPauseMs = 1000;
    settings.m_maxReconnectPauseMs = 16000;
    const std::pair<uint32_t, int32_t> rows[] = {{0, 0},     {1, 1000},  {2, 2000},  {5, 16000},
                                                 {6, 16000}, {40, 16000}, {~0u, 16000}};
    for (const auto& [failures, pause] : rows) {
        EXPECT_EQ(Xr4NetThread::GetReconnectPauseMs(settings, failures), pause) << failures;
    }
}

TEST(Xr4NetThread, StopGivesBackWhatIsStillOutstanding)
{
    ContentServer server;
    server.SetContainer(1, 1, Stored(10, 1));
    server.StallEverything(true);
    auto pHarness = std::make_unique<NetHarness>();
    ASSERT_TRUE(pHarness->Connect(server.GetHost()));
    const Bytes expected = Stored(10, 1);
    Xr4RequestData* pRecord = pHarness->Send(1, 1, &expected);
    ASSERT_TRUE(server.WaitForRequests(1));
    pHarness->Net().Stop();
    ASSERT_TRUE(pHarness->WaitFor(pRecord));
    EXPECT_EQ(pRecord->m_result, Xr4RequestData::RESULT_CANCELLED);
}

} // namespace
