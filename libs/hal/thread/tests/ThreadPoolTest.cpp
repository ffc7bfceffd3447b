#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/AutoSingleton.h"
#include "libs/vmk/allocator/Bucket.h"
#include "libs/vmk/allocator/SimpleAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using zun::ThreadPool;
using namespace std::chrono_literals;

constexpr auto DEADLINE = 30s;

// Holds the workers that enter it until opened.
class Gate {
public:
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_inside;
        m_changed.notify_all();
        EXPECT_TRUE(m_changed.wait_for(lock, DEADLINE, [this] { return m_open; }));
    }
    bool WaitForInside(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, DEADLINE, [&] { return m_inside >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inside = 0;
    bool m_open = false;
};

template <class PREDICATE>
bool WaitUntil(PREDICATE predicate)
{
    const auto end = std::chrono::steady_clock::now() + DEADLINE;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string WorkerName()
{
    return zun::this_thread::GetName();
}

// Submitters' round-robin positions, observed while every worker is held.
TEST(ThreadPool, TasksGoToTheWorkersInTurn)
{
    ThreadPool pool(4, "RR");
    Gate gate;
    auto held = pool.AddTaskToAllWorkers([&gate] { gate.Enter(); });
    ASSERT_TRUE(gate.WaitForInside(4));
    std::vector<std::future<int>> futures;
    for (int i = 0; i < 10; ++i) {
        futures.push_back(pool.AddTask([i] { return i * i; }, "square"));
    }
    EXPECT_EQ(pool.GetQueuedCount(0), 3);
    EXPECT_EQ(pool.GetQueuedCount(1), 3);
    EXPECT_EQ(pool.GetQueuedCount(2), 2);
    EXPECT_EQ(pool.GetQueuedCount(3), 2);
    gate.Open();
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(futures[i].wait_for(DEADLINE), std::future_status::ready);
        EXPECT_EQ(futures[i].get(), i * i);
    }
    for (auto& future : held) {
        future.get();
    }
}

// Two rounds, so that the second wraps round the queue's storage and makes it
// grow while its front is not at the start.
TEST(ThreadPool, WorkerTakesItsOwnTasksOldestFirst)
{
    ThreadPool pool(1, "Order");
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::future<void>> futures;
    int next = 0;
    for (int count : {10, 40}) {
        Gate gate;
        auto held = pool.AddTask([&gate] { gate.Enter(); });
        ASSERT_TRUE(gate.WaitForInside(1));
        for (int i = 0; i < count; ++i) {
            futures.push_back(pool.AddTask([&, value = next++] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(value);
            }));
        }
        EXPECT_EQ(pool.GetQueuedCount(0), count);
        gate.Open();
        for (auto& future : futures) {
            ASSERT_EQ(future.wait_for(DEADLINE), std::future_status::ready);
        }
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order, expected);
}

// Worker 0 is busy and its queue gets a task while worker 1 sleeps: worker 1
// is woken to steal it rather than leaving it to wait for worker 0.
TEST(ThreadPool, TaskForABusyWorkerWakesASleeperThatStealsIt)
{
    ThreadPool pool(2, "Wake");
    Gate gate;
    auto held = pool.AddTaskToAllWorkers([&gate] {
        if (WorkerName() == "Wake-0") {
            gate.Enter();
        }
    });
    ASSERT_TRUE(gate.WaitForInside(1));
    ASSERT_TRUE(WaitUntil([&] { return pool.GetSleepingWorkerCount() == 1; }));
    auto stolen = pool.AddTask([] { return WorkerName(); }); // queue 0
    ASSERT_EQ(stolen.wait_for(DEADLINE), std::future_status::ready);
    EXPECT_EQ(stolen.get(), "Wake-1");
    gate.Open();
    for (auto& future : held) {
        ASSERT_EQ(future.wait_for(DEADLINE), std::future_status::ready);
    }
}

// Worker 1 runs its own tasks, then steals worker 0's newest stealable tasks
// first, passing over the task pinned to worker 0 at the back of its queue.
TEST(ThreadPool, IdleWorkerStealsNewestStealableAndNeverPinned)
{
    ThreadPool pool(2, "Steal");
    Gate gate0;
    Gate gate1;
    auto held = pool.AddTaskToAllWorkers([&] {
        (WorkerName() == "Steal-0" ? gate0 : gate1).Enter();
    });
    ASSERT_TRUE(gate0.WaitForInside(1));
    ASSERT_TRUE(gate1.WaitForInside(1));

    std::mutex mutex;
    std::vector<std::string> ranByWorker1;
    auto record = [&](const char* label) {
        return [&, label] {
            if (WorkerName() == "Steal-1") {
                std::lock_guard<std::mutex> lock(mutex);
                ranByWorker1.push_back(label);
            }
        };
    };
    std::vector<std::future<void>> futures;
    futures.push_back(pool.AddTask(record("S1"))); // queue 0
    futures.push_back(pool.AddTask(record("X")));  // queue 1
    futures.push_back(pool.AddTask(record("S2"))); // queue 0
    futures.push_back(pool.AddTask(record("Y")));  // queue 1
    futures.push_back(pool.AddTask(record("S3"))); // queue 0
    auto pinned = pool.AddTaskToAllWorkers([] { return WorkerName(); });
    EXPECT_EQ(pool.GetQueuedCount(0), 4);

    gate1.Open();
    for (auto& future : futures) {
        ASSERT_EQ(future.wait_for(DEADLINE), std::future_status::ready);
    }
    ASSERT_EQ(pinned[1].wait_for(DEADLINE), std::future_status::ready);
    EXPECT_EQ(pinned[1].get(), "Steal-1");
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(ranByWorker1, (std::vector<std::string>{"X", "Y", "S3", "S2", "S1"}));
    }
    // Worker 0's copy waits for worker 0, whose other workers sleep meanwhile.
    EXPECT_EQ(pool.GetQueuedCount(0), 1);
    EXPECT_TRUE(WaitUntil([&] { return pool.GetSleepingWorkerCount() == 1; }));
    gate0.Open();
    ASSERT_EQ(pinned[0].wait_for(DEADLINE), std::future_status::ready);
    EXPECT_EQ(pinned[0].get(), "Steal-0");
}

TEST(ThreadPool, PinnedTasksRunOnEveryWorkerInOrderOfWorkers)
{
    ThreadPool pool(4, "Pin");
    auto futures = pool.AddTaskToAllWorkers([] { return WorkerName(); }, "OnDeviceReset");
    ASSERT_EQ(futures.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(futures[i].wait_for(DEADLINE), std::future_status::ready);
        EXPECT_EQ(futures[i].get(), "Pin-" + std::to_string(i));
    }

    std::atomic<int> done{0};
    pool.AddTaskToAllWorkersNoWait([&done] { done.fetch_add(1); }, "CreateSecondaryRenderContexts");
    EXPECT_TRUE(WaitUntil([&] { return done.load() == 4; }));
}

// A worker with nothing it may take sleeps even while a task pinned to a
// busy worker is pending.
TEST(ThreadPool, IdleWorkersSleepWhileAPinnedTaskWaits)
{
    ThreadPool pool(4, "Idle");
    Gate gate;
    auto held = pool.AddTaskToAllWorkers([&] {
        if (WorkerName() == "Idle-2") {
            gate.Enter();
        }
    });
    ASSERT_TRUE(gate.WaitForInside(1));
    auto pinned = pool.AddTaskToAllWorkers([] {});
    EXPECT_TRUE(WaitUntil([&] { return pool.GetSleepingWorkerCount() == 3; }));
    EXPECT_EQ(pool.GetQueuedCount(2), 1);
    gate.Open();
    for (auto& future : pinned) {
        ASSERT_EQ(future.wait_for(DEADLINE), std::future_status::ready);
    }
}

TEST(ThreadPool, DestructorRunsEveryPendingTask)
{
    std::atomic<int> ran{0};
    {
        // The gate outlives the pool: workers leave it while the pool drains.
        Gate gate;
        ThreadPool pool(2, "Drain");
        auto held = pool.AddTaskToAllWorkers([&gate] { gate.Enter(); });
        ASSERT_TRUE(gate.WaitForInside(2));
        for (int i = 0; i < 50; ++i) {
            pool.AddTask([&ran] { ran.fetch_add(1); });
        }
        pool.AddTaskToAllWorkersNoWait([&ran] { ran.fetch_add(100); });
        gate.Open();
    }
    EXPECT_EQ(ran.load(), 250);
}

TEST(ThreadPool, FuturesCarryResultsAndExceptions)
{
    ThreadPool pool(2, "Future");
    auto value = pool.AddTask([] { return std::string(40, 'q'); }, "a label longer than thirty-one characters");
    auto failure = pool.AddTask([]() -> int { throw std::runtime_error("task failed"); });
    ASSERT_EQ(value.wait_for(DEADLINE), std::future_status::ready);
    EXPECT_EQ(value.get(), std::string(40, 'q'));
    ASSERT_EQ(failure.wait_for(DEADLINE), std::future_status::ready);
    EXPECT_THROW(failure.get(), std::runtime_error);
}

// Workers keep their own copy of the name; the caller's text may be gone
// before they start.
TEST(ThreadPool, WorkersAreNamedAndSetUpTheirBuckets)
{
    char* name = new char[16];
    strcpy(name, "Temp");
    auto* pPool = new ThreadPool(3, name);
    memset(name, 'X', 15);
    delete[] name;
    struct Seen {
        std::string m_name;
        uint64_t m_buckets;
        uint64_t m_slotSize;
    };
    auto futures = pPool->AddTaskToAllWorkers([] {
        vmk::vector<int> numbers{1, 2, 3};
        return Seen{WorkerName(), vmk::Bucket::GetBucketCount(), vmk::Bucket::GetAllocationSize(numbers.data())};
    });
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(futures[i].wait_for(DEADLINE), std::future_status::ready);
        const Seen seen = futures[i].get();
        EXPECT_EQ(seen.m_name, "Temp-" + std::to_string(i));
        EXPECT_EQ(seen.m_buckets, 9u);
        EXPECT_EQ(seen.m_slotSize, 16u); // 12 bytes aligned 16: the 16-byte bucket
    }
    EXPECT_STREQ(pPool->GetName(), "Temp");
    delete pPool;
}

// A worker's name fits the system's 15 bytes with its index whole: a long
// pool name gives way.
TEST(ThreadPool, LongPoolNamesAreCutBeforeTheWorkerIndex)
{
    ThreadPool pool(11, "ShaderCompilerPool");
    auto futures = pool.AddTaskToAllWorkers([] {
        char systemName[32] = {};
        pthread_getname_np(pthread_self(), systemName, sizeof(systemName));
        return std::make_pair(WorkerName(), std::string(systemName));
    });
    for (uint32_t i = 0; i < 11; ++i) {
        ASSERT_EQ(futures[i].wait_for(DEADLINE), std::future_status::ready);
        const auto [name, systemName] = futures[i].get();
        const std::string expected = i < 10 ? "ShaderCompile-" + std::to_string(i) : "ShaderCompil-10";
        EXPECT_EQ(name, expected);
        EXPECT_EQ(systemName, expected);
    }
}

// Results built on workers and dropped here come from the workers' buckets.
TEST(ThreadPool, ContainersMadeOnWorkersOutliveThePool)
{
    const uint64_t retiredBefore = vmk::SimpleAllocator::GetRetiredCount();
    std::vector<vmk::vector<vmk::string>> results;
    {
        ThreadPool pool(2, "Make");
        std::vector<std::future<vmk::vector<vmk::string>>> futures;
        for (int i = 0; i < 20; ++i) {
            futures.push_back(pool.AddTask([i] {
                vmk::vector<vmk::string> words;
                for (int w = 0; w < 10; ++w) {
                    words.emplace_back(30, static_cast<char>('a' + (i + w) % 26));
                }
                return words;
            }));
        }
        for (auto& future : futures) {
            ASSERT_EQ(future.wait_for(DEADLINE), std::future_status::ready);
            results.push_back(future.get());
        }
    }
    EXPECT_GT(vmk::SimpleAllocator::GetRetiredCount(), retiredBefore);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(results[i].size(), 10u);
        EXPECT_EQ(results[i][9], vmk::string(30, static_cast<char>('a' + (i + 9) % 26)));
    }
    results.clear();
    EXPECT_EQ(vmk::SimpleAllocator::GetRetiredCount(), retiredBefore);
}

TEST(ThreadPool, ManySubmittersManyTasks)
{
    ThreadPool pool(4, "Busy");
    std::atomic<int64_t> sum{0};
    std::vector<std::thread> submitters;
    for (int s = 0; s < 4; ++s) {
        submitters.emplace_back([&pool, &sum, s] {
            std::vector<std::future<int>> futures;
            for (int i = 0; i < 1000; ++i) {
                futures.push_back(pool.AddTask([&sum, i, s] {
                    sum.fetch_add(i);
                    return s;
                }));
            }
            for (auto& future : futures) {
                EXPECT_EQ(future.wait_for(DEADLINE), std::future_status::ready);
                EXPECT_EQ(future.get(), s);
            }
        });
    }
    for (std::thread& submitter : submitters) {
        submitter.join();
    }
    EXPECT_EQ(sum.load(), 4 * (999 * 1000 / 2));
}

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

struct WorkGroupCase {
    uint32_t m_workers;
    uint32_t m_items;
    uint32_t m_limit;
    Ranges m_expected;
};

class WorkGroups : public testing::TestWithParam<WorkGroupCase> {};

TEST_P(WorkGroups, SplitItemsIntoContiguousRanges)
{
    const WorkGroupCase& groups = GetParam();
    ThreadPool pool(groups.m_workers, "Groups");
    const auto ranges = pool.CreateWorkGroups(groups.m_items, groups.m_limit);
    EXPECT_EQ(Ranges(ranges.begin(), ranges.end()), groups.m_expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkGroups,
    testing::Values(WorkGroupCase{4, 10, 0, {{0, 3}, {3, 6}, {6, 8}, {8, 10}}},
                    WorkGroupCase{4, 3, 0, {{0, 1}, {1, 2}, {2, 3}}}, WorkGroupCase{4, 0, 0, {}},
                    WorkGroupCase{4, 10, 2, {{0, 5}, {5, 10}}}, WorkGroupCase{4, 10, 8, {{0, 3}, {3, 6}, {6, 8}, {8, 10}}},
                    WorkGroupCase{1, 7, 0, {{0, 7}}}, WorkGroupCase{3, 4, 0, {{0, 2}, {2, 3}, {3, 4}}}));

TEST(ThreadPool, SingletonIsCreatedOnceUnderItsName)
{
    ASSERT_FALSE(vmk::AutoSingleton<ThreadPool>::Exists());
    ThreadPool& created = ThreadPool::CreateSingleton(ThreadPool::GetDefaultWorkerCount());
    EXPECT_EQ(&ThreadPool::GetSingleton(), &created);
    EXPECT_LE(created.GetNumWorkers(), ThreadPool::MAX_DEFAULT_WORKERS);
    auto names = created.AddTaskToAllWorkers([] { return WorkerName(); });
    ASSERT_EQ(names.front().wait_for(DEADLINE), std::future_status::ready);
    EXPECT_EQ(names.front().get(), "TPSingleton-0");
    vmk::AutoSingleton<ThreadPool>::Destroy();

    // A user that finds no pool makes one with every hardware thread.
    ThreadPool& found = ThreadPool::GetSingleton();
    const uint32_t hardware = std::thread::hardware_concurrency();
    EXPECT_EQ(found.GetNumWorkers(), hardware > 0 ? hardware : 1);
    EXPECT_STREQ(found.GetName(), "TPSingleton");
    vmk::AutoSingleton<ThreadPool>::Destroy();
}

TEST(ThreadPoolDeath, AddingAfterStopIsFatal)
{
    EXPECT_DEATH(
        {
            auto* pPool = new ThreadPool(1, "Stop");
            std::atomic<bool> started{false};
            pPool->AddTask([pPool, &started] {
                started = true;
                // Wait for destruction to begin, then submit.
                while (!pPool->IsStopping()) {
                    std::this_thread::sleep_for(1ms);
                }
                pPool->AddTask([] {});
            });
            while (!started) {
                std::this_thread::sleep_for(1ms);
            }
            delete pPool;
        },
        "Cannot add tasks to the threadpool after stopping it");
}

} // namespace
