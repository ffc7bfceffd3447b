#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zun::tidemark;
using zun::DataStatus;

// A loader whose FetchNow answers what the test says, and which can mark
// requests as issued the way the remote loader does.
class ScriptedLoader final : public Xr4Loader {
public:
    ScriptedLoader()
    {
        for (int32_t id : {0, 3}) {
            m_archives[id] = vmk::make_shared<Xr4>(this, id, false, false, false);
        }
    }

    void Update() override {}
    vmk::shared_ptr<Xr4>* OpenArchive(int32_t, bool, bool, bool, int32_t*) override { return nullptr; }
    void Stop() override {}
    int32_t GetGroupPercent(int32_t, int32_t) override { return 0; }
    int32_t GetIndexPercent(int32_t) override { return 0; }
    const DataStatus* FetchNow(const Xr4RequestKey& key, const Xr4RequestRecord&) override
    {
        m_fetchNowKeys.push_back(key);
        return m_fetchNowAnswer;
    }

    void MarkInProgress(const Xr4RequestKey& key)
    {
        m_requests.Find(key)->m_record.m_priority |= Xr4FetchPriority::IN_PROGRESS;
    }

    std::vector<Xr4Request> Order() const { return std::vector<Xr4Request>(m_requests.begin(), m_requests.end()); }
    std::vector<int32_t> Groups() const
    {
        std::vector<int32_t> groups;
        for (const Xr4Request& request : m_requests) {
            groups.push_back(request.m_key.m_group);
        }
        return groups;
    }

    const DataStatus* m_fetchNowAnswer = DataStatus::NOTLOADED;
    std::vector<Xr4RequestKey> m_fetchNowKeys;
};

constexpr Xr4RequestRecord URGENT{Xr4FetchPriority::URGENT, 0x1234, 5};
constexpr Xr4RequestRecord PREFETCH{Xr4FetchPriority::PREFETCH, 0x5678, 6};

TEST(Xr4RequestList, UrgentRequestsGoFirstLatestFirstAndPrefetchesInOrder)
{
    ScriptedLoader loader;
    EXPECT_EQ(loader.RequestGroup(0, 1, PREFETCH), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.RequestGroup(0, 2, URGENT), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.RequestGroup(0, 3, PREFETCH), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.RequestGroup(3, 4, URGENT), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{4, 2, 1, 3}));
    // Only urgent requests are offered to FetchNow.
    ASSERT_EQ(loader.m_fetchNowKeys.size(), 2u);
    EXPECT_EQ(loader.m_fetchNowKeys[0], (Xr4RequestKey{0, 2}));
    const Xr4Request front = loader.Order().front();
    EXPECT_EQ(front.m_key, (Xr4RequestKey{3, 4}));
    EXPECT_EQ(front.m_record.m_crc, 0x1234u);
    EXPECT_EQ(front.m_record.m_version, 5);
}

TEST(Xr4RequestList, RequestsForWhatHasNoSlotAreMissing)
{
    ScriptedLoader loader;
    const struct {
        int32_t archive;
        int32_t group;
    } cases[] = {{0, -1}, {0, -5}, {1, 0}, {-1, 0}, {21, 0}, {255, 0}, {255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.archive << "/" << c.group);
        EXPECT_EQ(loader.RequestGroup(c.archive, c.group, URGENT), DataStatus::MISSING);
    }
    EXPECT_TRUE(loader.GetRequests().IsEmpty());
    EXPECT_TRUE(loader.m_fetchNowKeys.empty());
}

TEST(Xr4RequestList, RepeatedRequestsChangeNothingUnlessTheyRaiseAPrefetch)
{
    ScriptedLoader loader;
    loader.RequestGroup(0, 1, URGENT);
    loader.RequestGroup(0, 2, PREFETCH);
    loader.RequestGroup(0, 3, PREFETCH);
    loader.MarkInProgress({0, 3});
    loader.m_fetchNowKeys.clear();

    // A prefetch of an urgent request, anything for an issued one, and the
    // same priority again: nothing changes.
    EXPECT_EQ(loader.RequestGroup(0, 1, PREFETCH), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.RequestGroup(0, 1, URGENT), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.RequestGroup(0, 3, URGENT), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.RequestGroup(0, 2, PREFETCH), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(loader.m_fetchNowKeys.empty());
    EXPECT_EQ(loader.Order()[2].m_record.m_priority, Xr4FetchPriority::IN_PROGRESS);

    // An urgent request replaces a queued prefetch at the front.
    EXPECT_EQ(loader.RequestGroup(0, 2, URGENT), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(loader.Order()[0].m_record.m_priority, Xr4FetchPriority::URGENT);
    EXPECT_EQ(loader.Order()[0].m_record.m_crc, URGENT.m_crc);
}

TEST(Xr4RequestList, UrgentRequestDeliveredAtOnceIsNotQueued)
{
    ScriptedLoader loader;
    loader.RequestGroup(0, 7, PREFETCH);
    loader.m_fetchNowAnswer = DataStatus::READY;
    EXPECT_EQ(loader.RequestGroup(0, 7, URGENT), DataStatus::READY);
    EXPECT_TRUE(loader.GetRequests().IsEmpty());
    // A prefetch is never fetched at once.
    EXPECT_EQ(loader.RequestGroup(0, 8, PREFETCH), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{8}));
}

TEST(Xr4RequestList, MakeUrgent)
{
    ScriptedLoader loader;
    loader.RequestGroup(0, 1, URGENT);
    loader.RequestGroup(0, 2, PREFETCH);
    loader.RequestGroup(0, 3, PREFETCH);
    loader.RequestGroup(0, 4, PREFETCH);
    loader.MarkInProgress({0, 3});

    loader.MakeUrgent(0, 4); // queued prefetch: to the front, same CRC and version
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{4, 1, 2, 3}));
    EXPECT_EQ(loader.Order()[0].m_record.m_priority, Xr4FetchPriority::URGENT);
    EXPECT_EQ(loader.Order()[0].m_record.m_crc, PREFETCH.m_crc);
    EXPECT_EQ(loader.Order()[0].m_record.m_version, PREFETCH.m_version);

    EXPECT_FALSE(loader.IsUrgentInProgress());
    loader.MakeUrgent(0, 3); // issued prefetch: stays where it is, in progress
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{4, 1, 2, 3}));
    EXPECT_EQ(loader.Order()[3].m_record.m_priority, Xr4FetchPriority::IN_PROGRESS | Xr4FetchPriority::URGENT);
    EXPECT_TRUE(loader.IsUrgentInProgress());

    loader.MakeUrgent(0, 1); // already urgent
    loader.MakeUrgent(0, 9); // not queued
    loader.MakeUrgent(3, 3);
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{4, 1, 2, 3}));
    EXPECT_EQ(loader.m_fetchNowKeys.size(), 1u); // MakeUrgent does not fetch
}

// A group the client no longer waits for goes behind the prefetches; asking
// for it again makes it urgent again.
TEST(Xr4RequestList, DemoteMovesAWaitingUrgentRequestBehindThePrefetches)
{
    ScriptedLoader loader;
    loader.RequestGroup(0, 1, URGENT);
    loader.RequestGroup(0, 2, URGENT);
    loader.RequestGroup(0, 3, PREFETCH);
    loader.RequestGroup(0, 4, URGENT);
    loader.MarkInProgress({0, 4});

    Xr4Loader::DemoteGroup(*loader.GetArchive(0), 1);
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{4, 2, 3, 1}));
    EXPECT_EQ(loader.Order()[3].m_record.m_priority, Xr4FetchPriority::PREFETCH);
    EXPECT_EQ(loader.Order()[3].m_record.m_crc, URGENT.m_crc);
    EXPECT_EQ(loader.Order()[3].m_record.m_version, URGENT.m_version);

    loader.Demote(0, 4); // issued: the transfer goes on as it is
    loader.Demote(0, 3); // a prefetch already
    loader.Demote(0, 9); // not queued
    loader.Demote(3, 2); // another archive
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{4, 2, 3, 1}));
    EXPECT_EQ(loader.Order()[0].m_record.m_priority, Xr4FetchPriority::IN_PROGRESS | Xr4FetchPriority::URGENT);
    EXPECT_EQ(loader.Order()[2].m_record.m_priority, Xr4FetchPriority::PREFETCH);

    EXPECT_EQ(loader.RequestGroup(0, 1, URGENT), DataStatus::NOTLOADED);
    EXPECT_EQ(loader.Groups(), (std::vector<int32_t>{1, 4, 2, 3}));
    EXPECT_EQ(loader.Order()[0].m_record.m_priority, Xr4FetchPriority::URGENT);
}

TEST(Xr4RequestList, UrgentInProgressOnlyWhileIssued)
{
    ScriptedLoader loader;
    loader.RequestGroup(0, 1, PREFETCH);
    loader.MarkInProgress({0, 1});
    EXPECT_FALSE(loader.IsUrgentInProgress());
    loader.RequestGroup(0, 2, URGENT);
    EXPECT_FALSE(loader.IsUrgentInProgress());
    loader.MarkInProgress({0, 2});
    EXPECT_TRUE(loader.IsUrgentInProgress());
}

TEST(Xr4RequestList, ListOperations)
{
    Xr4RequestList list;
    EXPECT_TRUE(list.PushBack({1, 1}, PREFETCH));
    EXPECT_TRUE(list.PushFront({1, 2}, URGENT));
    EXPECT_FALSE(list.PushBack({1, 1}, URGENT));
    EXPECT_EQ(list.Size(), 2u);
    ASSERT_NE(list.Find({1, 1}), nullptr);
    EXPECT_EQ(list.Find({1, 1})->m_record.m_priority, Xr4FetchPriority::PREFETCH);
    EXPECT_EQ(list.Find({2, 1}), nullptr);
    EXPECT_TRUE(list.Remove({1, 2}));
    EXPECT_FALSE(list.Remove({1, 2}));
    EXPECT_EQ(list.begin()->m_key, (Xr4RequestKey{1, 1}));
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    // Keys compare archive first, as signed numbers.
    EXPECT_LT((Xr4RequestKey{-1, 5}), (Xr4RequestKey{0, 0}));
    EXPECT_LT((Xr4RequestKey{0, 9}), (Xr4RequestKey{1, 0}));
}

} // namespace
