// Operations 1900-1999 (and 2900-2999): a component's resize hook queued as
// a client hook request one level deeper, and a component op queued to run
// after the script.

#include "projects/etclient/script/ScriptComponentFrame.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerHost.h"

#include <utility>

namespace zun {

namespace {

using namespace scriptcomponents;

constexpr int32_t RESIZE_HOOK_OP = 1427;

int32_t StopWithText(ScriptRunnerImpl& runner, const char* text)
{
    runner.m_error.Set(ScriptError::STATUS_FAILED, "%s", text);
    return STOP;
}

int32_t CallOnResize(ScriptRunnerImpl& runner, bool useSecondActive, bool componentFromStack)
{
    if (runner.m_hookDepth >= ScriptRunnerImpl::MAX_HOOK_DEPTH) {
        return StopWithText(runner, "Too many nested clientscript calls via if/cc_callonresize");
    }
    ComponentPtr hold;
    IfType* const pTarget = ResolveTarget(runner, useSecondActive, componentFromStack, hold);
    if (pTarget == nullptr) {
        return NoTarget(runner);
    }
    const tidemark::HookList& hook = pTarget->FindHook(RESIZE_HOOK_OP);
    if (hook.empty()) {
        return STOP;
    }
    HookRequest request;
    request.m_pSource = componentFromStack ? hold : ActiveSlot(runner, useSecondActive);
    request.m_args.reserve(hook.size());
    for (const tidemark::HookArg& arg : hook) {
        // Copied by kind: only a text argument keeps its text.
        tidemark::HookArg& copy = request.m_args.emplace_back(arg);
        if (!copy.IsString()) {
            copy.m_string.clear();
        }
    }
    request.m_hookDepth = runner.m_hookDepth + 1;
    if (!runner.GetHost().GetComponentHost().QueueHookRequest(std::move(request))) {
        runner.Fault("pending hook requests full");
        return STOP;
    }
    return CONTINUE;
}

int32_t TriggerOp(ScriptRunnerImpl& runner, bool useSecondActive, bool componentFromStack)
{
    int32_t op = 0;
    if (!runner.PopInt(op)) {
        return CONTINUE;
    }
    if (op < 1 || op > 10) {
        return StopWithText(runner, "cc_triggerop opID must be between 1 and 10");
    }
    ComponentPtr pComponent;
    if (componentFromStack) {
        int32_t v[2];
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        pComponent = FindChild(v[0], v[1]);
    } else {
        pComponent = ActiveSlot(runner, useSecondActive);
    }
    if (pComponent == nullptr) {
        return StopWithText(runner, "if/cc_triggerop: Component not valid");
    }
    runner.QueueComponentOp(op, pComponent->m_id, pComponent->m_subId);
    return CONTINUE;
}

} // namespace

int32_t RunComponentTriggerRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                 bool useSecondActive, bool componentFromStack);

int32_t RunComponentTriggerRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                                 bool useSecondActive, bool componentFromStack)
{
    (void)script;
    switch (code) {
    case 1927: return CallOnResize(runner, useSecondActive, componentFromStack);
    case 1928: return TriggerOp(runner, useSecondActive, componentFromStack);
    default: return UNKNOWN;
    }
}

} // namespace zun
