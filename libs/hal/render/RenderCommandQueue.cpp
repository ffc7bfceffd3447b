#include "libs/hal/render/RenderCommandQueue.h"

#include <condition_variable>
#include <utility>

namespace zun {

namespace {

// What a waiting caller and its command share: the caller's stack holds it
// until the command signals, which the command does exactly once, from its
// destructor, whether it ran or was dropped.
struct CommandWaiter {
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_signalled = false;
    bool m_ran = false;
};

class WaitedCommand {
public:
    WaitedCommand(ThreadPoolFunction command, CommandWaiter& waiter)
        : m_command(std::move(command)), m_pWaiter(&waiter)
    {
    }
    WaitedCommand(WaitedCommand&& other) noexcept
        : m_command(std::move(other.m_command)), m_pWaiter(std::exchange(other.m_pWaiter, nullptr)),
          m_ran(other.m_ran)
    {
    }
    WaitedCommand(const WaitedCommand&) = delete;
    WaitedCommand& operator=(const WaitedCommand&) = delete;
    WaitedCommand& operator=(WaitedCommand&&) = delete;
    ~WaitedCommand()
    {
        if (m_pWaiter == nullptr) {
            return;
        }
        // Notified under the mutex: the caller cannot see the flag, return
        // and free the waiter before this thread is done with it.
        std::lock_guard<std::mutex> lock(m_pWaiter->m_mutex);
        m_pWaiter->m_signalled = true;
        m_pWaiter->m_ran = m_ran;
        m_pWaiter->m_done.notify_all();
    }

    void operator()()
    {
        m_command();
        m_ran = true;
    }

private:
    ThreadPoolFunction m_command;
    CommandWaiter* m_pWaiter;
    bool m_ran = false;
};

} // namespace

RenderCommandQueue::~RenderCommandQueue()
{
    Close();
}

void RenderCommandQueue::Push(ThreadPoolFunction command)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_closed) {
        m_pending.push_back(std::move(command));
        return;
    }
    lock.unlock();
    // Destroyed here, outside the lock: a dropped waited command signals.
    command = ThreadPoolFunction();
}

bool RenderCommandQueue::PushAndWait(ThreadPoolFunction command)
{
    CommandWaiter waiter;
    Push(ThreadPoolFunction(WaitedCommand(std::move(command), waiter)));
    std::unique_lock<std::mutex> lock(waiter.m_mutex);
    // The command signals when it ran or when the queue dropped it (Close,
    // destruction), so this wait always ends.
    waiter.m_done.wait(lock, [&waiter]() { return waiter.m_signalled; });
    return waiter.m_ran;
}

uint32_t RenderCommandQueue::Drain()
{
    if (m_draining) {
        return 0;
    }
    vmk::vector<ThreadPoolFunction> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pending.empty()) {
            return 0;
        }
        batch.swap(m_pending);
    }
    m_draining = true;
    for (ThreadPoolFunction& command : batch) {
        command();
        // Destroyed as soon as it ran, so a waiter does not wait for the
        // rest of the batch.
        command = ThreadPoolFunction();
    }
    m_draining = false;
    return static_cast<uint32_t>(batch.size());
}

void RenderCommandQueue::Close()
{
    vmk::vector<ThreadPoolFunction> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        dropped.swap(m_pending);
    }
}

void RenderCommandQueue::Open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = false;
}

bool RenderCommandQueue::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

uint32_t RenderCommandQueue::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_pending.size());
}

} // namespace zun
