#pragma once
// The frame the component instructions share (ranges 100-2999): how an
// instruction finds the component it works on and how it fails when there
// is none. Private to the script machine's range files.
//
// Component ids come from scripts, so every lookup takes any value: a
// negative id, or one outside the interface table, is simply no component.

#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <cstdint>

namespace zun::scriptcomponents {

using tidemark::IfType;
using ComponentPtr = vmk::shared_ptr<IfType>;

constexpr int32_t STOP = ScriptRunnerImpl::RESULT_STOP;
constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
constexpr int32_t UNKNOWN = ScriptRunnerImpl::RESULT_UNKNOWN;

// The component with that combined id; empty for an id that names none
// (without the table's warning for ids outside it).
inline ComponentPtr FindComponent(int32_t id)
{
    if (id < 0 || (id >> 16) >= IfType::GetGroupCount()) {
        return nullptr;
    }
    return IfType::Get(id);
}

// Sub id -1: the component itself; else its dynamic child.
inline ComponentPtr FindChild(int32_t id, int32_t subId)
{
    if (id < 0 || (id >> 16) >= IfType::GetGroupCount()) {
        return nullptr;
    }
    return IfType::GetChild(id, subId);
}

inline ComponentPtr& ActiveSlot(ScriptRunnerImpl& runner, bool useSecondActive)
{
    return useSecondActive ? runner.m_activeComponent2 : runner.m_activeComponent;
}

// No component to work on: status 1, and the script stops without a report.
inline int32_t StopWithoutComponent(ScriptRunnerImpl& runner)
{
    runner.m_error.Set(ScriptError::STATUS_FAILED, "No component");
    return STOP;
}

// The target of a component instruction: the component whose id the
// script pushed last (by-id forms; -1 is none) or the chosen active one.
// Null when there is none, or when the id could not be popped (status set
// either way). The active slot, or `hold` for a by-id target, keeps it
// alive for the instruction.
inline IfType* ResolveTarget(ScriptRunnerImpl& runner, bool useSecondActive, bool componentFromStack,
                             ComponentPtr& hold)
{
    if (!componentFromStack) {
        return ActiveSlot(runner, useSecondActive).get();
    }
    int32_t id = -1;
    if (!runner.PopInt(id)) {
        return nullptr;
    }
    hold = id == -1 ? nullptr : FindComponent(id);
    return hold.get();
}

// The result for an empty target: a failed pop is reported (the status is
// already set), a missing component stops quietly with status 1.
inline int32_t NoTarget(ScriptRunnerImpl& runner)
{
    if (runner.m_error.m_status != ScriptError::STATUS_OK) {
        return CONTINUE;
    }
    return StopWithoutComponent(runner);
}

// Runs `apply(component, owner)` on the instruction's target (see
// ResolveTarget; `owner` is the pointer that keeps it), or ends as NoTarget
// does when there is none.
template <class Apply>
int32_t OnTarget(ScriptRunnerImpl& runner, bool useSecondActive, bool componentFromStack, Apply&& apply)
{
    ComponentPtr hold;
    IfType* const pTarget = ResolveTarget(runner, useSecondActive, componentFromStack, hold);
    if (pTarget == nullptr) {
        return NoTarget(runner);
    }
    return apply(*pTarget, componentFromStack ? hold : ActiveSlot(runner, useSecondActive));
}

// A script flag operand: set by 1 only.
inline bool FlagOf(int32_t value)
{
    return value == 1;
}

} // namespace zun::scriptcomponents
