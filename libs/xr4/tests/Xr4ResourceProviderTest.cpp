// The engine provider's own decisions, with the worker's results handed in
// by the test: which master indexes it takes, how an archive's index is
// fetched and fetched again, how repeated requests merge, how requests are
// sent and counted, and what each group result does. The worker runs but
// talks to an address that refuses; its own answers are never delivered
// here.

#include "libs/xr4/tests/ProviderTestSupport.h"

#include "libs/xr4/Xr4MemoryCache.h"
#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"
#include "libs/xr4/index/Xr4Index.h"
#include "libs/xr4/index/Xr4MasterIndex.h"
#include "tests/support/TemporaryDirectory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace xr4providertest;
using zun::CheckedPacket;
using zun::DataStatus;
using zun::Priority;
using zun::Xr4GroupStatus;
using zun::Xr4Index;
using zun::Xr4IndexStatus;
using zun::Xr4MessageKind;
using zun::Xr4WorkerRequestMessage;
using zun::Xr4WorkerResult;
using zun::testcontent::SampleContent;

// A bound socket that never listens: connections to it are refused.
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

class Xr4ResourceProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink = zun::SetXr4LogSink(&QuietLog);
        RegisterWorker();
        g_nowMs = 1000000;
        // Archive 2: groups 0 to 5 of one file each; archive 3 of one group.
        for (int32_t group = 0; group < 6; ++group) {
            m_content.Builder(2).AddGroup(group, {SampleContent(64 + uint64_t(group), uint32_t(group))});
        }
        m_content.Builder(3).AddGroup(0, {SampleContent(10)});
    }
    void TearDown() override
    {
        m_pProvider.reset();
        zun::SetXr4LogSink(m_previousSink);
    }

    Xr4ResourceProvider& Make(int32_t tcpWindow = 500, const zun::Xr4DiskCache::Settings* pDiskCache = nullptr)
    {
        Xr4ResourceProvider::Config config;
        config.m_diskCacheEnabled = pDiskCache != nullptr;
        config.m_pDiskCacheSettings = pDiskCache;
        config.m_storeName = "engine";
        config.m_primaryAddress = m_nowhere.Text().c_str();
        config.m_pArchiveSet = &m_content.Set();
        config.m_pClockMs = &TestClock;
        config.m_tcpWindow = tcpWindow;
        m_pProvider = std::make_unique<Xr4ResourceProvider>(config);
        return *m_pProvider;
    }

    // A master index and archive 2's index, as if the worker had fetched
    // them.
    Xr4ResourceProvider& MakeWithIndex(int32_t tcpWindow = 500,
                                       const zun::Xr4DiskCache::Settings* pDiskCache = nullptr)
    {
        Make(tcpWindow, pDiskCache);
        EXPECT_TRUE(m_pProvider->SetMasterIndex(m_content.MasterIndex()));
        EXPECT_EQ(m_pProvider->RequestIndex(m_content.Descriptor(2)), DataStatus::NOTLOADED);
        GiveIndex(2);
        EXPECT_EQ(m_pProvider->RequestIndex(m_content.Descriptor(2)), DataStatus::READY);
        return *m_pProvider;
    }

    void GiveIndex(int32_t archive, uint8_t status = 0, const Bytes* pPayload = nullptr)
    {
        const Bytes payload = pPayload != nullptr ? *pPayload : m_content.Builder(archive).IndexPayload();
        Xr4WorkerResult result;
        result.m_kind = Xr4MessageKind::ARCHIVE_INDEX;
        result.m_archiveId = uint8_t(archive);
        result.m_status = status;
        if (status == 0) {
            result.m_index = payload;
        }
        m_pProvider->HandleResult(result);
    }

    void GiveGroup(int32_t archive, int32_t group, bool urgent, Xr4GroupStatus status, const Bytes& bytes = {})
    {
        Xr4WorkerResult result;
        result.m_kind = Xr4MessageKind::GROUP;
        result.m_archiveId = uint8_t(archive);
        result.m_groupId = group;
        result.m_urgent = urgent;
        result.m_status = uint8_t(status);
        result.m_diskForm = bytes;
        result.m_memoryForm = urgent ? std::span<const uint8_t>(bytes) : std::span<const uint8_t>();
        m_pProvider->HandleResult(result);
    }

    const Xr4WorkerRequestMessage* Pending(int32_t group) const { return m_pProvider->FindPendingRequest(2, group); }

    zun::Xr4LogSink m_previousSink = nullptr;
    RefusingAddress m_nowhere;
    ProviderContent m_content{{{2}, {3}}};
    std::unique_ptr<Xr4ResourceProvider> m_pProvider;
};

TEST_F(Xr4ResourceProviderTest, NothingIsAskedForBeforeAMasterIndex)
{
    Xr4ResourceProvider& provider = Make();
    EXPECT_TRUE(provider.HasWorker());
    EXPECT_EQ(provider.RequestIndex(m_content.Descriptor(2)), DataStatus::NOTLOADED);
    EXPECT_EQ(provider.GetArchiveState(2), Xr4ResourceProvider::ARCHIVE_IDLE);
    vmk::shared_ptr<CheckedPacket> bytes;
    EXPECT_EQ(provider.GetFile(bytes, m_content.Descriptor(2), 0, 0, Priority::URGENT, true, false, false),
              DataStatus::NOTLOADED);
    EXPECT_EQ(provider.FindPendingRequest(2, 0), nullptr);
    EXPECT_EQ(provider.GetMemoryCache(), nullptr);
}

// A master index is taken only when its signature checks out and it lists
// no more archives than the provider has tables for; one that fails leaves
// the held one in place.
TEST_F(Xr4ResourceProviderTest, MasterIndexesAreCheckedBeforeTheyApply)
{
    Xr4ResourceProvider& provider = Make();
    Bytes tampered = m_content.MasterIndex();
    tampered[8] ^= 1;
    const Bytes tooMany = m_content.MasterIndex(63);
    const Bytes most = m_content.MasterIndex(62);

    EXPECT_FALSE(provider.SetMasterIndex(tampered));
    EXPECT_FALSE(provider.SetMasterIndex({}));
    EXPECT_FALSE(provider.SetMasterIndex(tooMany));
    EXPECT_EQ(provider.GetHeldMasterIndex(), nullptr);

    ASSERT_TRUE(provider.SetMasterIndex(most));
    ASSERT_NE(provider.GetHeldMasterIndex(), nullptr);
    EXPECT_EQ(provider.GetHeldMasterIndex()->GetMaximumArchiveId(), 61);
    EXPECT_EQ(m_content.Descriptor(2).m_groupCount, 6) << "copied from the entry";
    EXPECT_NE(provider.GetMemoryCache(), nullptr);

    EXPECT_FALSE(provider.SetMasterIndex(tooMany));
    EXPECT_FALSE(provider.SetMasterIndex(tampered));
    EXPECT_EQ(provider.GetHeldMasterIndex()->GetMaximumArchiveId(), 61);
    EXPECT_EQ(Bytes(provider.GetMasterIndexContainer().begin(), provider.GetMasterIndexContainer().end()), most);
}

TEST_F(Xr4ResourceProviderTest, AFailedIndexFetchStartsAgainOnTheNextRequest)
{
    Xr4ResourceProvider& provider = Make();
    ASSERT_TRUE(provider.SetMasterIndex(m_content.MasterIndex(3)));
    const Xr4Archive& archive = m_content.Descriptor(2);
    EXPECT_EQ(provider.RequestIndex(archive), DataStatus::NOTLOADED);
    EXPECT_EQ(provider.GetArchiveState(2), Xr4ResourceProvider::ARCHIVE_SERVER_REQUESTED);

    for (const uint8_t status : {uint8_t(Xr4IndexStatus::CRC_MISMATCH), uint8_t(Xr4IndexStatus::DIGEST_MISMATCH),
                                 uint8_t(Xr4IndexStatus::NOT_RECEIVED)}) {
        GiveIndex(2, status);
        EXPECT_EQ(provider.GetArchiveState(2), Xr4ResourceProvider::ARCHIVE_IDLE);
        EXPECT_EQ(provider.RequestIndex(archive), DataStatus::NOTLOADED);
        EXPECT_EQ(provider.GetArchiveState(2), Xr4ResourceProvider::ARCHIVE_SERVER_REQUESTED);
    }
    // Checked bytes that still do not decode: fetched again too.
    const Bytes garbage = SampleContent(50);
    GiveIndex(2, 0, &garbage);
    EXPECT_EQ(provider.GetArchiveState(2), Xr4ResourceProvider::ARCHIVE_IDLE);

    EXPECT_EQ(provider.RequestIndex(archive), DataStatus::NOTLOADED);
    GiveIndex(2);
    const Xr4Index* pIndex = nullptr;
    EXPECT_EQ(provider.FindIndex(pIndex, archive), DataStatus::READY);
    ASSERT_NE(pIndex, nullptr);
    EXPECT_EQ(pIndex->GetGroupCount(), 6u);
}

TEST_F(Xr4ResourceProviderTest, AnArchiveTheMasterIndexDoesNotListIsMissing)
{
    Xr4ResourceProvider& provider = Make();
    ASSERT_TRUE(provider.SetMasterIndex(m_content.MasterIndex(4)));
    EXPECT_EQ(provider.RequestIndex(m_content.Descriptor(3)), DataStatus::NOTLOADED);
    ASSERT_TRUE(provider.SetMasterIndex(m_content.MasterIndex(3)));
    EXPECT_EQ(provider.RequestIndex(m_content.Descriptor(3)), DataStatus::MISSING);
}

// A second request for a pending group replaces it only when it is more
// urgent (a lower priority id, or urgent for a prefetch), and never once
// the first has gone to the worker.
TEST_F(Xr4ResourceProviderTest, RepeatedRequestsReplaceOnlyWhenMoreUrgent)
{
    struct Step {
        const Priority* pPriority;
        bool urgent;
    };
    struct Case {
        const char* name;
        Step first;
        Step second;
        bool sendFirst;
        int priorityAfter;
        bool urgentAfter;
    };
    const std::vector<Case> cases = {
        {"same again", {Priority::HIGH, true}, {Priority::HIGH, true}, false, 1, true},
        {"less urgent", {Priority::URGENT, true}, {Priority::HIGH, true}, false, 0, true},
        {"more urgent priority", {Priority::HIGH, true}, {Priority::URGENT, true}, false, 0, true},
        {"urgent for a prefetch", {Priority::HIGH, false}, {Priority::HIGH, true}, false, 1, true},
        {"prefetch for an urgent request", {Priority::HIGH, true}, {Priority::URGENT, false}, false, 0, false},
        {"sent already", {Priority::HIGH, false}, {Priority::URGENT, true}, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Xr4ResourceProvider& provider = MakeWithIndex();
        const Xr4Archive& archive = m_content.Descriptor(2);
        EXPECT_EQ(provider.RequestFile(archive, 1, 0, c.first.pPriority, c.first.urgent), DataStatus::NOTLOADED);
        if (c.sendFirst) {
            provider.Update();
            ASSERT_TRUE(Pending(1)->m_sent);
        }
        EXPECT_EQ(provider.RequestFile(archive, 1, 0, c.second.pPriority, c.second.urgent), DataStatus::NOTLOADED);
        ASSERT_NE(Pending(1), nullptr);
        EXPECT_EQ(Pending(1)->m_pPriority->id, c.priorityAfter);
        EXPECT_EQ(Pending(1)->m_urgent, c.urgentAfter);
        uint32_t queued = 0;
        for (int32_t id = 0; id < 4; ++id) {
            queued += provider.GetQueuedRequestCount(id);
        }
        EXPECT_EQ(queued, 1u);
        EXPECT_EQ(provider.GetQueuedRequestCount(c.priorityAfter), 1u);
    }
}

// Update hands waiting requests to the worker up to the window, counts them
// in flight, and results take them out again: "not sent" keeps the request
// for another try after the pause, a failed check drops it, a success fills
// the memory cache.
TEST_F(Xr4ResourceProviderTest, RequestsAreSentCountedAndSettledByTheirResults)
{
    Xr4ResourceProvider& provider = MakeWithIndex(3);
    const Xr4Archive& archive = m_content.Descriptor(2);
    for (int32_t group = 0; group < 5; ++group) {
        provider.RequestFile(archive, group, 0, Priority::HIGH, true);
    }
    provider.RequestFile(archive, 5, 0, Priority::URGENT, false);
    provider.Update();
    EXPECT_EQ(provider.GetServerRequestCount(true), 3) << "the window";
    EXPECT_EQ(provider.GetServerRequestCount(false), 1);
    EXPECT_TRUE(Pending(0)->m_sent && Pending(1)->m_sent && Pending(2)->m_sent && Pending(5)->m_sent);
    EXPECT_FALSE(Pending(3)->m_sent || Pending(4)->m_sent);

    GiveGroup(2, 0, true, Xr4GroupStatus::NOT_SENT);
    ASSERT_NE(Pending(0), nullptr);
    EXPECT_FALSE(Pending(0)->m_sent);
    GiveGroup(2, 1, true, Xr4GroupStatus::CRC_MISMATCH);
    EXPECT_EQ(Pending(1), nullptr);
    const Bytes file2 = m_content.Builder(2).GroupPayload(2);
    GiveGroup(2, 2, true, Xr4GroupStatus::OK, file2);
    EXPECT_EQ(Pending(2), nullptr);
    EXPECT_EQ(provider.GetServerRequestCount(true), 0);
    vmk::shared_ptr<CheckedPacket> bytes;
    ASSERT_EQ(provider.GetFile(bytes, archive, 2, 0, Priority::HIGH, true, false, false), DataStatus::READY);
    EXPECT_EQ(Bytes(bytes->GetData(), bytes->GetData() + bytes->GetSize()), file2);

    // Results for nothing that is in flight change no count.
    GiveGroup(2, 4, true, Xr4GroupStatus::OK, file2);
    GiveGroup(3, 0, false, Xr4GroupStatus::NOT_SENT);
    Xr4WorkerResult reserved;
    reserved.m_kind = zun::Xr4MessageKind::RESERVED;
    provider.HandleResult(reserved);
    EXPECT_EQ(provider.GetServerRequestCount(true), 0);
    EXPECT_EQ(provider.GetServerRequestCount(false), 1);

    // Within the pause after "not sent" nothing goes out; after it, the
    // waiting requests do.
    provider.Update();
    EXPECT_FALSE(Pending(0)->m_sent);
    g_nowMs += 1000;
    provider.Update();
    EXPECT_TRUE(Pending(0)->m_sent && Pending(3)->m_sent && Pending(4)->m_sent);
    EXPECT_EQ(provider.GetServerRequestCount(true), 3);
}

// A prefetch check before the disk cache has compared the archive's rows
// with its new index waits (NOTLOADED) instead of trusting them; nothing is
// started yet.
TEST_F(Xr4ResourceProviderTest, PrefetchChecksWaitForTheDiskCachesValidation)
{
    zun::testing_support::TemporaryDirectory directory;
    zun::Xr4DiskCache::Settings diskCache;
    diskCache.m_systemCacheFolder = directory.Path().c_str();
    diskCache.m_instanceNumber = 0;
    diskCache.m_pFrameClockMs = &TestClock;
    diskCache.m_startThread = false;
    Xr4ResourceProvider& provider = MakeWithIndex(500, &diskCache);
    ASSERT_NE(provider.GetDiskCache(), nullptr);
    ASSERT_FALSE(provider.GetDiskCache()->IsValidated(2));
    bool started = true;
    EXPECT_EQ(provider.CacheGroup(m_content.Descriptor(2), 1, started), DataStatus::NOTLOADED);
    EXPECT_FALSE(started);
    EXPECT_EQ(Pending(1), nullptr);
    EXPECT_EQ(provider.GetDiskRequestCount(Priority::LOW->id), 0);
}

// Archives fetched over HTTP are asked for only while the HTTP copy of the
// master index agrees with the TCP one for them.
TEST_F(Xr4ResourceProviderTest, HttpArchivesWaitForAnAgreeingHttpMasterIndex)
{
    Xr4ResourceProvider& provider = MakeWithIndex();
    Xr4Archive& archive = m_content.Descriptor(2);
    archive.m_overHttp = true;
    archive.m_httpCurrent = false;
    provider.RequestFile(archive, 1, 0, Priority::HIGH, true);
    EXPECT_EQ(Pending(1), nullptr);

    const auto giveHttpMasterIndex = [&](const Bytes& bytes) {
        Xr4WorkerResult result;
        result.m_kind = Xr4MessageKind::MASTER_INDEX_HTTP;
        result.m_masterIndex = bytes;
        provider.HandleResult(result);
    };
    EngineArchiveBuilder other(2);
    other.AddGroup(0, {SampleContent(5)});
    std::vector<EngineMasterEntry> entries(4);
    entries[2] = other.MasterEntry();
    giveHttpMasterIndex(zun::testcontent::WriteSignedMasterIndex(entries));
    EXPECT_FALSE(archive.m_httpCurrent);

    giveHttpMasterIndex(m_content.MasterIndex());
    EXPECT_TRUE(archive.m_httpCurrent);
    provider.RequestFile(archive, 1, 0, Priority::HIGH, true);
    ASSERT_NE(Pending(1), nullptr);
    EXPECT_TRUE(Pending(1)->m_overHttp);
    archive.m_overHttp = false;
}

} // namespace
