#pragma once
// The one way work of other threads reaches a render context's GL context.
//
// Threads other than the context's own hand it commands; the context's
// thread runs them, in the order they arrived, at its drain points (the start
// of every frame the context begins, Finish, Reset and Shutdown; see
// docs/render-device.md). A command owns copies of whatever it needs and is
// destroyed after it ran, or unrun when the queue is closed at shutdown.
//
// A caller that must see its command done waits for it (PushAndWait); the
// wait ends when the command ran or when the queue dropped it, so a context
// that shuts down never leaves a waiter behind.

#include "libs/hal/thread/ThreadPoolFunction.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <mutex>

namespace zun {

class RenderCommandQueue {
public:
    RenderCommandQueue() = default;
    // Drops what is still queued.
    ~RenderCommandQueue();

    RenderCommandQueue(const RenderCommandQueue&) = delete;
    RenderCommandQueue& operator=(const RenderCommandQueue&) = delete;

    // Any thread. Queues the command; a closed queue destroys it unrun.
    void Push(ThreadPoolFunction command);
    // Any thread but the draining one. Queues the command and waits until it
    // ran (true) or was dropped unrun (false).
    bool PushAndWait(ThreadPoolFunction command);
    // The draining thread. Runs, in order, the commands queued before the
    // call; commands queued meanwhile wait for the next drain. Returns how
    // many ran.
    uint32_t Drain();
    // Drops every queued command unrun and refuses later ones, until Open.
    void Close();
    void Open();

    bool IsClosed() const;
    uint32_t GetPendingCount() const;

private:
    mutable std::mutex m_mutex;
    vmk::vector<ThreadPoolFunction> m_pending;
    bool m_closed = false;
    // A command that drains again (Finish inside a command) must not run
    // later commands before the earlier ones of its own batch. Only the
    // draining thread touches it.
    bool m_draining = false;
};

} // namespace zun
