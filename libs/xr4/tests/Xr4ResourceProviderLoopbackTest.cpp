// The engine provider whole: its worker thread and disk-cache thread
// running, the engine content server and the HTTP route on loopback, the
// project's test key. It fetches the master index, the indexes and the
// groups over TCP and HTTP, checks them, fills both caches, serves urgent
// requests before prefetches, fetches again what failed its check, and
// after a restart without servers serves from disk.

#include "libs/xr4/tests/ProviderTestSupport.h"

#include "libs/xr4/Xr4MemoryCache.h"
#include "libs/xr4/caching/Xr4DiskCache.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/GroupWriter.h"
#include "tests/support/contentserver/EngineContentServer.h"
#include "tests/support/contentserver/EngineHttpContent.h"

#include <sys/stat.h>

namespace {

using namespace xr4providertest;
using zun::CheckedPacket;
using zun::DataStatus;
using zun::Priority;
using zun::TaskRunnerManager;
using zun::Xr4DiskCache;
using zun::Xr4DiskCacheFileStatus;
using zun::Xr4DiskCacheFormat;
using zun::testcontent::Compression;
using zun::testcontent::EngineContentServer;
using zun::testcontent::EngineHttpContent;
using zun::testcontent::SampleContent;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::TemporaryDirectory;

struct FileKey {
    int32_t archive;
    int32_t group;
    int32_t file;
};

class Xr4ResourceProviderLoopbackTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink = zun::SetXr4LogSink(&QuietLog);
        RegisterWorker();
        ASSERT_TRUE(zun::testcontent::HasMasterIndexSigningKey());
        ASSERT_TRUE(m_http.Start());
        // Archive 2 over TCP, archive 5 over HTTP, archive 7 over TCP with
        // the server's containers kept on disk.
        EngineArchiveBuilder& tcp = m_content.Builder(2);
        tcp.AddGroup(0, {SampleContent(3000, 1)});
        tcp.AddGroup(1, {SampleContent(500, 2), SampleContent(70, 3), SampleContent(0, 4), SampleContent(9000, 5)},
                     Compression::BZIP2);
        tcp.Group(1).chunks = 2;
        tcp.AddGroup(3, {SampleContent(250000, 6)}, Compression::STORED);
        tcp.AddGroup(4, {SampleContent(120000, 7), SampleContent(4000, 8)}, Compression::LZMA);
        EngineArchiveBuilder& http = m_content.Builder(5);
        http.AddGroup(0, {SampleContent(800, 9)});
        http.AddGroup(2, {SampleContent(100, 10), SampleContent(200, 11)});
        EngineArchiveBuilder& serverCompressed = m_content.Builder(7);
        serverCompressed.AddGroup(0, {SampleContent(1000, 12), SampleContent(3000, 13), SampleContent(5, 14)});
        serverCompressed.AddGroup(1, {SampleContent(2000, 15)});
        for (const int32_t archive : {2, 5, 7}) {
            m_server.AddArchive(m_content.Builder(archive));
        }
        m_server.SetMasterIndex(m_content.MasterIndex());
    }
    void TearDown() override
    {
        m_pProvider.reset();
        m_http.Stop();
        zun::SetXr4LogSink(m_previousSink);
    }

    Xr4ResourceProvider& Make(bool diskCache, const std::string& primary, const std::string& http)
    {
        m_primary = primary;
        m_httpBase = http;
        m_diskSettings.m_systemCacheFolder = m_directory.Path().c_str();
        m_diskSettings.m_instanceNumber = 0;
        m_diskSettings.m_pFrameClockMs = &SteadyClock;
        Xr4ResourceProvider::Config config;
        config.m_storeName = "engine";
        config.m_primaryAddress = m_primary.c_str();
        config.m_httpBaseAddress = m_httpBase.c_str();
        config.m_pArchiveSet = &m_content.Set();
        config.m_diskCacheEnabled = diskCache;
        config.m_pDiskCacheSettings = &m_diskSettings;
        m_pProvider = std::make_unique<Xr4ResourceProvider>(config);
        return *m_pProvider;
    }
    Xr4ResourceProvider& MakeConnected(bool diskCache = true)
    {
        return Make(diskCache, m_server.GetAddress(), m_http.GetBaseUrl());
    }

    // Runs the provider's step and delivers the worker's results until
    // `done`, or the deadline.
    bool Pump(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            m_pProvider->Update();
            TaskRunnerManager::Instance().DispatchPostedMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::vector<FileKey> AllFiles()
    {
        std::vector<FileKey> files;
        for (const int32_t archive : {2, 5, 7}) {
            EngineArchiveBuilder& builder = m_content.Builder(archive);
            for (const int32_t group : builder.GetGroupIds()) {
                for (size_t file = 0; file < builder.Group(group).files.size(); ++file) {
                    files.push_back({archive, group, int32_t(file)});
                }
            }
        }
        return files;
    }

    // Asks for every file until all are READY with the right bytes.
    bool GetEveryFile(bool wait = false)
    {
        std::vector<FileKey> left = AllFiles();
        return Pump([&] {
            for (auto it = left.begin(); it != left.end();) {
                vmk::shared_ptr<CheckedPacket> bytes;
                const DataStatus* pStatus = m_pProvider->GetFile(bytes, m_content.Descriptor(it->archive), it->group,
                                                                 it->file, Priority::HIGH, true, false, wait);
                EXPECT_NE(pStatus, DataStatus::MISSING);
                if (pStatus != DataStatus::READY) {
                    ++it;
                    continue;
                }
                const Bytes& expected = m_content.Builder(it->archive).Group(it->group).files[uint64_t(it->file)];
                EXPECT_EQ(Bytes(bytes->GetData(), bytes->GetData() + bytes->GetSize()), expected)
                    << it->archive << "," << it->group << "," << it->file;
                it = left.erase(it);
            }
            return left.empty();
        });
    }

    zun::Xr4LogSink m_previousSink = nullptr;
    TemporaryDirectory m_directory;
    ProviderContent m_content{{{2}, {5, true}, {7, false, Xr4DiskCacheFormat::SERVER_COMPRESSED}}};
    EngineContentServer m_server;
    LoopbackHttpServer m_http;
    EngineHttpContent m_route{m_http, m_server};
    Xr4DiskCache::Settings m_diskSettings;
    std::string m_primary;
    std::string m_httpBase;
    std::unique_ptr<Xr4ResourceProvider> m_pProvider;
};

TEST_F(Xr4ResourceProviderLoopbackTest, FetchesEverythingAndServesItFromDiskAfterARestart)
{
    Xr4ResourceProvider& provider = MakeConnected();
    ASSERT_TRUE(GetEveryFile());
    EXPECT_EQ(provider.GetConnectionStatus(), 0);
    EXPECT_EQ(provider.GetServerRequestCount(true), 0);

    // Where everything came from: indexes and TCP archives from the
    // content server, the HTTP archive's groups and the HTTP master index
    // from the HTTP route.
    for (const int32_t archive : {2, 5, 7}) {
        EXPECT_EQ(m_server.GetRequestCount(255, archive), 1) << archive;
    }
    EXPECT_EQ(m_server.GetRequestCount(255, 255), 1);
    EXPECT_EQ(m_server.GetRequestCount(2, 1), 1);
    EXPECT_EQ(m_server.GetRequestCount(7, 0), 1);
    EXPECT_EQ(m_server.GetRequestCount(5, 0), 0);
    EXPECT_EQ(m_route.GetCount(5, 0), 1);
    EXPECT_EQ(m_route.GetCount(5, 2), 1);
    EXPECT_EQ(m_route.GetCount(255, 255), 1);
    EXPECT_TRUE(m_content.Descriptor(5).m_httpCurrent);

    // The disk cache gets every group once its thread has written them.
    ASSERT_TRUE(Pump([&] {
        for (const FileKey& key : AllFiles()) {
            if (provider.GetDiskCache()->GetGroupState(key.archive, key.group) !=
                Xr4DiskCacheFileStatus::STATE_PRESENT) {
                return false;
            }
        }
        return true;
    }));
    const Bytes masterIndex(provider.GetMasterIndexContainer().begin(), provider.GetMasterIndexContainer().end());
    EXPECT_EQ(masterIndex, m_content.MasterIndex());

    // A new provider, with nothing to connect to, given the master index
    // its owner kept: the indexes and groups come from disk.
    m_pProvider.reset();
    m_http.Stop();
    const std::string address = m_server.GetAddress();
    const int requestsBefore = int(m_server.GetRequests().size());
    Xr4ResourceProvider& restarted = Make(true, "127.0.0.1:1", "");
    ASSERT_TRUE(restarted.SetMasterIndex(masterIndex));
    ASSERT_TRUE(GetEveryFile(true));
    EXPECT_EQ(int(m_server.GetRequests().size()), requestsBefore);

    // A whole archive read from disk fills the memory cache with every
    // group.
    ASSERT_TRUE(Pump([&] { return restarted.RequestFullArchive(m_content.Descriptor(2)); }));
    for (const int32_t group : m_content.Builder(2).GetGroupIds()) {
        vmk::shared_ptr<CheckedPacket> bytes;
        EXPECT_EQ(restarted.GetGroup(bytes, m_content.Descriptor(2), group, Priority::HIGH, true, false),
                  DataStatus::READY)
            << group;
    }
}

// A shipped read-only database without the archive's index row: once its
// read has come back empty the archive's index is ready from the server
// (the core index stays empty, and the request does not wait for it for
// ever).
TEST_F(Xr4ResourceProviderLoopbackTest, ACoreDatabaseWithoutTheIndexDoesNotHoldTheIndexBack)
{
    const std::string folder = m_directory.Path() + "/engine";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    zun::testcontent::PutFileBytes(folder + "/core-xr4-2.zcache", {});
    Xr4ResourceProvider& provider = MakeConnected();
    ASSERT_TRUE(Pump([&] { return provider.GetDiskCache() != nullptr; }));
    EXPECT_TRUE(provider.GetDiskCache()->HasCoreDatabase(2));
    ASSERT_TRUE(Pump([&] { return provider.RequestIndex(m_content.Descriptor(2)) == DataStatus::READY; }));
    vmk::shared_ptr<CheckedPacket> bytes;
    ASSERT_TRUE(Pump([&] {
        return provider.GetFile(bytes, m_content.Descriptor(2), 0, 0, Priority::HIGH, true, false, false) ==
               DataStatus::READY;
    }));
}

// The task-runner manager keeps a finished worker; its connection must not
// stay open with it (the server serves one connection at a time, so the
// next provider would never be served).
TEST_F(Xr4ResourceProviderLoopbackTest, AProviderThatGoesClosesItsConnection)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Xr4ResourceProvider& provider = MakeConnected(false);
        ASSERT_TRUE(Pump([&] { return provider.RequestIndex(m_content.Descriptor(2)) == DataStatus::READY; },
                         std::chrono::seconds(20)));
        m_pProvider.reset();
    }
    EXPECT_EQ(m_server.GetConnectionCount(), 2);
}

// Requests that wait together go out most urgent queue first, urgent before
// prefetch; the server answers the urgent one first.
TEST_F(Xr4ResourceProviderLoopbackTest, UrgentRequestsGoFirst)
{
    Xr4ResourceProvider& provider = MakeConnected(false);
    const Xr4Archive& archive = m_content.Descriptor(2);
    ASSERT_TRUE(Pump([&] { return provider.RequestIndex(archive) == DataStatus::READY; }));
    const size_t before = m_server.GetRequests().size();
    const size_t blocksBefore = m_server.GetBlockOrder().size();
    m_server.HoldRepliesUntilRequests(before + 4);
    bool started = false;
    EXPECT_EQ(provider.CacheGroup(archive, 3, started), DataStatus::NOTLOADED);
    EXPECT_TRUE(started);
    EXPECT_EQ(provider.CacheGroup(archive, 4, started), DataStatus::NOTLOADED);
    EXPECT_EQ(provider.RequestFile(archive, 1, 0, Priority::HIGH, true), DataStatus::NOTLOADED);
    EXPECT_EQ(provider.RequestFile(archive, 0, 0, Priority::URGENT, true), DataStatus::NOTLOADED);
    ASSERT_TRUE(Pump([&] {
        for (const int32_t group : {0, 1, 3, 4}) {
            if (provider.FindPendingRequest(2, group) != nullptr) {
                return false;
            }
        }
        return true;
    }));

    const std::vector<EngineContentServer::Request> requests = m_server.GetRequests();
    ASSERT_EQ(requests.size(), before + 4);
    const std::vector<std::tuple<int, bool, int32_t>> expected = {
        {0, true, 0}, {1, true, 1}, {2, false, 3}, {2, false, 4}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const EngineContentServer::Request& request = requests[before + i];
        EXPECT_EQ(std::make_tuple(request.priority, request.urgent, request.group), expected[i]) << i;
    }
    const std::vector<std::pair<int32_t, int32_t>> blocks = m_server.GetBlockOrder();
    ASSERT_GT(blocks.size(), blocksBefore + 2);
    EXPECT_EQ(blocks[blocksBefore], std::make_pair(2, 0));
    EXPECT_EQ(blocks[blocksBefore + 1], std::make_pair(2, 1));
}

// A reply that fails its CRC is dropped and the group asked for again; an
// index that fails its check likewise.
TEST_F(Xr4ResourceProviderLoopbackTest, WhatFailsItsCheckIsFetchedAgain)
{
    m_server.CorruptReply(255, 2);
    m_server.CorruptReply(2, 0);
    m_server.CorruptReply(2, 4);
    Xr4ResourceProvider& provider = MakeConnected(false);
    const Xr4Archive& archive = m_content.Descriptor(2);
    for (const int32_t group : {0, 4}) {
        ASSERT_TRUE(Pump([&] {
            vmk::shared_ptr<CheckedPacket> bytes;
            return provider.GetFile(bytes, archive, group, 0, Priority::HIGH, true, false, false) ==
                   DataStatus::READY;
        }));
        EXPECT_EQ(m_server.GetRequestCount(2, group), 2) << group;
    }
    EXPECT_EQ(m_server.GetRequestCount(255, 2), 2);
}

} // namespace
