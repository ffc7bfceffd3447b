#pragma once
// Stand-in for a serial dispatch queue of a platform framework: tasks run one
// after another, in order, on the queue's own thread, which starts with the
// first task and sleeps on a condition while the queue is empty. Frameworks
// that answer "on a queue of their own choosing" (the notification centre,
// the tracking-consent prompt, identity signatures) answer on one of these.
//
// The destructor runs what is queued and joins the thread; a task must not
// destroy its own queue.

#include "libs/vmk/Containers.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zun::platform {

class SerialQueue {
public:
    explicit SerialQueue(const char* name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Any thread.
    void Async(std::function<void()> task);
    // Any thread but the queue's own: returns once every task queued before
    // the call has run.
    void Flush();
    // True on the queue's thread.
    bool IsCurrent() const;

private:
    void Body();

    vmk::string m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    vmk::deque<std::function<void()>> m_tasks;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace zun::platform
