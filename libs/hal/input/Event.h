#pragma once
// A named input notification: a set of subscribed callbacks under the
// event's own mutex. A raise walks the subscribers in subscription order and
// stops at the first callback that reports the event handled.

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zun {

template <class... Args>
class Event {
public:
    // The subscriber owns its callback and keeps it alive while subscribed;
    // the callback's address is the subscription.
    using Callback = std::function<bool(const Args&...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Callbacks run with the mutex held, so a callback may not subscribe to,
    // unsubscribe from or raise the event that is calling it: that would
    // dead-lock, and stops the program instead.
    void Subscribe(Callback* pCallback)
    {
        ZUN_ASSERT(pCallback != nullptr && *pCallback);
        CheckNotRaisingHere();
        std::lock_guard lock(m_mutex);
        if (std::find(m_subscribers.begin(), m_subscribers.end(), pCallback) == m_subscribers.end()) {
            m_subscribers.push_back(pCallback);
        }
    }

    void Unsubscribe(Callback* pCallback)
    {
        CheckNotRaisingHere();
        std::lock_guard lock(m_mutex);
        const auto found = std::find(m_subscribers.begin(), m_subscribers.end(), pCallback);
        if (found != m_subscribers.end()) {
            m_subscribers.erase(found);
        }
    }

    // True when a callback returned true; false when none did or there are
    // no subscribers.
    bool Raise(const Args&... args)
    {
        CheckNotRaisingHere();
        std::lock_guard lock(m_mutex);
        m_raisingThread.store(this_thread::GetId(), std::memory_order_relaxed);
        bool handled = false;
        for (Callback* pCallback : m_subscribers) {
            if ((*pCallback)(args...)) {
                handled = true;
                break;
            }
        }
        m_raisingThread.store(0, std::memory_order_relaxed);
        return handled;
    }

    bool empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_subscribers.empty();
    }

private:
    void CheckNotRaisingHere() const
    {
        ZUN_ASSERT_MSG(m_raisingThread.load(std::memory_order_relaxed) != this_thread::GetId(),
                       "An event's callback used the event that is calling it");
    }

    mutable std::mutex m_mutex;
    vmk::vector<Callback*> m_subscribers;
    // The thread inside Raise, 0 when none.
    std::atomic<uint64_t> m_raisingThread{0};
};

} // namespace zun
