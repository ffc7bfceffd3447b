#pragma once
// A long-lived worker thread with a timed update and a queue of message
// packets. A subclass overrides OnUpdate (called every pass, or every so
// many milliseconds) and ProcessTask (called for each posted packet, with
// its position reset to 0). TaskRunnerManager starts runners, under
// registered names only.
//
// The thread sleeps while there is nothing to do: until the next update is
// due, or with no updates until a packet or a stop arrives. A packet posted
// or a stop requested while it decides to sleep is never slept through.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zun {

class TaskRunnerManager;

class TaskRunner : public vmk::enable_shared_from_this<TaskRunner> {
public:
    // Priority mode asking for real-time (first-in-first-out) scheduling.
    static constexpr int32_t PRIORITY_REALTIME = 1;
    static constexpr int32_t NO_UPDATES = -1;

    explicit TaskRunner(int32_t priorityMode = 0);
    // Stops the thread if it still runs: joined from another thread,
    // detached when the runner's own thread lets the last reference go.
    virtual ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // The loop: packets and updates until a stop is requested.
    virtual void Run();
    // `now`: steady clock in nanoseconds; `dt`: seconds since the last update.
    virtual void OnUpdate(uint64_t now, float dt);
    virtual void ProcessTask(const vmk::shared_ptr<Packet>& packet);
    virtual void Hook(void* pArgument);
    // Messages that runners posted to the manager, when it delivers them.
    virtual void OnMessage(const vmk::shared_ptr<Packet>& message);

    // 0: an update on every pass; n > 0: every n ms. Negative is fatal.
    // Wakes the thread, so that the interval applies at once.
    void SetUpdateInterval(int32_t milliseconds);
    // Any thread: the next pass runs the update even if it is not due (once,
    // with no updates), waking the thread. A runner whose work comes from
    // another thread sleeps a long interval and is woken when it arrives.
    void RequestUpdate();
    // Queues the packet and wakes the thread.
    void PostTask(vmk::shared_ptr<Packet> packet);
    // Queues the packet on the manager's posted queue, from this runner.
    void PostToManager(vmk::shared_ptr<Packet> packet);
    // Requests a stop; from another thread also wakes, joins and releases
    // the thread. The packet in hand is finished; queued ones are not run.
    void Stop();
    // Requests a stop and touches no thread.
    void MarkStopped();

    uint64_t GetThreadId() const { return m_threadId.load(std::memory_order_acquire); }
    const char* GetName() const { return m_name.c_str(); }
    int32_t GetPriorityMode() const { return m_priorityMode; }
    int32_t GetUpdateInterval() const { return m_updateInterval.load(std::memory_order_relaxed); }
    bool IsStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }
    bool HasThread() const;
    uint32_t GetQueuedCount() const;

private:
    friend class TaskRunnerManager;

    struct TaskEntry {
        TaskRunner* m_pRunner = nullptr;
        vmk::shared_ptr<Packet> m_packet;
    };

    static uint64_t NowNs();
    // One pass: the update when due, then the next packet if there is one.
    bool TakeNext(TaskEntry& entry);
    void WaitForWork(uint64_t now);
    bool IsQueueEmpty() const;
    void Wake();

    vmk::SmallString<31> m_name;
    std::atomic<uint64_t> m_threadId{0};
    // Under m_threadMutex: Stop and the destructor may race for it.
    vmk::shared_ptr<std::thread> m_Thread;
    mutable std::mutex m_threadMutex;
    std::condition_variable m_wakeCondition;
    std::mutex m_wakeMutex;
    TaskRunnerManager* m_pManager = nullptr;
    std::atomic<bool> m_notRunning{true};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int32_t> m_updateInterval{NO_UPDATES};
    std::atomic<bool> m_updateRequested{false};
    uint64_t m_lastUpdate = 0;
    uint64_t m_nextUpdate = 0;
    const int32_t m_priorityMode;
    mutable std::mutex m_taskMutex;
    // First in, first out from m_taskHead; one entry lives inside the runner.
    vmk::small_vector<TaskEntry, 1> m_tasks;
    uint32_t m_taskHead = 0;
};

} // namespace zun
