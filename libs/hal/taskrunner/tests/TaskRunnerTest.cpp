#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"

#include "libs/hal/thread/ThisThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Packet;
using zun::TaskRunner;
using zun::TaskRunnerManager;
using namespace std::chrono_literals;

constexpr auto DEADLINE = 20s;

vmk::shared_ptr<Packet> MakePacket(uint32_t value, uint64_t position = 4)
{
    auto packet = vmk::make_shared<Packet>(8);
    packet->PutInt32(static_cast<int32_t>(value));
    packet->SetPos(position);
    return packet;
}

// Records what its thread is asked to do.
class RecordingRunner : public TaskRunner {
public:
    explicit RecordingRunner(int32_t priorityMode = 0) : TaskRunner(priorityMode) {}

    void OnUpdate(uint64_t now, float dt) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updates.push_back({now, dt});
        m_changed.notify_all();
    }
    void ProcessTask(const vmk::shared_ptr<Packet>& packet) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_positions.push_back(packet->GetPos());
        m_values.push_back(static_cast<uint32_t>(packet->GetInt32()));
        m_threadName = zun::this_thread::GetName();
        m_changed.notify_all();
        // Held here while the test keeps the gate shut.
        m_changed.wait_for(lock, DEADLINE, [this] { return m_gateOpen; });
        if (m_stopThroughManager) {
            TaskRunnerManager::Instance().StopTaskRunner(shared_from_this());
        } else if (m_stopInside) {
            Stop();
        }
    }
    void OnMessage(const vmk::shared_ptr<Packet>& message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(static_cast<uint32_t>(message->GetInt32()));
        m_messageThread = std::this_thread::get_id();
    }

    template <class PREDICATE>
    bool WaitFor(PREDICATE predicate)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, DEADLINE, [&] { return predicate(*this); });
    }
    void SetGate(bool open)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = open;
        m_changed.notify_all();
    }

    struct Update {
        uint64_t m_now;
        float m_dt;
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Update> m_updates;
    std::vector<uint64_t> m_positions;
    std::vector<uint32_t> m_values;
    std::vector<uint32_t> m_messages;
    std::thread::id m_messageThread;
    std::string m_threadName;
    bool m_gateOpen = true;
    bool m_stopInside = false;
    bool m_stopThroughManager = false;
};

class TaskRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
        m_name = std::string("Test") + testing::UnitTest::GetInstance()->current_test_info()->name();
        TaskRunnerManager::Instance().RegisterTaskRunner(m_name.c_str(), "tests", {});
    }

    vmk::shared_ptr<RecordingRunner> Start(int32_t priorityMode = 0)
    {
        auto runner = vmk::make_shared<RecordingRunner>(priorityMode);
        EXPECT_TRUE(TaskRunnerManager::Instance().StartTaskRunner(m_name.c_str(), runner));
        return runner;
    }

    std::string m_name;
};

TEST_F(TaskRunnerTest, NewRunnerHasNoUpdatesAndStopOnlySetsTheFlag)
{
    RecordingRunner runner;
    EXPECT_EQ(runner.GetUpdateInterval(), TaskRunner::NO_UPDATES);
    EXPECT_FALSE(runner.HasThread());
    runner.Stop();
    EXPECT_TRUE(runner.IsStopRequested());
    EXPECT_FALSE(runner.HasThread());
}

TEST_F(TaskRunnerTest, UnregisteredNameStartsNoThread)
{
    TaskRunnerManager& manager = TaskRunnerManager::Instance();
    auto runner = vmk::make_shared<RecordingRunner>();
    const uint32_t running = manager.GetRunningCount();
    EXPECT_FALSE(manager.StartTaskRunner("VorbisWorker", runner));
    EXPECT_FALSE(runner->HasThread());
    EXPECT_EQ(runner->GetThreadId(), 0u);
    EXPECT_EQ(manager.GetRunningCount(), running);
    // The runner keeps its new name.
    EXPECT_STREQ(runner->GetName(), "VorbisWorker");
    // A name that only begins like a registered one is not registered.
    EXPECT_FALSE(manager.StartTaskRunner((m_name + "X").c_str(), runner));
    EXPECT_FALSE(manager.StartTaskRunner(m_name.substr(0, m_name.size() - 1).c_str(), runner));
    EXPECT_FALSE(runner->HasThread());
}

TEST_F(TaskRunnerTest, RegistrationKeepsOneSortedEntryPerName)
{
    TaskRunnerManager& manager = TaskRunnerManager::Instance();
    // Names of their own on every run of the test in this process.
    static int s_run = 0;
    const std::string prefix = "Sorted" + std::to_string(s_run++) + ":";
    const uint32_t before = manager.GetRegisteredCount();
    int made = 0;
    for (const char* name : {"m", "b", "mz", "a", "ma", "b", "\xC3\xA9t\xC3\xA9", "m"}) {
        EXPECT_TRUE(manager.RegisterTaskRunner((prefix + name).c_str(), "", [&made] {
            ++made;
            return vmk::shared_ptr<TaskRunner>();
        }));
    }
    EXPECT_EQ(manager.GetRegisteredCount(), before + 6);
    for (const char* name : {"a", "b", "m", "ma", "mz", "\xC3\xA9t\xC3\xA9"}) {
        EXPECT_TRUE(manager.IsRegistered((prefix + name).c_str())) << name;
    }
    for (const char* name : {"", "c", "mb", "\xC3\xA9"}) {
        EXPECT_FALSE(manager.IsRegistered((prefix + name).c_str())) << name;
    }
    EXPECT_EQ(made, 0);
}

TEST_F(TaskRunnerTest, StartedRunnerRunsUnderItsNameUntilStopped)
{
    TaskRunnerManager& manager = TaskRunnerManager::Instance();
    const uint32_t finished = manager.GetFinishedCount();
    auto runner = Start();
    EXPECT_TRUE(runner->HasThread());
    EXPECT_NE(runner->GetThreadId(), 0u);
    EXPECT_TRUE(manager.IsRunning(*runner));
    runner->PostTask(MakePacket(1));
    ASSERT_TRUE(runner->WaitFor([](RecordingRunner& r) { return r.m_values.size() == 1; }));
    EXPECT_EQ(runner->m_threadName, m_name.substr(0, zun::MAX_THREAD_NAME_LENGTH));

    manager.StopTaskRunner(runner);
    EXPECT_FALSE(manager.IsRunning(*runner));
    EXPECT_FALSE(runner->HasThread());
    EXPECT_EQ(manager.GetFinishedCount(), finished + 1);
    // Stopping again, now that it is not running, is harmless.
    manager.StopTaskRunner(runner);
}

// With interval -1 the thread sleeps until something arrives: each packet
// must wake it, however it falls against the thread's decision to sleep.
TEST_F(TaskRunnerTest, PostWakesASleepingRunner)
{
    auto runner = Start();
    for (uint32_t i = 0; i < 200; ++i) {
        runner->PostTask(MakePacket(i, i % 8));
        ASSERT_TRUE(runner->WaitFor([i](RecordingRunner& r) { return r.m_values.size() == i + 1; })) << i;
        if (i % 50 == 0) {
            std::this_thread::sleep_for(2ms); // surely asleep now
        }
    }
    std::lock_guard<std::mutex> lock(runner->m_mutex);
    for (uint32_t i = 0; i < 200; ++i) {
        EXPECT_EQ(runner->m_values[i], i);
        // Each packet reaches ProcessTask read from its start.
        EXPECT_EQ(runner->m_positions[i], 0u);
    }
    EXPECT_TRUE(runner->m_updates.empty());
}

// A runner with a long interval (or none) sleeps until another thread asks
// for an update: each request runs one update, however often it sleeps.
TEST_F(TaskRunnerTest, ARequestedUpdateWakesASleepingRunnerOnce)
{
    for (const int32_t interval : {3600 * 1000, int32_t(TaskRunner::NO_UPDATES)}) {
        auto runner = Start();
        if (interval > 0) {
            runner->SetUpdateInterval(interval);
            // The first update is due at once; the next in an hour.
            ASSERT_TRUE(runner->WaitFor([](RecordingRunner& r) { return r.m_updates.size() == 1; }));
        }
        const size_t before = interval > 0 ? 1 : 0;
        for (size_t i = 1; i <= 50; ++i) {
            runner->RequestUpdate();
            ASSERT_TRUE(runner->WaitFor([&](RecordingRunner& r) { return r.m_updates.size() == before + i; }))
                << interval << " " << i;
            if (i % 10 == 0) {
                std::this_thread::sleep_for(2ms); // surely asleep now
            }
        }
        runner->Stop();
        std::lock_guard<std::mutex> lock(runner->m_mutex);
        EXPECT_EQ(runner->m_updates.size(), before + 50) << interval;
    }
}

TEST_F(TaskRunnerTest, PacketsFromManyThreadsArriveInOrderPerThread)
{
    constexpr uint32_t THREADS = 4;
    constexpr uint32_t EACH = 2000;
    auto runner = Start();
    std::vector<std::thread> posters;
    for (uint32_t t = 0; t < THREADS; ++t) {
        posters.emplace_back([&runner, t] {
            for (uint32_t i = 0; i < EACH; ++i) {
                runner->PostTask(MakePacket(t << 16 | i));
            }
        });
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    ASSERT_TRUE(runner->WaitFor([](RecordingRunner& r) { return r.m_values.size() == THREADS * EACH; }));
    std::vector<uint32_t> next(THREADS, 0);
    std::lock_guard<std::mutex> lock(runner->m_mutex);
    for (uint32_t value : runner->m_values) {
        ASSERT_EQ(value & 0xFFFF, next[value >> 16]++);
    }
}

// Set while the thread sleeps without updates: it must wake to apply it.
TEST_F(TaskRunnerTest, IntervalZeroUpdatesEveryPass)
{
    auto runner = Start();
    std::this_thread::sleep_for(2ms);
    runner->SetUpdateInterval(0);
    ASSERT_TRUE(runner->WaitFor([](RecordingRunner& r) { return r.m_updates.size() >= 50; }));
    runner->Stop();
    std::lock_guard<std::mutex> lock(runner->m_mutex);
    for (size_t i = 1; i < runner->m_updates.size(); ++i) {
        const auto& previous = runner->m_updates[i - 1];
        const auto& update = runner->m_updates[i];
        ASSERT_GE(update.m_now, previous.m_now);
        // dt is the time since the previous update, in seconds.
        EXPECT_NEAR(update.m_dt, static_cast<double>(update.m_now - previous.m_now) * 1e-9, 1e-6);
    }
}

TEST_F(TaskRunnerTest, IntervalFiveUpdatesAtMostEveryFiveMilliseconds)
{
    auto runner = vmk::make_shared<RecordingRunner>();
    runner->SetUpdateInterval(5);
    ASSERT_TRUE(TaskRunnerManager::Instance().StartTaskRunner(m_name.c_str(), runner));
    // Packets in between make passes that are not due for an update.
    for (uint32_t i = 0; i < 20; ++i) {
        runner->PostTask(MakePacket(i));
        std::this_thread::sleep_for(1ms);
    }
    // Every packet is handled whatever the updates' pace (a slow machine may
    // reach six updates before the last packets).
    ASSERT_TRUE(
        runner->WaitFor([](RecordingRunner& r) { return r.m_updates.size() >= 6 && r.m_values.size() == 20; }));
    runner->Stop();
    std::lock_guard<std::mutex> lock(runner->m_mutex);
    for (size_t i = 1; i < runner->m_updates.size(); ++i) {
        EXPECT_GE(runner->m_updates[i].m_now - runner->m_updates[i - 1].m_now, 5000000u);
    }
}

// The first update's dt is the time since the runner started, never the
// time since the steady clock's origin (the machine's uptime).
TEST_F(TaskRunnerTest, TheFirstUpdateCountsFromTheStart)
{
    for (const int32_t interval : {0, 5}) {
        SCOPED_TRACE(interval);
        auto runner = vmk::make_shared<RecordingRunner>();
        runner->SetUpdateInterval(interval);
        const auto before = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        ASSERT_TRUE(TaskRunnerManager::Instance().StartTaskRunner(m_name.c_str(), runner));
        ASSERT_TRUE(runner->WaitFor([](RecordingRunner& r) { return !r.m_updates.empty(); }));
        runner->Stop();
        std::lock_guard<std::mutex> lock(runner->m_mutex);
        const RecordingRunner::Update first = runner->m_updates.front();
        ASSERT_GE(first.m_now, before);
        EXPECT_GE(first.m_dt, 0.0f);
        EXPECT_LE(first.m_dt, static_cast<double>(first.m_now - before) * 1e-9 + 1e-6);
    }
}

TEST_F(TaskRunnerTest, NegativeIntervalIsFatal)
{
    RecordingRunner runner;
    EXPECT_DEATH(runner.SetUpdateInterval(-1), "milliseconds >= 0");
}

TEST_F(TaskRunnerTest, NullRunnersAreFatal)
{
    TaskRunnerManager& manager = TaskRunnerManager::Instance();
    EXPECT_DEATH(manager.StartTaskRunner(m_name.c_str(), {}), "m_data != nullptr");
    EXPECT_DEATH(manager.StopTaskRunner({}), "m_data != nullptr");
}

// The packet in hand is finished; the ones behind it are not run.
TEST_F(TaskRunnerTest, StopFinishesThePacketInHandAndDropsTheQueue)
{
    auto runner = Start();
    runner->SetGate(false);
    runner->PostTask(MakePacket(1));
    ASSERT_TRUE(runner->WaitFor([](RecordingRunner& r) { return r.m_values.size() == 1; }));
    runner->PostTask(MakePacket(2));
    runner->PostTask(MakePacket(3));

    std::thread stopper([&runner] { TaskRunnerManager::Instance().StopTaskRunner(runner); });
    for (auto end = std::chrono::steady_clock::now() + DEADLINE;
         !runner->IsStopRequested() && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(1ms);
    }
    runner->SetGate(true);
    stopper.join();
    EXPECT_FALSE(runner->HasThread());
    EXPECT_EQ(runner->m_values, std::vector<uint32_t>{1});
    EXPECT_EQ(runner->GetQueuedCount(), 2u);
}

TEST_F(TaskRunnerTest, RunnerMayStopItself)
{
    auto runner = Start();
    runner->m_stopInside = true;
    runner->PostTask(MakePacket(1));
    runner->PostTask(MakePacket(2));
    ASSERT_TRUE(runner->WaitFor([](RecordingRunner& r) { return r.m_values.size() == 1; }));
    // Its own Stop could not join; this one does.
    runner->Stop();
    EXPECT_FALSE(runner->HasThread());
    EXPECT_EQ(runner->m_values.size(), 1u);
}

TEST_F(TaskRunnerTest, PostedMessagesReachTheRunnersStillThere)
{
    TaskRunnerManager& manager = TaskRunnerManager::Instance();
    manager.DispatchPostedMessages();
    auto kept = vmk::make_shared<RecordingRunner>();
    auto gone = vmk::make_shared<RecordingRunner>();
    kept->PostToManager(MakePacket(5, 0));
    gone->PostToManager(MakePacket(6, 0));
    kept->PostToManager(MakePacket(7, 0));
    EXPECT_EQ(manager.GetPostedCount(), 3u);
    gone.reset();
    EXPECT_EQ(manager.DispatchPostedMessages(), 2u);
    EXPECT_EQ(manager.GetPostedCount(), 0u);
    EXPECT_EQ(kept->m_messages, (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(kept->m_messageThread, std::this_thread::get_id());
}

int SchedulingPolicy(const TaskRunner& runner)
{
    int policy = -1;
    sched_param parameters{};
    pthread_getschedparam(static_cast<pthread_t>(runner.GetThreadId()), &policy, &parameters);
    return policy;
}

TEST_F(TaskRunnerTest, RealTimeSchedulingFollowsTheSetting)
{
    auto ordinary = Start(TaskRunner::PRIORITY_REALTIME);
    EXPECT_EQ(SchedulingPolicy(*ordinary), SCHED_OTHER);
    ordinary->Stop();

    // Whether this process may use real-time scheduling at all.
    bool permitted = false;
    std::thread probe([&permitted] {
        sched_param parameters{};
        parameters.sched_priority = 1;
        permitted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
    });
    probe.join();

    TaskRunnerManager::SetRealTimeSchedulingAllowed(true);
    // A sleeping runner (no updates) cannot starve anything.
    auto realTime = Start(TaskRunner::PRIORITY_REALTIME);
    TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
    EXPECT_EQ(SchedulingPolicy(*realTime), permitted ? SCHED_FIFO : SCHED_OTHER);
    auto normal = Start(0);
    EXPECT_EQ(SchedulingPolicy(*normal), SCHED_OTHER);
    realTime->Stop();
    normal->Stop();
}

// Runners left for the exit: one that stopped itself through the manager
// (no longer recorded as running, its thread ended but never joined) and
// one still running. Leaving the process must neither terminate nor hang.
TEST_F(TaskRunnerTest, ExitWithUnjoinedAndRunningRunners)
{
    const std::string name = m_name;
    EXPECT_EXIT(
        {
            TaskRunnerManager& manager = TaskRunnerManager::Instance();
            manager.RegisterTaskRunner(name.c_str(), "tests", {});
            const uint32_t finished = manager.GetFinishedCount();
            auto stopped = vmk::make_shared<RecordingRunner>();
            stopped->m_stopThroughManager = true;
            manager.StartTaskRunner(name.c_str(), stopped);
            stopped->PostTask(MakePacket(0));
            while (manager.GetFinishedCount() == finished) {
                std::this_thread::sleep_for(1ms);
            }
            if (manager.IsRunning(*stopped) || !stopped->HasThread()) {
                std::exit(1);
            }
            auto running = vmk::make_shared<RecordingRunner>();
            manager.StartTaskRunner(name.c_str(), running);
            running->SetUpdateInterval(1);
            stopped.reset();
            running.reset();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

} // namespace
