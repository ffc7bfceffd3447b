#include "libs/xr4/caching/Xr4DiskCache.h"

#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/caching/tests/Xr4DiskCacheHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace xr4test;
using zun::Priority;
using zun::testcontent::BytesOf;
using Request = Xr4DiskCache::Request;
using RequestType = Xr4DiskCache::RequestType;
using Status = Xr4DiskCacheFileStatus;

class Xr4DiskCacheQueueTest : public ::testing::Test {
protected:
    void SetUp() override { m_previousSink = zun::SetXr4LogSink([](const char*) {}); }
    void TearDown() override { zun::SetXr4LogSink(m_previousSink); }

    zun::Xr4LogSink m_previousSink = nullptr;
};

// What the test queues: a read, write or delete of (archive, group) at a
// priority (reads only; writes and deletes are always LOW).
struct Queued {
    char kind; // 'r', 'w', 'd'
    int32_t archive;
    int32_t group;
    int32_t priority;
};

using Order = std::vector<std::tuple<char, int32_t, int32_t>>;

void QueueAll(Harness& harness, const std::vector<Queued>& requests)
{
    for (const Queued& request : requests) {
        const vmk::shared_ptr<const Xr4Index> index = harness.m_owner.GetReadyIndex(request.archive);
        ASSERT_TRUE(index);
        bool queued = false;
        switch (request.kind) {
        case 'r':
            queued = harness.Cache().QueueRead(request.archive, request.group, *index,
                                               Xr4DiskCacheFormat::ZLIB_COMPRESSED,
                                               Priority::FromId(request.priority), true, false);
            break;
        case 'w':
            queued = harness.Cache().QueueWrite(request.archive, request.group, PacketOf(BytesOf("w")),
                                                index->GetGroupVersion(uint32_t(request.group)),
                                                int32_t(index->GetGroupCrc(uint32_t(request.group))),
                                                Xr4DiskCacheFormat::ZLIB_COMPRESSED);
            break;
        default:
            queued = harness.Cache().QueueDelete(request.archive, request.group);
            break;
        }
        ASSERT_TRUE(queued);
    }
}

Order OrderOf(const vmk::vector<Request>& requests)
{
    Order order;
    for (const Request& request : requests) {
        const char kind = request.m_requestType == RequestType::REQUEST_READ    ? 'r'
                          : request.m_requestType == RequestType::REQUEST_WRITE ? 'w'
                          : request.m_requestType == RequestType::REQUEST_DELETE ? 'd'
                                                                                  : 'c';
        order.emplace_back(kind, request.m_archive, request.m_group);
    }
    return order;
}

struct SortCase {
    const char* name;
    std::vector<Queued> queued;
    Order expected;
};

const SortCase SORTS[] = {
    {"UrgentReadPassesAWaitingWrite", {{'w', 1, 1, 2}, {'r', 1, 2, 0}}, {{'r', 1, 2}, {'w', 1, 1}}},
    {"EqualPrioritiesKeepTheirOrder",
     {{'r', 1, 3, 1}, {'r', 1, 1, 1}, {'w', 1, 2, 2}, {'d', 1, 4, 2}},
     {{'r', 1, 3}, {'r', 1, 1}, {'w', 1, 2}, {'d', 1, 4}}},
    // Group requests pass an index-row request whatever their priority;
    // the index row never moves ahead.
    {"IndexRowStaysBehindLaterGroupReads",
     {{'r', 1, -1, 0}, {'r', 1, 3, 2}, {'r', 1, 4, 1}},
     {{'r', 1, 4}, {'r', 1, 3}, {'r', 1, -1}}},
    {"ByPriorityAcrossArchives",
     {{'r', 2, 0, 2}, {'r', 1, 0, 1}, {'r', 2, 1, 0}, {'r', 1, 1, 2}},
     {{'r', 2, 1}, {'r', 1, 0}, {'r', 2, 0}, {'r', 1, 1}}},
};

class Xr4DiskCacheSort : public Xr4DiskCacheQueueTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(Xr4DiskCacheSort, ProcessingQueueIsInExecutionOrder)
{
    Harness harness({ArchiveSetup{1, 8}, ArchiveSetup{2, 8}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(8));
    harness.m_owner.SetIndex(2, IndexDescriptionOf(8));
    harness.Start();
    QueueAll(harness, GetParam().queued);
    harness.Cache().FlushInsertQueue();
    vmk::vector<Request> insert;
    vmk::vector<Request> processing;
    harness.Cache().GetQueuedRequests(insert, processing);
    EXPECT_TRUE(insert.empty());
    EXPECT_EQ(OrderOf(processing), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Xr4DiskCacheSort, ::testing::ValuesIn(SORTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Xr4DiskCacheQueueTest, FullInsertQueueIsMovedOverByTheNextRequest)
{
    Harness harness({ArchiveSetup{1, 16}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(16));
    harness.Start();
    const Xr4Index& index = *harness.m_owner.GetReadyIndex(1);
    for (uint32_t i = 0; i < Xr4DiskCache::QUEUE_CAPACITY; ++i) {
        ASSERT_TRUE(harness.Cache().QueueRead(1, int32_t(i % 16), index, Xr4DiskCacheFormat::ZLIB_COMPRESSED,
                                              Priority::LOW, false, false));
    }
    vmk::vector<Request> insert;
    vmk::vector<Request> processing;
    harness.Cache().GetQueuedRequests(insert, processing);
    EXPECT_EQ(insert.size(), Xr4DiskCache::QUEUE_CAPACITY);
    EXPECT_TRUE(processing.empty());
    ASSERT_TRUE(harness.Cache().QueueRead(1, 0, index, Xr4DiskCacheFormat::ZLIB_COMPRESSED, Priority::HIGH, true,
                                          false));
    harness.Cache().GetQueuedRequests(insert, processing);
    EXPECT_EQ(insert.size(), 1u);
    EXPECT_EQ(processing.size(), Xr4DiskCache::QUEUE_CAPACITY);
    // Every one of them is answered (from the pool and beyond it).
    harness.RunUntilIdle();
    EXPECT_EQ(harness.Results().size(), Xr4DiskCache::QUEUE_CAPACITY + 1);
}

TEST_F(Xr4DiskCacheQueueTest, WaitingUrgentReadOvertakesAQueuedPrefetch)
{
    Harness harness({ArchiveSetup{1, 8}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(8));
    harness.Start();
    QueueAll(harness, {{'r', 1, 1, 2}, {'r', 1, 2, 2}, {'r', 1, 3, 2}});
    ASSERT_TRUE(harness.Cache().RunRound(Xr4DiskCache::THREAD_NUMBER, false));
    // While prefetches wait in the processing queue, an urgent read arrives.
    QueueAll(harness, {{'r', 1, 4, 0}});
    harness.RunUntilIdle();
    std::vector<int32_t> groups;
    for (const Xr4DiskCacheResult& result : harness.Results()) {
        groups.push_back(result.m_group);
    }
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0], 1);
    EXPECT_EQ(groups[1], 4) << "the prefetch taken next is put back for it";
}

TEST_F(Xr4DiskCacheQueueTest, WriteBatchTakesTheArchivesLaterWritesAndDeletes)
{
    Harness harness({ArchiveSetup{1, 8}, ArchiveSetup{2, 8}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(8));
    harness.m_owner.SetIndex(2, IndexDescriptionOf(8));
    harness.Start();
    harness.Write(1, 3, BytesOf("to delete"));
    QueueAll(harness, {{'w', 1, 1, 2}, {'r', 2, 0, 2}, {'w', 1, 2, 2}, {'d', 1, 3, 2}, {'w', 2, 5, 2}});
    ASSERT_TRUE(harness.Cache().RunRound(Xr4DiskCache::THREAD_NUMBER, false));
    vmk::vector<Request> insert;
    vmk::vector<Request> processing;
    harness.Cache().GetQueuedRequests(insert, processing);
    EXPECT_EQ(OrderOf(processing), (Order{{'r', 2, 0}, {'w', 2, 5}}));
    EXPECT_EQ(harness.Cache().GetGroupState(1, 1), Status::STATE_PRESENT);
    EXPECT_EQ(harness.Cache().GetGroupState(1, 2), Status::STATE_PRESENT);
    EXPECT_EQ(harness.Cache().GetGroupState(1, 3), Status::STATE_MISSING);
    EXPECT_EQ(harness.Cache().GetGroupState(2, 5), Status::STATE_BUSY);
    harness.RunUntilIdle();
    EXPECT_EQ(harness.Cache().GetGroupState(2, 5), Status::STATE_PRESENT);
}

// Another connection reading archive 1's database keeps its commit busy:
// the transaction stays open, archive 1's requests wait, archive 2's run,
// and everything lands once the reader is gone.
TEST_F(Xr4DiskCacheQueueTest, BusyCommitHoldsItsArchiveOnly)
{
    Harness harness({ArchiveSetup{1, 8}, ArchiveSetup{2, 8}});
    harness.m_owner.SetIndex(1, IndexDescriptionOf(8));
    harness.m_owner.SetIndex(2, IndexDescriptionOf(8));
    harness.Start();
    harness.Write(1, 0, BytesOf("zero"));
    harness.Write(2, 0, BytesOf("other"));
    harness.Stop();

    auto pReader = std::make_unique<Database>(harness.DatabasePath(1), SQLITE_OPEN_READONLY);
    sqlite3_stmt* pStatement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(pReader->Handle(), "SELECT KEY FROM cache", -1, &pStatement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(pStatement), SQLITE_ROW) << "the reader holds its shared lock from here";

    harness.Start();
    QueueAll(harness, {{'w', 1, 1, 2}});
    for (int round = 0; round < 5; ++round) {
        harness.Cache().RunRound(Xr4DiskCache::THREAD_NUMBER, false);
    }
    vmk::vector<Request> insert;
    vmk::vector<Request> processing;
    harness.Cache().GetQueuedRequests(insert, processing);
    ASSERT_EQ(OrderOf(processing), (Order{{'c', 1, -1}}));

    QueueAll(harness, {{'w', 1, 2, 2}, {'r', 1, 0, 1}, {'r', 2, 0, 1}});
    g_steadyMs += Xr4DiskCache::FLUSH_PAUSE_MS + 1;
    for (int round = 0; round < 10; ++round) {
        harness.Cache().RunRound(Xr4DiskCache::THREAD_NUMBER, false);
    }
    std::vector<Xr4DiskCacheResult> results = harness.Results();
    ASSERT_EQ(results.size(), 1u) << "archive 2's read ran";
    EXPECT_EQ(results[0].m_archive, 2);
    EXPECT_EQ(results[0].m_status, Xr4DiskCacheResult::STATUS_FOUND);
    harness.Cache().GetQueuedRequests(insert, processing);
    EXPECT_EQ(processing.size(), 3u) << "archive 1's commit, write and read wait";

    sqlite3_finalize(pStatement);
    pReader.reset();
    harness.RunUntilIdle();
    results = harness.Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].m_status, Xr4DiskCacheResult::STATUS_FOUND);
    EXPECT_EQ(harness.Cache().GetGroupState(1, 1), Status::STATE_PRESENT);
    EXPECT_EQ(harness.Cache().GetGroupState(1, 2), Status::STATE_PRESENT);
    harness.Stop();
    Database database(harness.DatabasePath(1));
    EXPECT_EQ(database.Query("SELECT count(*) FROM cache"), "3");
    EXPECT_EQ(database.Query("PRAGMA integrity_check"), "ok");
}

} // namespace
