#pragma once
// A manual-reset event: once set, every wait returns until it is reset.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zun {

class ThreadEvent {
public:
    void Set();
    void Reset();
    void Wait();
    // Waits at most `timeout`; true when the event was set.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

} // namespace zun
