// The remote loader end to end: cache files in a scratch folder, the
// loopback content server, archives opened and read as the client does.

#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"

#include "tests/support/TemporaryDirectory.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/contentserver/ContentServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::DataStatus;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::FileBytes;
using zun::testcontent::PutFileBytes;
using zun::testcontent::Compression;
using zun::testcontent::ContentServer;
using zun::testcontent::SampleContent;
using zun::testing_support::TemporaryDirectory;

// Groups of one or three files, every container longer than one sector.
ArchiveBuilder MakeArchive(int32_t groups, uint32_t seed, int32_t version = 1)
{
    ArchiveBuilder builder;
    const Compression compressions[] = {Compression::STORED, Compression::GZIP, Compression::BZIP2,
                                        Compression::LZMA};
    for (int32_t group = 0; group < groups; ++group) {
        const int32_t files = group % 2 == 0 ? 1 : 3;
        for (int32_t file = 0; file < files; ++file) {
            builder.AddFile(group, file, SampleContent(900 + uint64_t(group) * 53 + uint64_t(file) * 7, seed + uint32_t(group * 10 + file)));
        }
        builder.Group(group).compression = compressions[group % 4];
        builder.Group(group).version = version;
    }
    return builder;
}

Xr4RemoteLoader::Settings FastSettings()
{
    Xr4RemoteLoader::Settings settings;
    settings.m_net.m_reconnectPauseMs = 50;
    settings.m_retryDelayMs = 10;
    settings.m_maxRetryDelayMs = 100;
    return settings;
}

// A host where nothing listens: a server's port after it has gone.
std::string DeadHost()
{
    ContentServer server;
    return server.GetHost();
}

class LoaderRun {
public:
    LoaderRun(const std::string& folder, const std::string& host,
              const Xr4RemoteLoader::Settings& settings = FastSettings())
        : m_host(host), m_loader(settings)
    {
        const char* hosts[] = {m_host.c_str(), nullptr};
        m_startError = m_loader.Start(folder.c_str(), hosts);
    }
    ~LoaderRun() { m_loader.Stop(); }

    Xr4* Open(int32_t archive, bool prefetchAll = false)
    {
        int32_t error = -1;
        vmk::shared_ptr<Xr4>* pSlot = m_loader.OpenArchive(archive, false, false, prefetchAll, &error);
        EXPECT_EQ(error, 0);
        return pSlot != nullptr ? pSlot->get() : nullptr;
    }

    template <class Predicate>
    bool Pump(Predicate predicate, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            m_loader.Update();
            if (predicate()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void PumpFor(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        Pump([&] { return std::chrono::steady_clock::now() >= end; });
    }

    // The file as the client reads it: asked again each tick until it is
    // there or missing.
    std::optional<Bytes> File(Xr4* pArchive, int32_t group, int32_t file)
    {
        vmk::shared_ptr<CheckedPacket> bytes;
        const DataStatus* pStatus = DataStatus::NOTLOADED;
        Pump([&] {
            pStatus = pArchive->GetFile(bytes, group, file);
            return pStatus != DataStatus::NOTLOADED;
        });
        EXPECT_NE(pStatus, DataStatus::NOTLOADED) << "group " << group << " file " << file;
        if (pStatus != DataStatus::READY) {
            return std::nullopt;
        }
        return Bytes(bytes->GetData() + bytes->GetPos(), bytes->GetData() + bytes->GetSize());
    }

    // Every file of the archive equals the builder's.
    void ExpectArchive(Xr4* pArchive, const ArchiveBuilder& builder)
    {
        for (const auto& [group, content] : builder.Groups()) {
            for (const auto& file : content.files) {
                EXPECT_EQ(File(pArchive, group, file.id), file.bytes) << "group " << group << " file " << file.id;
            }
        }
    }

    bool WaitIndexes(std::initializer_list<Xr4*> archives)
    {
        return Pump([&] {
            for (Xr4* pArchive : archives) {
                if (!pArchive->HasIndex()) {
                    return false;
                }
            }
            return true;
        });
    }

    Xr4RemoteLoader& Loader() { return m_loader; }
    int32_t StartError() const { return m_startError; }

private:
    std::string m_host;
    Xr4RemoteLoader m_loader;
    int32_t m_startError = 0;
};

class RemoteLoaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_archive2 = MakeArchive(12, 100);
        m_archive5 = MakeArchive(5, 500);
        Serve(*m_pServer);
    }
    void Serve(ContentServer& server)
    {
        server.AddArchive(2, m_archive2);
        server.AddArchive(5, m_archive5);
        server.SetMasterIndexFromIndexes();
    }
    std::string Folder() const { return m_directory / "cache"; }
    std::string DataPath() const { return Folder() + "/main_file_cache.dat2"; }
    // (length, first sector) of a group's index entry.
    std::pair<uint32_t, uint32_t> Entry(int archive, int32_t group) const
    {
        const Bytes index = FileBytes(Folder() + "/main_file_cache.idx" + std::to_string(archive));
        const size_t at = size_t(group) * 6;
        if (index.size() < at + 6) {
            return {0, 0};
        }
        return {(uint32_t(index[at]) << 16) | (uint32_t(index[at + 1]) << 8) | index[at + 2],
                (uint32_t(index[at + 3]) << 16) | (uint32_t(index[at + 4]) << 8) | index[at + 5]};
    }
    // A first run that fills the cache with everything.
    void FillCache()
    {
        LoaderRun run(Folder(), m_pServer->GetHost());
        ASSERT_EQ(run.StartError(), 0);
        Xr4* p2 = run.Open(2, true);
        Xr4* p5 = run.Open(5, true);
        ASSERT_TRUE(run.WaitIndexes({p2, p5}));
        ASSERT_TRUE(run.Pump([&] { return run.Loader().GetRequests().IsEmpty(); }));
        run.ExpectArchive(p2, m_archive2);
    }

    TemporaryDirectory m_directory;
    ArchiveBuilder m_archive2;
    ArchiveBuilder m_archive5;
    std::unique_ptr<ContentServer> m_pServer = std::make_unique<ContentServer>();
};

TEST_F(RemoteLoaderFixture, DownloadsIntoAnEmptyFolderAndServesTheSameOffline)
{
    {
        LoaderRun run(Folder(), m_pServer->GetHost());
        ASSERT_EQ(run.StartError(), 0);
        Xr4* p2 = run.Open(2, true);
        Xr4* p5 = run.Open(5);
        ASSERT_TRUE(run.WaitIndexes({p2, p5}));
        EXPECT_FALSE(run.Loader().IsMasterIndexFromCache());
        int32_t error = 0;
        run.Loader().OpenArchive(7, false, false, false, &error);
        EXPECT_EQ(error, Xr4RemoteLoader::ERROR_TOO_LATE);
        run.ExpectArchive(p5, m_archive5);
        ASSERT_TRUE(run.Pump([&] { return run.Loader().GetRequests().IsEmpty(); }));
        run.ExpectArchive(p2, m_archive2);
        EXPECT_EQ(run.Loader().GetGivenUpCount(), 0u);
    }
    for (const char* name : {"main_file_cache.dat2", "main_file_cache.idx2", "main_file_cache.idx5",
                             "main_file_cache.idx255"}) {
        EXPECT_TRUE(zun::testing_support::PathIsThere(Folder() + "/" + name)) << name;
    }
    // Every group was asked for once.
    EXPECT_EQ(m_pServer->GetRequestCount(2, 3), 1);
    EXPECT_EQ(m_pServer->GetRequestCount(5, 4), 1);
    m_pServer.reset();

    LoaderRun offline(Folder(), DeadHost());
    Xr4* p2 = offline.Open(2);
    Xr4* p5 = offline.Open(5);
    ASSERT_TRUE(offline.WaitIndexes({p2, p5}));
    EXPECT_TRUE(offline.Loader().IsMasterIndexFromCache());
    offline.ExpectArchive(p2, m_archive2);
    offline.ExpectArchive(p5, m_archive5);
    EXPECT_NE(offline.Loader().GetConnectionState(), Xr4RemoteLoader::CONNECTION_CONNECTED);
}

// Damage to a cached group makes it a miss; it is fetched once more and
// written again, so that the next run serves it without the server. Both
// roads: a prefetch (found bad on the cache thread) and an urgent read.
enum class Damage { HEADER, CHAIN, TRUNCATED, PAYLOAD };

struct DamageCase {
    const char* name;
    Damage damage;
    bool prefetch;
};

class DamagedCacheFiles : public RemoteLoaderFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedCacheFiles, AreFetchedAgainAndRewritten)
{
    ASSERT_NO_FATAL_FAILURE(FillCache());
    const int32_t target = 3;
    const auto [length, first] = Entry(2, target);
    ASSERT_GT(length, 520u);
    Bytes data = FileBytes(DataPath());
    const size_t at = size_t(first) * 520;
    switch (GetParam().damage) {
    case Damage::HEADER:
        data[at + 1] ^= 0x10;
        break;
    case Damage::CHAIN:
        data[at + 4] = data[at + 5] = data[at + 6] = 0;
        break;
    case Damage::TRUNCATED:
        // Inside the target's second sector; whatever follows is lost too.
        data.resize(at + 600);
        break;
    case Damage::PAYLOAD:
        data[at + 8 + 40] ^= 0x01;
        break;
    }
    PutFileBytes(DataPath(), data);
    const int asked = m_pServer->GetRequestCount(2, target);

    {
        LoaderRun run(Folder(), m_pServer->GetHost());
        Xr4* p2 = run.Open(2, GetParam().prefetch);
        ASSERT_TRUE(run.WaitIndexes({p2}));
        if (GetParam().prefetch) {
            ASSERT_TRUE(run.Pump([&] { return run.Loader().GetRequests().IsEmpty(); }));
        }
        run.ExpectArchive(p2, m_archive2);
    }
    EXPECT_EQ(m_pServer->GetRequestCount(2, target), asked + 1);
    if (GetParam().damage != Damage::TRUNCATED) {
        for (int32_t group : {0, 2, 4}) {
            EXPECT_EQ(m_pServer->GetRequestCount(2, group), 1) << "undamaged group " << group;
        }
    }
    m_pServer.reset();

    LoaderRun offline(Folder(), DeadHost());
    Xr4* p2 = offline.Open(2);
    ASSERT_TRUE(offline.WaitIndexes({p2}));
    offline.ExpectArchive(p2, m_archive2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedCacheFiles,
    ::testing::Values(DamageCase{"HeaderPrefetch", Damage::HEADER, true}, DamageCase{"HeaderUrgent", Damage::HEADER, false},
                      DamageCase{"ChainPrefetch", Damage::CHAIN, true}, DamageCase{"ChainUrgent", Damage::CHAIN, false},
                      DamageCase{"TruncatedPrefetch", Damage::TRUNCATED, true},
                      DamageCase{"TruncatedUrgent", Damage::TRUNCATED, false},
                      DamageCase{"CrcPrefetch", Damage::PAYLOAD, true}, DamageCase{"CrcUrgent", Damage::PAYLOAD, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults that end the connection while requests are out: they are all asked
// again on the next connection and every group arrives.
struct ConnectionFault {
    const char* name;
    void (*script)(ContentServer& server);
};

const ConnectionFault CONNECTION_FAULTS[] = {
    {"ClosedMidReply", [](ContentServer& s) { s.CloseMidReply(2, 6, 700); }},
    {"UnaskedKey", [](ContentServer& s) { s.SendUnaskedReply(2, 200); }},
    {"Stalled", [](ContentServer& s) { s.StallReply(2, 6); }},
    {"RefusedHello", [](ContentServer& s) { s.RefuseHandshakes(2); }},
};

class ConnectionFaults : public RemoteLoaderFixture, public ::testing::WithParamInterface<ConnectionFault> {};

TEST_P(ConnectionFaults, RequestsOutOnALostConnectionAreAskedAgain)
{
    GetParam().script(*m_pServer);
    Xr4RemoteLoader::Settings settings = FastSettings();
    settings.m_net.m_ioTimeoutMs = 500;
    LoaderRun run(Folder(), m_pServer->GetHost(), settings);
    Xr4* p2 = run.Open(2, true);
    ASSERT_TRUE(run.WaitIndexes({p2}));
    ASSERT_TRUE(run.Pump([&] { return run.Loader().GetRequests().IsEmpty(); }));
    run.ExpectArchive(p2, m_archive2);
    EXPECT_GE(m_pServer->GetConnectionCount(), 2);
    EXPECT_EQ(run.Loader().GetGivenUpCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConnectionFaults, ::testing::ValuesIn(CONNECTION_FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteLoaderFixture, ANewerMasterIndexOnTheServerReplacesTheCachedOne)
{
    ASSERT_NO_FATAL_FAILURE(FillCache());
    // The server's content changes: other bytes, new versions, new indexes.
    const ArchiveBuilder newer = MakeArchive(14, 900, 2);
    m_pServer->AddArchive(2, newer);
    m_pServer->SetMasterIndexFromIndexes();
    {
        LoaderRun run(Folder(), m_pServer->GetHost());
        Xr4* p2 = run.Open(2);
        ASSERT_TRUE(run.WaitIndexes({p2}));
        EXPECT_FALSE(run.Loader().IsMasterIndexFromCache());
        run.ExpectArchive(p2, newer);
    }
    m_pServer.reset();
    LoaderRun offline(Folder(), DeadHost());
    Xr4* p2 = offline.Open(2);
    ASSERT_TRUE(offline.WaitIndexes({p2}));
    offline.ExpectArchive(p2, newer);
}

// A cached master index that was damaged on disk lists CRCs no index has.
// While the server cannot be reached it is used; once the server answers
// and the indexes keep failing, it is dropped and the server's is used.
TEST_F(RemoteLoaderFixture, ADamagedCachedMasterIndexIsDroppedWhenItsIndexesFail)
{
    ASSERT_NO_FATAL_FAILURE(FillCache());
    const auto [length, first] = Entry(255, 255);
    ASSERT_GE(length, 5u + 8 * 6);
    Bytes data = FileBytes(DataPath());
    for (int archive : {2, 5}) {
        data[size_t(first) * 520 + 8 + 5 + 8 * size_t(archive)] ^= 0x20;
    }
    PutFileBytes(DataPath(), data);
    // The first round of the connection fails: the cached copy is taken.
    m_pServer->RefuseHandshakes(1);
    const int asked = m_pServer->GetRequestCount(255, 255);

    LoaderRun run(Folder(), m_pServer->GetHost());
    Xr4* p2 = run.Open(2);
    Xr4* p5 = run.Open(5);
    ASSERT_TRUE(run.WaitIndexes({p2, p5}));
    EXPECT_FALSE(run.Loader().IsMasterIndexFromCache());
    EXPECT_EQ(m_pServer->GetRequestCount(255, 255), asked + 1);
    run.ExpectArchive(p2, m_archive2);
    run.ExpectArchive(p5, m_archive5);
}

TEST_F(RemoteLoaderFixture, AMasterIndexTheServerHoldsBackComesFromTheCacheInTime)
{
    ASSERT_NO_FATAL_FAILURE(FillCache());
    m_pServer->StallReply(255, 255);
    Xr4RemoteLoader::Settings settings = FastSettings();
    settings.m_masterIndexWaitMs = 200;
    LoaderRun run(Folder(), m_pServer->GetHost(), settings);
    Xr4* p2 = run.Open(2);
    ASSERT_TRUE(run.WaitIndexes({p2}));
    EXPECT_TRUE(run.Loader().IsMasterIndexFromCache());
    run.ExpectArchive(p2, m_archive2);
}

// A group whose every reply fails its CRC is asked for a few times, with
// pauses, and then given up: it is missing, and nothing loops on it.
TEST_F(RemoteLoaderFixture, AGroupThatKeepsFailingIsGivenUp)
{
    m_pServer->CorruptReply(2, 5, 1000);
    const Xr4RemoteLoader::Settings settings = FastSettings();
    LoaderRun run(Folder(), m_pServer->GetHost(), settings);
    Xr4* p2 = run.Open(2);
    ASSERT_TRUE(run.WaitIndexes({p2}));
    EXPECT_EQ(run.File(p2, 5, 0), std::nullopt);
    EXPECT_EQ(m_pServer->GetRequestCount(2, 5), settings.m_maxFetchAttempts);
    EXPECT_EQ(run.Loader().GetGivenUpCount(), 1u);
    run.PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(m_pServer->GetRequestCount(2, 5), settings.m_maxFetchAttempts);
    EXPECT_EQ(run.File(p2, 4, 0), m_archive2.Group(4).files[0].bytes);
}

TEST_F(RemoteLoaderFixture, AtMost200RequestsAreOutAtOnce)
{
    ArchiveBuilder many;
    for (int32_t group = 0; group < 450; ++group) {
        many.AddFile(group, 0, SampleContent(20, uint32_t(group)));
        many.Group(group).compression = Compression::STORED;
    }
    m_pServer->AddArchive(3, many);
    m_pServer->SetMasterIndexFromIndexes();
    m_pServer->StallReply(3, 0);
    LoaderRun run(Folder(), m_pServer->GetHost());
    Xr4* p3 = run.Open(3, true);
    ASSERT_TRUE(run.WaitIndexes({p3}));
    ASSERT_TRUE(run.Pump([&] { return m_pServer->GetRequests().size() >= 2 + 200; }));
    run.PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(m_pServer->GetRequests().size(), 2u + 200) << "master index, index, then 200 groups";
    EXPECT_LE(run.Loader().GetInFlightCount(), Xr4RemoteLoader::MAX_IN_FLIGHT);
    m_pServer->ReleaseStall();
    ASSERT_TRUE(run.Pump([&] { return run.Loader().GetRequests().IsEmpty(); }));
    EXPECT_EQ(m_pServer->GetRequests().size(), 2u + 450);
}

TEST_F(RemoteLoaderFixture, WithoutACacheFolderEverythingComesFromTheServer)
{
    LoaderRun run("", m_pServer->GetHost());
    ASSERT_EQ(run.StartError(), 0);
    Xr4* p5 = run.Open(5);
    ASSERT_TRUE(run.WaitIndexes({p5}));
    run.ExpectArchive(p5, m_archive5);
    EXPECT_FALSE(zun::testing_support::PathIsThere(Folder()));
}

} // namespace
