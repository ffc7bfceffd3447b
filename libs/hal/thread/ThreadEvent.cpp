#include "libs/hal/thread/ThreadEvent.h"

namespace zun {

void ThreadEvent::Set()
{
    // Notified under the mutex: a waiter that sees the flag may return and
    // destroy the event at once, so nothing may touch it after the unlock.
    std::lock_guard lock(m_mutex);
    m_signalled = true;
    m_condition.notify_all();
}

void ThreadEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

void ThreadEvent::Wait()
{
    std::unique_lock lock(m_mutex);
    m_condition.wait(lock, [this] { return m_signalled; });
}

bool ThreadEvent::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_condition.wait_for(lock, timeout, [this] { return m_signalled; });
}

bool ThreadEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

} // namespace zun
