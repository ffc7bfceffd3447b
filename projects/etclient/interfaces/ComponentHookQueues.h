#pragma once
// The three queues of hook requests that the interface input and the
// layout fill during a tick and the in-game tick drains after the walk:
// the timer hooks, the release hooks (release and pointer leave) and the
// hook queue (everything else, and what scripts queue). Each queue holds
// at most MAX_QUEUED requests: a tree that asks for more in one tick loses
// the rest with a warning. The argument lists of requests that have run
// or been cleared are kept for the next copies, so that a steady tick
// queues without allocating for them. Logic thread only.

#include "projects/etclient/interfaces/HookRequestQueue.h"
#include "projects/etclient/script/HookRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zun {

class ComponentHookQueues {
public:
    enum class Queue { HOOKS, TIMER_HOOKS, RELEASE_HOOKS };
    static constexpr size_t MAX_QUEUED = 4096;
    // The scroll hook (wheel, pinch, touch scroll) that purge mode 1 compares.
    static constexpr int32_t SCROLL_HOOK_OP = 1417;
    // Purge modes: every pointer request, or only scroll-hook requests.
    static constexpr int32_t PURGE_POINTER = 0;
    static constexpr int32_t PURGE_SCROLL = 1;

    // False (and the request dropped) when the queue is full.
    bool Push(Queue queue, HookRequest&& request);
    // A new request at the back of the queue holding a copy of `args` (in
    // a kept list when one is there), for the caller to fill in place;
    // null (the request dropped, warned) when the queue is full.
    HookRequest* Emplace(Queue queue, const tidemark::HookList& args);
    HookRequestQueue& Get(Queue queue);
    const HookRequestQueue& Get(Queue queue) const;
    size_t GetCount(Queue queue) const { return Get(queue).size(); }
    size_t GetTotalCount() const { return m_hooks.size() + m_timerHooks.size() + m_releaseHooks.size(); }
    void Clear();
    // A copy of a hook's arguments for a request, in a kept list when one
    // is there.
    tidemark::HookList CopyArgs(const tidemark::HookList& hook);

    // Removes pointer requests from the hook queue (mode bit 0 clear: all
    // of them, clearing their components' mouse-over flags; set: those
    // whose arguments equal their component's scroll hook). The others
    // keep their order.
    void Purge(int32_t mode);

    // Runs the queue front to back until it is empty, the requests that the
    // runs queue included; at most MAX_QUEUED runs per call, so hooks that
    // queue each other forever wait for the next tick.
    void Drain(Queue queue, const std::function<void(const HookRequest&)>& run);

private:
    HookRequestQueue m_hooks;
    HookRequestQueue m_timerHooks;
    HookRequestQueue m_releaseHooks;
    vmk::vector<tidemark::HookList> m_spareArgs;

    void KeepArgs(HookRequest& request);
};

} // namespace zun
