// Operations 1400-1499 (and 2400-2499): a component's hooks, each a script
// id with its arguments, and the transmit lists that filter three of them.
//
// The operands' shape comes from the signature string: "s" a string
// argument, any other character an integer, a final "Y" a transmit list
// (its values, then their count). Everything the signature and the count
// ask for is checked against the stacks before the hook changes, so a
// malformed call keeps the hook as it was.

#include "projects/etclient/script/ScriptComponentFrame.h"

#include <utility>

namespace zun {

namespace {

using namespace scriptcomponents;

// The transmit list paired with a hook, or null.
vmk::vector<int32_t>* FindTransmitList(IfType& c, int32_t code)
{
    switch (code) {
    case 1407: return &c.m_triggers.Edit(IfType::TRIGGER_VARIABLES);
    case 1414: return &c.m_triggers.Edit(IfType::TRIGGER_INVENTORIES);
    case 1415: return &c.m_triggers.Edit(IfType::TRIGGER_STATS);
    default: return nullptr;
    }
}

bool IsUtf8Continuation(char byte)
{
    return (uint8_t(byte) & 0xC0) == 0x80;
}

int32_t RefuseHook(ScriptRunnerImpl& runner, const char* why)
{
    runner.Fault(why);
    return STOP;
}

int32_t SetHook(ScriptRunnerImpl& runner, IfType& c, int32_t code)
{
    vmk::string signature;
    if (!runner.PopString(signature)) {
        return CONTINUE;
    }
    const bool hasList = !signature.empty() && signature.back() == 'Y';
    if (hasList) {
        signature.pop_back();
    }
    vmk::vector<int32_t>* pTransmit = FindTransmitList(c, code);
    if (hasList && pTransmit == nullptr) {
        return RefuseHook(runner, "transmit list on a hook without one");
    }
    // One argument per character (UTF-8): "s" a string, any other an
    // integer.
    int32_t ints = 0;
    int32_t strings = 0;
    for (const char byte : signature) {
        if (!IsUtf8Continuation(byte)) {
            ++(byte == 's' ? strings : ints);
        }
    }
    if (ints + strings > ScriptRunnerImpl::STACK_SIZE) {
        return RefuseHook(runner, "hook signature longer than the stacks");
    }
    int32_t count = 0;
    int64_t listInts = 0;
    if (hasList) {
        if (runner.m_intStackSize < 1) {
            return RefuseHook(runner, "transmit count missing");
        }
        count = runner.m_intStack[size_t(runner.m_intStackSize - 1)];
        listInts = 1 + int64_t(count > 0 ? count : 0);
    }
    // The list values, the count, the integer arguments and the script id.
    if (count > ScriptRunnerImpl::STACK_SIZE || listInts + ints + 1 > runner.m_intStackSize ||
        strings > runner.m_stringStackSize) {
        return RefuseHook(runner, "hook operands beyond the stacks");
    }

    if (hasList) {
        runner.PopInt(count);
        if (count > 0) {
            pTransmit->resize(size_t(count));
            runner.PopInts(pTransmit->data(), count);
        }
    } else if (pTransmit != nullptr) {
        pTransmit->clear();
    }
    tidemark::HookList& hook = c.GetHook(code);
    hook.resize(size_t(ints + strings) + 1);
    // The last argument was pushed last.
    size_t entry = hook.size();
    for (size_t i = signature.size(); i-- > 0;) {
        if (IsUtf8Continuation(signature[i])) {
            continue;
        }
        tidemark::HookArg& arg = hook[--entry];
        arg.m_argType = signature[i] == 's' ? tidemark::HookArg::STRING : tidemark::HookArg::INTEGER;
        if (arg.IsString()) {
            arg.m_int = 0;
            runner.PopString(arg.m_string);
        } else {
            arg.m_string.clear();
            runner.PopInt(arg.m_int);
        }
    }
    int32_t scriptId = -1;
    runner.PopInt(scriptId);
    if (scriptId == -1) {
        hook.clear();
    } else {
        hook[0] = tidemark::HookArg::Integer(scriptId);
    }
    c.m_hasHooks = true;
    return CONTINUE;
}

} // namespace

int32_t RunComponentHookRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack);

int32_t RunComponentHookRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack)
{
    (void)script;
    if (IfType::HookIndexOfOp(code) < 0) {
        return UNKNOWN;
    }
    return OnTarget(runner, useSecondActive, componentFromStack,
                    [&](IfType& c, const ComponentPtr&) { return SetHook(runner, c, code); });
}

} // namespace zun
