// The job queue and submission: capacity refusals and push-outs, order by
// priority with submission order among equals (against an ordered multimap
// over random submissions), node block and heap, and the job numbers.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilderJobQueue.h"
#include "libs/game/kestrel5/assetbuilder/tests/TestJobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using zun::game::AssetBuilder;
using zun::game::AssetBuilderJobQueue;
using zun::game::AssetBuilderMain;
using zun::game::testing_assetbuilder::MakeJob;
using zun::game::testing_assetbuilder::TestJob;

std::vector<std::pair<int32_t, const AssetBuilderMain*>> Entries(const AssetBuilderJobQueue& queue)
{
    std::vector<std::pair<int32_t, const AssetBuilderMain*>> entries;
    queue.ForEach([&](int32_t priority, const vmk::shared_ptr<AssetBuilderMain>& job) {
        entries.emplace_back(priority, job.get());
    });
    return entries;
}

class AssetBuilderJobQueueTest : public ::testing::Test {
protected:
    void SetUp() override { AssetBuilder::SetNextJobId(0); }
};

TEST_F(AssetBuilderJobQueueTest, CapacityZeroRefusesEveryJob)
{
    AssetBuilder builder(nullptr, 0);
    for (int32_t priority : {0, 512, -3}) {
        auto job = MakeJob(priority);
        builder.SubmitJob(job);
        EXPECT_TRUE(job->IsCancelled());
        EXPECT_EQ(job->GetId(), -1);
        EXPECT_EQ(job->GetState(), AssetBuilderMain::STATE_CREATED);
        EXPECT_EQ(job->GetInput(), nullptr) << "its Cancel released the data";
    }
    EXPECT_EQ(builder.GetQueue().GetCount(), 0u);
    EXPECT_EQ(AssetBuilder::GetNextJobId(), 0) << "refused jobs take no id";
}

TEST_F(AssetBuilderJobQueueTest, AFullQueueRefusesTheLastPlaceAndPushesOutItsLastEntry)
{
    const struct {
        int32_t priority;
        bool accepted;
        std::vector<int32_t> expected; // priorities; -1 marks the new job
    } cases[] = {
        {5, false, {10, 5}},
        {7, true, {10, -1}},
        {10, true, {10, -1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.priority);
        AssetBuilder builder(nullptr, 2);
        auto ten = MakeJob(10);
        auto five = MakeJob(5);
        builder.SubmitJob(ten);
        builder.SubmitJob(five);
        auto job = MakeJob(test.priority);
        builder.SubmitJob(job);
        EXPECT_EQ(job->IsCancelled(), !test.accepted);
        EXPECT_EQ(five->IsCancelled(), test.accepted) << "the pushed-out job is cancelled";
        EXPECT_FALSE(ten->IsCancelled());
        std::vector<int32_t> order;
        for (const auto& [priority, pJob] : Entries(builder.GetQueue())) {
            order.push_back(pJob == job.get() ? -1 : priority);
        }
        EXPECT_EQ(order, test.expected);
        EXPECT_EQ(job->GetId(), test.accepted ? 2 : -1);
        EXPECT_EQ(AssetBuilder::GetNextJobId(), test.accepted ? 3 : 2);
        AssetBuilder::SetNextJobId(0);
    }
}

TEST_F(AssetBuilderJobQueueTest, EqualPrioritiesKeepSubmissionOrderBeyondTheNodeBlock)
{
    // Two block nodes: the rest come from the heap and go back to it.
    AssetBuilder builder(nullptr, 100, 2);
    std::vector<vmk::shared_ptr<TestJob>> jobs;
    for (int32_t i = 0; i < 6; ++i) {
        jobs.push_back(MakeJob(i % 2 == 0 ? 5 : 9));
        builder.SubmitJob(jobs.back());
    }
    const std::vector<std::pair<int32_t, const AssetBuilderMain*>> expected = {
        {9, jobs[1].get()}, {9, jobs[3].get()}, {9, jobs[5].get()},
        {5, jobs[0].get()}, {5, jobs[2].get()}, {5, jobs[4].get()}};
    EXPECT_EQ(Entries(builder.GetQueue()), expected);
    EXPECT_EQ(builder.GetQueue().GetHeapNodeCount(), 4u);
    EXPECT_EQ(jobs[0].use_count(), 2) << "the queue holds one reference";
    for (const auto& [priority, pJob] : expected) {
        EXPECT_EQ(builder.GetQueue().PopFront().get(), pJob);
    }
    EXPECT_EQ(builder.GetQueue().PopFront(), nullptr);
    EXPECT_EQ(jobs[0].use_count(), 1);
}

TEST_F(AssetBuilderJobQueueTest, JobNumbersWrapAfter65535)
{
    AssetBuilder builder(nullptr, 2);
    auto first = MakeJob(1);
    builder.SubmitJob(first);
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(first->GetState(), AssetBuilderMain::STATE_QUEUED);

    AssetBuilder::SetNextJobId(65534);
    AssetBuilder wide(nullptr, 10);
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        auto job = MakeJob(1);
        wide.SubmitJob(job);
        ids.push_back(job->GetId());
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{65534, 65535, 0}));

    // A refused job between two accepted ones leaves their ids consecutive.
    builder.SubmitJob(MakeJob(1));
    auto refused = MakeJob(0);
    builder.SubmitJob(refused);
    EXPECT_EQ(refused->GetId(), -1);
    auto after = MakeJob(3);
    builder.SubmitJob(after);
    EXPECT_EQ(after->GetId(), 2);

    // The same job twice is queued twice, with a new id.
    AssetBuilder twice(nullptr, 10);
    auto again = MakeJob(4);
    twice.SubmitJob(again);
    twice.SubmitJob(again);
    EXPECT_EQ(twice.GetQueue().GetCount(), 2u);
    EXPECT_EQ(again->GetId(), 4);
}

TEST_F(AssetBuilderJobQueueTest, TheCapacityIsAlwaysBounded)
{
    EXPECT_EQ(AssetBuilderJobQueue(AssetBuilderJobQueue::UNBOUNDED, 4).GetCapacity(),
              AssetBuilderJobQueue::MAX_CAPACITY);
    EXPECT_EQ(AssetBuilderJobQueue(100000, 4).GetCapacity(), AssetBuilderJobQueue::MAX_CAPACITY);
    EXPECT_EQ(AssetBuilderJobQueue(7, 4).GetCapacity(), 7u);
}

TEST_F(AssetBuilderJobQueueTest, OrderMatchesAnOrderedMultimapOverRandomSubmissions)
{
    // The reference: key -priority, then submission order (a multimap keeps
    // equal keys in insertion order); capacity trims from the back.
    std::mt19937 random(1234);
    for (const uint64_t capacity : {uint64_t(8), uint64_t(64), uint64_t(1000)}) {
        SCOPED_TRACE(capacity);
        AssetBuilderJobQueue queue(capacity, 16);
        std::multimap<int32_t, const AssetBuilderMain*> reference;
        std::vector<vmk::shared_ptr<TestJob>> jobs;
        for (int step = 0; step < 3000; ++step) {
            if (random() % 5 == 0) {
                const auto popped = queue.PopFront();
                if (reference.empty()) {
                    EXPECT_EQ(popped, nullptr);
                } else {
                    EXPECT_EQ(popped.get(), reference.begin()->second);
                    reference.erase(reference.begin());
                }
                continue;
            }
            const int32_t priority = int32_t(random() % 7) - 3;
            jobs.push_back(MakeJob(priority));
            const bool full = reference.size() >= capacity;
            const bool last = reference.empty() || std::prev(reference.end())->first <= -priority;
            const bool accepted = queue.Insert(jobs.back(), priority);
            ASSERT_EQ(accepted, !(full && last)) << "step " << step;
            if (accepted) {
                reference.emplace(-priority, jobs.back().get());
                if (reference.size() > capacity) {
                    const auto back = std::prev(reference.end());
                    EXPECT_TRUE(static_cast<const TestJob*>(back->second)->IsCancelled());
                    reference.erase(back);
                }
            }
            ASSERT_EQ(queue.GetCount(), reference.size());
        }
        std::vector<std::pair<int32_t, const AssetBuilderMain*>> expected;
        for (const auto& [key, pJob] : reference) {
            expected.emplace_back(-key, pJob);
        }
        EXPECT_EQ(Entries(queue), expected);
    }
}

} // namespace
