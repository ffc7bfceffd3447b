#include "platform/dispatch/queue/MainQueue.h"

#include "libs/vmk/Containers.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace zun::platform {

namespace {

struct MainQueueState {
    std::mutex m_mutex;
    std::condition_variable m_posted;
    vmk::deque<std::function<void()>> m_tasks;
};

MainQueueState& GetMainQueueState()
{
    // Never destroyed: a worker may post while the process exits.
    static MainQueueState* s_pState = new MainQueueState();
    return *s_pState;
}

std::atomic<MainQueueWakeHook> g_mainQueueWakeHook{nullptr};

} // namespace

void DispatchToMain(std::function<void()> task)
{
    if (!task) {
        return;
    }
    MainQueueState& state = GetMainQueueState();
    {
        std::lock_guard<std::mutex> lock(state.m_mutex);
        state.m_tasks.push_back(std::move(task));
    }
    state.m_posted.notify_all();
    if (MainQueueWakeHook hook = g_mainQueueWakeHook.load(std::memory_order_acquire)) {
        hook();
    }
}

uint32_t DrainMainQueue()
{
    MainQueueState& state = GetMainQueueState();
    vmk::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(state.m_mutex);
        tasks.swap(state.m_tasks);
    }
    uint32_t count = 0;
    for (std::function<void()>& task : tasks) {
        task();
        ++count;
    }
    return count;
}

bool WaitForMainQueue(int32_t milliseconds)
{
    MainQueueState& state = GetMainQueueState();
    std::unique_lock<std::mutex> lock(state.m_mutex);
    return state.m_posted.wait_for(lock, std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0),
                                   [&state] { return !state.m_tasks.empty(); });
}

bool RunMainQueueUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        DrainMainQueue();
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return false;
        }
        // Short slices: `done` may also turn true from another thread's
        // work that posts nothing here.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        WaitForMainQueue(static_cast<int32_t>(left < 10 ? left : 10));
    }
}

void SetMainQueueWakeHook(MainQueueWakeHook hook)
{
    g_mainQueueWakeHook.store(hook, std::memory_order_release);
}

} // namespace zun::platform
