#include "projects/etclient/interfaces/ComponentHookQueues.h"

#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"

#include <utility>

namespace zun {

namespace {

constinit WarningChannel g_hookQueueWarnings{"hook queues"};

} // namespace

HookRequestQueue& ComponentHookQueues::Get(Queue queue)
{
    switch (queue) {
    case Queue::TIMER_HOOKS: return m_timerHooks;
    case Queue::RELEASE_HOOKS: return m_releaseHooks;
    case Queue::HOOKS: break;
    }
    return m_hooks;
}

const HookRequestQueue& ComponentHookQueues::Get(Queue queue) const
{
    return const_cast<ComponentHookQueues*>(this)->Get(queue);
}

bool ComponentHookQueues::Push(Queue queue, HookRequest&& request)
{
    HookRequestQueue& list = Get(queue);
    if (list.size() >= MAX_QUEUED) {
        g_hookQueueWarnings.Warn("hook queue %d full: request dropped", int32_t(queue));
        return false;
    }
    list.push_back(std::move(request));
    return true;
}

HookRequest* ComponentHookQueues::Emplace(Queue queue, const tidemark::HookList& args)
{
    HookRequestQueue& list = Get(queue);
    if (list.size() >= MAX_QUEUED) {
        g_hookQueueWarnings.Warn("hook queue %d full: request dropped", int32_t(queue));
        return nullptr;
    }
    HookRequest& request = list.emplace_back();
    request.m_args = CopyArgs(args);
    return &request;
}

void ComponentHookQueues::Clear()
{
    for (HookRequestQueue* pList : {&m_hooks, &m_timerHooks, &m_releaseHooks}) {
        for (HookRequest& request : *pList) {
            KeepArgs(request);
        }
        pList->clear();
    }
}

tidemark::HookList ComponentHookQueues::CopyArgs(const tidemark::HookList& hook)
{
    if (m_spareArgs.empty()) {
        return hook;
    }
    tidemark::HookList args = std::move(m_spareArgs.back());
    m_spareArgs.pop_back();
    args.assign(hook.begin(), hook.end());
    return args;
}

void ComponentHookQueues::KeepArgs(HookRequest& request)
{
    // As many as the queues can hold: a burst's lists are not kept for ever.
    if (request.m_args.capacity() != 0 && m_spareArgs.size() < MAX_QUEUED) {
        m_spareArgs.push_back(std::move(request.m_args));
    }
}

void ComponentHookQueues::Purge(int32_t mode)
{
    const bool scrollOnly = (mode & 1) != 0;
    m_hooks.RemoveIf([scrollOnly](HookRequest& request) {
        if (!request.m_mouseEvent) {
            return false;
        }
        tidemark::IfType* pSource = request.m_pSource.get();
        if (scrollOnly) {
            return pSource != nullptr && request.m_args == pSource->FindHook(SCROLL_HOOK_OP);
        }
        if (pSource != nullptr) {
            pSource->m_mouseOver = false;
        }
        return true;
    });
}

void ComponentHookQueues::Drain(Queue queue, const std::function<void(const HookRequest&)>& run)
{
    // The list is looked up again after every run: a run may queue more on
    // it, drain it or clear it.
    for (size_t runs = 0; runs < MAX_QUEUED && !Get(queue).empty(); ++runs) {
        HookRequest request = Get(queue).TakeFront();
        run(request);
        KeepArgs(request);
    }
    Get(queue).Compact();
}

} // namespace zun
