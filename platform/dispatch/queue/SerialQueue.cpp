#include "platform/dispatch/queue/SerialQueue.h"

#include "libs/hal/thread/ThisThread.h"

#include <utility>

namespace zun::platform {

SerialQueue::SerialQueue(const char* name) : m_name(name != nullptr ? name : "") {}

SerialQueue::~SerialQueue()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

void SerialQueue::Async(std::function<void()> task)
{
    if (!task) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (!m_thread.joinable() && !m_stopping) {
            m_thread = std::thread(&SerialQueue::Body, this);
            m_threadId = m_thread.get_id();
        }
    }
    m_wake.notify_one();
}

void SerialQueue::Flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_running; });
}

bool SerialQueue::IsCurrent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable() && m_threadId == std::this_thread::get_id();
}

void SerialQueue::Body()
{
    this_thread::SetName(m_name.c_str());
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty()) {
            // Stopping, and everything queued has run.
            m_idle.notify_all();
            return;
        }
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = true;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        m_running = false;
        if (m_tasks.empty()) {
            m_idle.notify_all();
        }
    }
}

} // namespace zun::platform
