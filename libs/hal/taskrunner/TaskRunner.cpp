#include "libs/hal/taskrunner/TaskRunner.h"

#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/vmk/Assert.h"

#include <chrono>

namespace zun {

namespace {

// Dead entries are dropped from the front once this many have gathered.
constexpr uint32_t COMPACT_AFTER = 32;

} // namespace

TaskRunner::TaskRunner(int32_t priorityMode) : m_priorityMode(priorityMode)
{
}

TaskRunner::~TaskRunner()
{
    m_stopRequested.store(true, std::memory_order_release);
    Wake();
    vmk::shared_ptr<std::thread> thread;
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        thread = std::move(m_Thread);
    }
    if (thread && thread->joinable()) {
        if (thread->get_id() == std::this_thread::get_id()) {
            // The runner's own thread let the last reference go; it is ending.
            thread->detach();
        } else {
            thread->join();
        }
    }
}

uint64_t TaskRunner::NowNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void TaskRunner::Run()
{
    m_notRunning.store(false, std::memory_order_release);
    // The first update's dt counts from here, not from the clock's origin.
    m_lastUpdate = NowNs();
    while (!IsStopRequested()) {
        TaskEntry entry;
        if (TakeNext(entry) && entry.m_packet) {
            entry.m_packet->SetPos(0);
            ProcessTask(entry.m_packet);
        }
    }
}

void TaskRunner::OnUpdate(uint64_t, float)
{
}

void TaskRunner::ProcessTask(const vmk::shared_ptr<Packet>&)
{
}

void TaskRunner::Hook(void*)
{
}

void TaskRunner::OnMessage(const vmk::shared_ptr<Packet>&)
{
}

void TaskRunner::SetUpdateInterval(int32_t milliseconds)
{
    ZUN_ASSERT(milliseconds >= 0);
    m_updateInterval.store(milliseconds, std::memory_order_relaxed);
    // A thread asleep without updates would not see the new interval until
    // a packet came.
    Wake();
}

void TaskRunner::RequestUpdate()
{
    m_updateRequested.store(true, std::memory_order_release);
    Wake();
}

void TaskRunner::PostTask(vmk::shared_ptr<Packet> packet)
{
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_tasks.push_back(TaskEntry{this, std::move(packet)});
    }
    Wake();
}

void TaskRunner::PostToManager(vmk::shared_ptr<Packet> packet)
{
    TaskRunnerManager* pManager = m_pManager != nullptr ? m_pManager : &TaskRunnerManager::Instance();
    pManager->AddPosted(*this, std::move(packet));
}

void TaskRunner::Wake()
{
    // Under the wake mutex: the thread checks for work holding it before it
    // sleeps, so this cannot fall between its check and its wait.
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wakeCondition.notify_one();
}

void TaskRunner::Stop()
{
    m_stopRequested.store(true, std::memory_order_release);
    vmk::shared_ptr<std::thread> thread;
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        // The runner's own thread cannot join itself: the flag ends its loop
        // and the destructor detaches it.
        if (m_Thread && m_Thread->joinable() && m_Thread->get_id() != std::this_thread::get_id()) {
            thread = std::move(m_Thread);
        }
    }
    if (thread) {
        Wake();
        thread->join();
    }
}

void TaskRunner::MarkStopped()
{
    m_stopRequested.store(true, std::memory_order_release);
}

bool TaskRunner::HasThread() const
{
    std::lock_guard<std::mutex> lock(m_threadMutex);
    return m_Thread && m_Thread->joinable();
}

uint32_t TaskRunner::GetQueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    return static_cast<uint32_t>(m_tasks.size() - m_taskHead);
}

bool TaskRunner::IsQueueEmpty() const
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    return m_taskHead == m_tasks.size();
}

void TaskRunner::WaitForWork(uint64_t now)
{
    const int32_t interval = m_updateInterval.load(std::memory_order_relaxed);
    if (interval == 0 || (interval > 0 && m_nextUpdate <= now)) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock<std::mutex> wakeLock(m_wakeMutex);
    // Checked again under the wake mutex (the task mutex inside it, never
    // the other way round): a post, request or stop after this point
    // notifies us.
    if (IsStopRequested() || !IsQueueEmpty() || m_updateRequested.load(std::memory_order_acquire)) {
        return;
    }
    if (interval > 0) {
        m_wakeCondition.wait_for(wakeLock, std::chrono::nanoseconds(m_nextUpdate - now));
    } else {
        m_wakeCondition.wait(wakeLock);
    }
}

bool TaskRunner::TakeNext(TaskEntry& entry)
{
    // One reading of the clock for the whole pass: after a timed wait the
    // update that became due runs on the following pass.
    uint64_t now = NowNs();
    if (IsQueueEmpty() && !m_updateRequested.load(std::memory_order_acquire)) {
        WaitForWork(now);
    }
    const int32_t interval = m_updateInterval.load(std::memory_order_relaxed);
    // Cleared before the update runs: a request made during it is another.
    if (interval != 0 && m_updateRequested.load(std::memory_order_acquire) &&
        m_updateRequested.exchange(false, std::memory_order_acq_rel)) {
        now = NowNs();
        if (interval > 0) {
            m_nextUpdate = now + static_cast<uint64_t>(interval) * 1000000u;
        }
        OnUpdate(now, static_cast<float>(static_cast<double>(now - m_lastUpdate) * 1e-9));
        m_lastUpdate = now;
    } else if (interval > 0) {
        if (now >= m_nextUpdate) {
            m_nextUpdate = now + static_cast<uint64_t>(interval) * 1000000u;
            OnUpdate(now, static_cast<float>(static_cast<double>(now - m_lastUpdate) * 1e-9));
            m_lastUpdate = now;
        }
    } else if (interval == 0) {
        now = NowNs();
        OnUpdate(now, static_cast<float>(static_cast<double>(now - m_lastUpdate) * 1e-9));
        m_lastUpdate = now;
    }

    std::lock_guard<std::mutex> lock(m_taskMutex);
    if (m_taskHead == m_tasks.size()) {
        return false;
    }
    entry = std::move(m_tasks[m_taskHead]);
    ++m_taskHead;
    if (m_taskHead == m_tasks.size()) {
        m_tasks.clear();
        m_taskHead = 0;
    } else if (m_taskHead >= COMPACT_AFTER && m_taskHead * 2 >= m_tasks.size()) {
        m_tasks.erase(m_tasks.begin(), m_tasks.begin() + m_taskHead);
        m_taskHead = 0;
    }
    return true;
}

} // namespace zun
