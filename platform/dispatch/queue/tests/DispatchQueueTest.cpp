#include "platform/dispatch/queue/MainQueue.h"
#include "platform/dispatch/queue/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zun::platform::DispatchToMain;
using zun::platform::DrainMainQueue;
using zun::platform::RunMainQueueUntil;
using zun::platform::SerialQueue;

TEST(MainQueueTest, TasksFromOtherThreadsRunOnTheDrainingThreadInOrder)
{
    DrainMainQueue();
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<int> order;
    bool allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            DispatchToMain([&, i] {
                order.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainId;
            });
        }
    });
    ASSERT_TRUE(RunMainQueueUntil([&] { return order.size() == 100; }, 10s));
    poster.join();
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(MainQueueTest, ATaskQueuedByATaskWaitsForTheNextDrain)
{
    DrainMainQueue();
    int ran = 0;
    DispatchToMain([&] {
        ++ran;
        DispatchToMain([&] { ++ran; });
    });
    EXPECT_EQ(DrainMainQueue(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(DrainMainQueue(), 1u);
    EXPECT_EQ(ran, 2);
}

TEST(MainQueueTest, RunUntilGivesUpAtItsLimit)
{
    EXPECT_FALSE(RunMainQueueUntil([] { return false; }, 30ms));
}

TEST(SerialQueueTest, RunsTasksInOrderOnItsOwnThreadAndDrainsWhenDestroyed)
{
    std::vector<int> order;
    std::atomic<bool> onOwnThread{true};
    {
        SerialQueue queue("TestQueue");
        for (int i = 0; i < 50; ++i) {
            queue.Async([&, i] {
                order.push_back(i);
                if (!queue.IsCurrent()) {
                    onOwnThread = false;
                }
            });
        }
        queue.Flush();
        EXPECT_EQ(order.size(), 50u);
        queue.Async([&] { order.push_back(50); });
    }
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_TRUE(onOwnThread);
}

} // namespace
