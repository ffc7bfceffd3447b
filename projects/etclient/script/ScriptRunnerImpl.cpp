#include "projects/etclient/script/ScriptRunnerImpl.h"

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/state/ClientVarValues.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace zun {

namespace {

constinit WarningChannel g_scriptWarnings{"client scripts"};

// At most a few warnings a second: a script failing each tick must not
// flood the log.
constexpr int64_t WARNING_WINDOW_MS = 1000;
constexpr int32_t WARNINGS_PER_WINDOW = 5;
int64_t g_warningWindowStart = 0;
int32_t g_warningsInWindow = 0;
int32_t g_warningsSuppressed = 0;

void RateLimitedWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RateLimitedWarn(const char* format, ...)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (now - g_warningWindowStart >= WARNING_WINDOW_MS) {
        if (g_warningsSuppressed > 0) {
            g_scriptWarnings.Warn("%d further warnings suppressed.", static_cast<int>(g_warningsSuppressed));
        }
        g_warningWindowStart = now;
        g_warningsInWindow = 0;
        g_warningsSuppressed = 0;
    }
    if (g_warningsInWindow >= WARNINGS_PER_WINDOW) {
        ++g_warningsSuppressed;
        return;
    }
    ++g_warningsInWindow;
    va_list args;
    va_start(args, format);
    g_scriptWarnings.WarnV(format, args);
    va_end(args);
}

constexpr int32_t CORE_LAST = 76;
constexpr int32_t ARRAY_TYPE_INT = 105; // 'i'

// Appends printf output to a string.
void AppendF(vmk::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(vmk::string& text, const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n > 0) {
        text.append(buffer, std::min<size_t>(size_t(n), sizeof(buffer) - 1));
    }
}

int32_t RunUnknownRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool)
{
    return ScriptRunnerImpl::RESULT_UNKNOWN;
}

} // namespace

int32_t RunMathRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack);
int32_t RunComponentCreateRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunComponentLayoutRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunComponentLookRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunComponentModelRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunComponentMenuRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunComponentHookRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunComponentGetterRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);
int32_t RunComponentTriggerRange(ScriptRunnerImpl&, int32_t, const ClientScript&, bool, bool);

void ScriptError::Set(int32_t status, const char* format, ...)
{
    m_status = status;
    if (m_messagesEnabled == 0 || format == nullptr) {
        return;
    }
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    m_message = buffer;
    m_callstack.Capture(1);
}

ScriptRunnerImpl::ScriptRunnerImpl(ClientScriptCache& scripts, ScriptRunnerHost& host)
    : m_scripts(scripts), m_host(host)
{
    m_rangeHandlers.fill(&RunUnknownRange);
    m_codeHandlers.fill(&RunUnknownRange);
    // Components: creation and finds, setters, hooks, getters, triggers.
    SetRangeHandler(100, &RunComponentCreateRange);
    SetRangeHandler(1000, &RunComponentLayoutRange);
    SetRangeHandler(1100, &RunComponentLookRange);
    SetRangeHandler(1200, &RunComponentModelRange);
    SetRangeHandler(1300, &RunComponentMenuRange);
    SetRangeHandler(1400, &RunComponentHookRange);
    for (const int32_t getters : {1500, 1600, 1700, 1800, 2500, 2600, 2700, 2800}) {
        SetRangeHandler(getters, &RunComponentGetterRange);
    }
    SetRangeHandler(1900, &RunComponentTriggerRange);
    SetRangeHandler(4000, &RunMathRange);
}

ScriptRunnerImpl::~ScriptRunnerImpl() = default;

void ScriptRunnerImpl::SetRangeHandler(int32_t firstCode, RangeHandler handler)
{
    const int32_t route = FindRoute(firstCode);
    if (route >= 0) {
        m_rangeHandlers[size_t(route)] = handler != nullptr ? handler : &RunUnknownRange;
        for (int32_t code = FIRST_ROUTED_CODE; code < END_ROUTED_CODE; code += 100) {
            if (FindRoute(code) == route) {
                std::fill_n(m_codeHandlers.begin() + code, 100, m_rangeHandlers[size_t(route)]);
                std::fill_n(m_codeReadIndex.begin() + code, 100, uint8_t(0));
            }
        }
    }
    if (route == FindRoute(4000)) {
        m_inlineMath = handler == &RunMathRange;
    }
}

void ScriptRunnerImpl::SetCodeHandler(int32_t code, RangeHandler handler)
{
    const int32_t route = FindRoute(code);
    if (route >= 0) {
        m_codeHandlers[size_t(code)] = handler != nullptr ? handler : m_rangeHandlers[size_t(route)];
        m_codeReadIndex[size_t(code)] = 0;
    }
}

void ScriptRunnerImpl::SetCodeRead(int32_t code, int32_t argCount, IntRead read)
{
    SetRead(code, argCount, CodeRead{read, nullptr, argCount});
}

void ScriptRunnerImpl::SetCodeStringRead(int32_t code, int32_t argCount, StringRead read)
{
    SetRead(code, argCount, CodeRead{nullptr, read, argCount});
}

void ScriptRunnerImpl::SetRead(int32_t code, int32_t argCount, const CodeRead& read)
{
    if (FindRoute(code) < 0 || ClientScript::IsFoldedCode(code) || argCount < 0 || argCount > 4) {
        return;
    }
    uint8_t& index = m_codeReadIndex[size_t(code)];
    if (read.m_read == nullptr && read.m_stringRead == nullptr) {
        index = 0;
        return;
    }
    if (index == 0) {
        if (m_codeReadCount >= MAX_CODE_READS) {
            return;
        }
        index = uint8_t(++m_codeReadCount);
    }
    m_codeReads[index] = read;
    m_twoValueReads[index] = read.m_argCount == 2 ? read.m_read : nullptr;
}

void ScriptRunnerImpl::SetActiveObj(const game::Coord& coord, const vmk::shared_ptr<GroundObject>& pObject)
{
    m_activeObjCoord = coord;
    m_activeObj = pObject;
}

// ---- Guards ----

void ScriptRunnerImpl::Fault(const char* what)
{
    m_error.Set(ScriptError::STATUS_FAILED, "%s", what);
    const ClientScript* pScript = m_pScript;
    RateLimitedWarn("Script %s%lld stopped at instruction %lld: %s.", pScript != nullptr && pScript->m_isTrigger ? "trigger " : "",
                    static_cast<long long>(pScript != nullptr ? (pScript->m_isTrigger ? pScript->m_id >> 16 : pScript->m_id) : -1),
                    static_cast<long long>(m_position), what);
}

bool ScriptRunnerImpl::IntStackFault(const char* what)
{
    Fault(what);
    return false;
}

bool ScriptRunnerImpl::ChargeString(uint64_t bytes)
{
    if (bytes > MAX_STRING_BYTES) {
        Fault("string too long");
        return false;
    }
    m_runStringBytes += bytes;
    if (m_runStringBytes > MAX_RUN_STRING_BYTES) {
        Fault("too many string bytes in one run");
        return false;
    }
    Charge(bytes / STRING_BYTES_PER_CHARGE);
    return true;
}

bool ScriptRunnerImpl::PushString(vmk::string text)
{
    if (m_stringStackSize >= STACK_SIZE) {
        Fault("string stack full");
        return false;
    }
    if (!ChargeString(text.size())) {
        return false;
    }
    m_stringStack[size_t(m_stringStackSize++)] = std::move(text);
    return true;
}

vmk::string* ScriptRunnerImpl::TakeStringSlot(size_t bytes)
{
    if (m_stringStackSize >= STACK_SIZE) {
        Fault("string stack full");
        return nullptr;
    }
    if (!ChargeString(bytes)) {
        return nullptr;
    }
    return &m_stringStack[size_t(m_stringStackSize++)];
}

bool ScriptRunnerImpl::PushStringCopy(std::string_view text)
{
    vmk::string* pSlot = TakeStringSlot(text.size());
    if (pSlot == nullptr) {
        return false;
    }
    pSlot->assign(text.data(), text.size());
    return true;
}

bool ScriptRunnerImpl::PushStringCopy(const vmk::string& text)
{
    vmk::string* pSlot = TakeStringSlot(text.size());
    if (pSlot == nullptr) {
        return false;
    }
    // A plain copy, which keeps the slot's storage when it is large enough.
    *pSlot = text;
    return true;
}

bool ScriptRunnerImpl::PopString(vmk::string& text)
{
    if (m_stringStackSize <= 0) {
        Fault("string stack empty");
        return false;
    }
    text = std::move(m_stringStack[size_t(--m_stringStackSize)]);
    return true;
}

void ScriptRunnerImpl::QueueComponentOp(int32_t op, int32_t componentId, int32_t subId)
{
    if (m_deferredOps.size() >= MAX_DEFERRED_OPS) {
        RateLimitedWarn("Component op %d on %d dropped: %zu ops already wait.", static_cast<int>(op),
                        static_cast<int>(componentId), m_deferredOps.size());
        return;
    }
    m_deferredOps.push_back(DeferredOp{op, componentId, subId, m_hookDepth + 1});
}

// ---- Entry points ----

int32_t ScriptRunnerImpl::EffectiveHookDepth(int32_t requested) const
{
    return m_draining ? std::max(requested, m_drainHookDepth) : requested;
}

bool ScriptRunnerImpl::BeginRun(int32_t hookDepth, const char* entry)
{
    if (m_running) {
        RateLimitedWarn("%s refused: a script is running.", entry);
        return false;
    }
    if (hookDepth >= MAX_HOOK_DEPTH) {
        RateLimitedWarn("%s refused: hooks nested %d deep.", entry, static_cast<int>(hookDepth));
        return false;
    }
    return true;
}

void ScriptRunnerImpl::ResetForScript(const ClientScript& script, int32_t hookDepth)
{
    m_intStackSize = 0;
    m_stringStackSize = 0;
    m_frameDepth = 0;
    m_sendAfterRunMessage = 0;
    m_hookDepth = hookDepth;
    m_inventoryReadCache = {};
    m_intLocals.assign(size_t(script.m_intLocalCount), 0);
    m_stringLocals.resize(size_t(script.m_stringLocalCount));
    for (vmk::string& text : m_stringLocals) {
        text.clear();
    }
}

vmk::shared_ptr<ClientScript> ScriptRunnerImpl::FindTriggerScript(int32_t trigger, int32_t id, int32_t category)
{
    // The thing's own script, then its category's, then the default.
    const int64_t keys[3] = {TriggerKeyOf(trigger, id), TriggerKeyOf(trigger, -3 - int64_t(category)),
                             TriggerKeyOf(trigger, -2)};
    for (const int64_t key : keys) {
        if (vmk::shared_ptr<ClientScript> pScript = m_scripts.GetTriggerScript(key, trigger)) {
            return pScript;
        }
    }
    return nullptr;
}

bool ScriptRunnerImpl::RunScript(const HookRequest& request, int32_t budget)
{
    const int32_t hookDepth = EffectiveHookDepth(request.m_hookDepth);
    if (!BeginRun(hookDepth, "Hook request")) {
        return false;
    }
    if (request.m_args.empty()) {
        RateLimitedWarn("Hook request without arguments dropped.");
        return false;
    }
    // A map position names a map trigger's element; anywhere else it is
    // no script argument.
    for (size_t i = 1; i < request.m_args.size(); ++i) {
        if (request.m_args[i].IsMapPos()) {
            RateLimitedWarn("Hook request whose argument %d is a map position dropped.", static_cast<int>(i));
            return false;
        }
    }
    const tidemark::HookArg& first = request.m_args[0];
    vmk::shared_ptr<ClientScript> pScript;
    if (request.IsMapTrigger()) {
        if (!first.IsMapPos()) {
            RateLimitedWarn("Map trigger %d without a map position dropped.", static_cast<int>(request.m_triggerKind));
            return false;
        }
        int32_t elementId = 0;
        int32_t category = 0;
        if (!m_host.GetMapElement(first.m_mapPos.m_elementId, elementId, category)) {
            RateLimitedWarn("Map trigger %d for unknown map element %d dropped.",
                            static_cast<int>(request.m_triggerKind), static_cast<int>(first.m_mapPos.m_elementId));
            return false;
        }
        m_hookMapPos = first.m_mapPos;
        pScript = FindTriggerScript(request.m_triggerKind, elementId, category);
    } else {
        if (!first.IsInteger()) {
            RateLimitedWarn("Hook request whose first argument is no script id dropped.");
            return false;
        }
        pScript = m_scripts.GetClientScript(first.m_int);
    }
    if (pScript == nullptr) {
        return false;
    }
    ResetForScript(*pScript, hookDepth);

    size_t intIndex = 0;
    size_t stringIndex = 0;
    for (size_t i = 1; i < request.m_args.size(); ++i) {
        const tidemark::HookArg& arg = request.m_args[i];
        if (arg.IsString()) {
            // Arguments beyond the script's locals are ignored.
            if (stringIndex < m_stringLocals.size()) {
                m_stringLocals[stringIndex] = arg.m_string == HookRequest::EVENT_OPBASE ? request.m_opBase : arg.m_string;
            }
            ++stringIndex;
            continue;
        }
        int32_t value = arg.m_int;
        switch (value) {
        case HookRequest::EVENT_POINTER_X: value = request.m_pointerX; break;
        case HookRequest::EVENT_POINTER_Y: value = request.m_pointerY; break;
        case HookRequest::EVENT_SOURCE_ID: value = request.m_pSource != nullptr ? request.m_pSource->m_id : -1; break;
        case HookRequest::EVENT_OP: value = request.m_op; break;
        case HookRequest::EVENT_SOURCE_SUB_ID:
            value = request.m_pSource != nullptr ? request.m_pSource->m_subId : -1;
            break;
        case HookRequest::EVENT_TARGET_ID: value = request.m_pTarget != nullptr ? request.m_pTarget->m_id : -1; break;
        case HookRequest::EVENT_TARGET_SUB_ID:
            value = request.m_pTarget != nullptr ? request.m_pTarget->m_subId : -1;
            break;
        case HookRequest::EVENT_KEY_CODE: value = request.m_keyCode; break;
        case HookRequest::EVENT_KEY_CHAR: value = request.m_keyChar; break;
        default: break;
        }
        if (intIndex < m_intLocals.size()) {
            m_intLocals[intIndex] = value;
        }
        ++intIndex;
    }
    ExecuteScript(std::move(pScript), budget);
    return true;
}

bool ScriptRunnerImpl::RunTriggerScript(int32_t trigger, int32_t id, int32_t category, int32_t budget)
{
    const int32_t hookDepth = EffectiveHookDepth(0);
    if (!BeginRun(hookDepth, "Trigger")) {
        return false;
    }
    vmk::shared_ptr<ClientScript> pScript = FindTriggerScript(trigger, id, category);
    if (pScript == nullptr) {
        return false;
    }
    ResetForScript(*pScript, hookDepth);
    ExecuteScript(std::move(pScript), budget);
    return true;
}

bool ScriptRunnerImpl::RunTriggerScriptForString(vmk::string& out, int32_t trigger, int32_t id, int32_t category,
                                                 int32_t budget)
{
    out.clear();
    if (!RunTriggerScript(trigger, id, category, budget)) {
        return false;
    }
    if (m_error.m_status == ScriptError::STATUS_OK && m_stringStackSize > 0) {
        out = std::move(m_stringStack[size_t(--m_stringStackSize)]);
    }
    return true;
}

void ScriptRunnerImpl::RunInterfaceLoadScripts(int32_t group)
{
    if (group == -1 || !tidemark::IfType::LoadGroup(group)) {
        return;
    }
    // A copy: a load script may change the group's slots.
    const vmk::vector<tidemark::IfType::Ptr> components = tidemark::IfType::GetGroupSlots(group);
    for (const tidemark::IfType::Ptr& pComponent : components) {
        if (pComponent == nullptr) {
            continue;
        }
        const tidemark::HookList& hook = pComponent->m_hooks[tidemark::IfType::HOOK_LOAD];
        if (hook.empty()) {
            continue;
        }
        HookRequest request;
        request.m_pSource = pComponent;
        request.m_args.assign(hook.begin(), hook.end());
        RunScript(request, LOAD_SCRIPT_BUDGET);
    }
}

// ---- The main loop ----

void ScriptRunnerImpl::ExecuteScript(vmk::shared_ptr<ClientScript> pScript, int32_t budget)
{
    if (pScript == nullptr || m_running) {
        return;
    }
    m_error.Clear();
    m_pRunScript = std::move(pScript);
    m_pScript = m_pRunScript.get();
    m_position = -1;
    m_left = budget > 0 ? int64_t(budget) : 0;
    m_runStringBytes = 0;
    m_running = true;
    bool report = false;
    // The running script's arrays in locals, reloaded when a gosub or a
    // return changes the script. The commonest core codes and the math
    // range's plain arithmetic run here with their guards inline, each
    // handler jumping straight to the next one through a table indexed by
    // the script's dense op numbers; anything else, and any guard that
    // fails, takes the general path, which faults with the report. The
    // dense ops end with FAST_END, so a step to the next instruction needs
    // no bounds check; a taken jump is checked where it lands.
    // The running script itself is read from m_pScript where needed, so
    // that the loop keeps no register for it.
    const int32_t* pCodes = m_pScript->m_codes.data();
    const int32_t* pOperands = m_pScript->m_intOperands.data();
    const uint8_t* pOps = m_pScript->GetFastOps();
    m_runCount = m_pScript->GetInstructionCount();
    int64_t position = -1;
    // The stack size, the locals and the budget left live in registers on
    // the fast path (stores through the stack could alias the members);
    // they are written back before anything else sees them. The budget
    // left is one counter, so a step tests it alone; it goes below 0 when
    // string work is charged past the limit.
    int64_t size = m_intStackSize;
    int64_t left = m_left;
    int32_t* pLocals = m_intLocals.data();
    m_runLocalCount = m_intLocals.size();
    int32_t code = 0;
    int32_t operand = 0;
    int32_t rangeResult = RESULT_CONTINUE;
    auto syncOut = [&]() {
        m_position = position;
        m_intStackSize = int32_t(size);
        m_left = left;
    };
    static const void* const s_handlers[ClientScript::FAST_OP_COUNT] = {
        &&op_general,          &&op_push_int,         &&op_jump,
        &&op_branch_not,       &&op_branch_equals,    &&op_branch_less,
        &&op_branch_greater,   &&op_branch_less_equal, &&op_branch_greater_equal,
        &&op_push_local,       &&op_pop_local,        &&op_pop_discard,
        &&op_add,              &&op_sub,              &&op_mul,
        &&op_mod,              &&op_and,              &&op_or,
        &&op_gosub,            &&op_return,           &&op_pop_string_discard, &&op_range,
        &&op_range_folded,     &&op_local_add,        &&op_test_not,
        &&op_test_equals,      &&op_test_less,        &&op_test_greater,
        &&op_test_less_equal,  &&op_test_greater_equal, &&op_push_local2,
        &&op_range_discard,    &&op_range_folded_discard, &&op_local2_range,
        &&op_local2_range_discard, &&op_local2_read_pair,
        &&op_step_test_not,    &&op_step_test_equals, &&op_step_test_less,
        &&op_step_test_greater, &&op_step_test_less_equal, &&op_step_test_greater_equal,
        &&op_end};
// The next instruction in order: the budget, then straight to its handler.
#define ZUN_SCRIPT_NEXT()                                                                                     \
    do {                                                                                                       \
        if (left <= 0) {                                                                                       \
            goto out_of_budget;                                                                                \
        }                                                                                                      \
        ++position;                                                                                            \
        goto* s_handlers[pOps[position]];                                                                      \
    } while (false)
// After a taken jump: a landing outside the script goes through the checks.
#define ZUN_SCRIPT_JUMP_NEXT()                                                                                \
    do {                                                                                                       \
        if (uint64_t(position + 1) > uint64_t(m_runCount)) {                                                   \
            goto checked_next;                                                                                 \
        }                                                                                                      \
        ZUN_SCRIPT_NEXT();                                                                                     \
    } while (false)
// A compare's end: on to the operand's target when the test holds (the
// position is then on the branch), else the next instruction.
#define ZUN_SCRIPT_BRANCH_ON(test)                                                                            \
    do {                                                                                                       \
        if (test) {                                                                                            \
            position += pOperands[position];                                                                   \
            ZUN_SCRIPT_JUMP_NEXT();                                                                            \
        }                                                                                                      \
        ZUN_SCRIPT_NEXT();                                                                                     \
    } while (false)

checked_next:
    if (left <= 0) {
        goto out_of_budget;
    }
    ++position;
    if (uint64_t(position) >= uint64_t(m_runCount)) {
        syncOut();
        Fault(position == m_runCount ? "ran past the last instruction" : "jumped outside the script");
        report = true;
        goto finished;
    }
    goto* s_handlers[pOps[position]];

op_push_int:
    if (size < STACK_SIZE) {
        m_intStack[size_t(size++)] = pOperands[position];
        --left;
        ZUN_SCRIPT_NEXT();
    }
    goto op_general;
op_jump:
    position += pOperands[position];
    --left;
    ZUN_SCRIPT_JUMP_NEXT();
// Each compare pops two and jumps by the operand when it holds.
#define ZUN_SCRIPT_BRANCH(label, test)                                                                         \
    label:                                                                                                      \
    if (size >= 2) {                                                                                            \
        size -= 2;                                                                                              \
        const int32_t a = m_intStack[size_t(size)];                                                             \
        const int32_t b = m_intStack[size_t(size + 1)];                                                         \
        --left;                                                                                                 \
        ZUN_SCRIPT_BRANCH_ON(test);                                                                             \
    }                                                                                                           \
    goto op_general;
    ZUN_SCRIPT_BRANCH(op_branch_not, a != b)
    ZUN_SCRIPT_BRANCH(op_branch_equals, a == b)
    ZUN_SCRIPT_BRANCH(op_branch_less, a < b)
    ZUN_SCRIPT_BRANCH(op_branch_greater, a > b)
    ZUN_SCRIPT_BRANCH(op_branch_less_equal, a <= b)
    ZUN_SCRIPT_BRANCH(op_branch_greater_equal, a >= b)
#undef ZUN_SCRIPT_BRANCH
op_push_local: {
    const int32_t local = pOperands[position];
    if (uint32_t(local) < m_runLocalCount && size < STACK_SIZE) {
        m_intStack[size_t(size++)] = pLocals[size_t(local)];
        --left;
        ZUN_SCRIPT_NEXT();
    }
    goto op_general;
}
op_pop_local: {
    const int32_t local = pOperands[position];
    if (uint32_t(local) < m_runLocalCount && size > 0) {
        pLocals[size_t(local)] = m_intStack[size_t(--size)];
        --left;
        ZUN_SCRIPT_NEXT();
    }
    goto op_general;
}
op_pop_discard:
    if (size > 0) {
        --size;
        --left;
        ZUN_SCRIPT_NEXT();
    }
    goto op_general;
op_pop_string_discard:
    if (m_stringStackSize > 0) {
        // Emptied in place: the slot keeps its storage for the next push.
        m_stringStack[size_t(--m_stringStackSize)].clear();
        --left;
        ZUN_SCRIPT_NEXT();
    }
    goto op_general;
// The wrapping arithmetic of the math range, the same results as its
// handler gives, without the trip through the dispatch (unless a test put
// another handler in its place).
#define ZUN_SCRIPT_MATH(label, expression)                                                                     \
    label:                                                                                                      \
    if (m_inlineMath && size >= 2) {                                                                            \
        --size;                                                                                                 \
        const uint32_t a = uint32_t(m_intStack[size_t(size - 1)]);                                              \
        const uint32_t b = uint32_t(m_intStack[size_t(size)]);                                                  \
        m_intStack[size_t(size - 1)] = int32_t(expression);                                                     \
        --left;                                                                                                 \
        ZUN_SCRIPT_NEXT();                                                                                      \
    }                                                                                                           \
    goto op_general;
    ZUN_SCRIPT_MATH(op_add, a + b)
    ZUN_SCRIPT_MATH(op_sub, a - b)
    ZUN_SCRIPT_MATH(op_mul, a * b)
    // Remainder by 0 keeps a, by -1 gives 0 (no INT_MIN % -1).
    ZUN_SCRIPT_MATH(op_mod, b == 0 ? a : (int32_t(b) == -1 ? 0u : uint32_t(int32_t(a) % int32_t(b))))
    ZUN_SCRIPT_MATH(op_and, a & b)
    ZUN_SCRIPT_MATH(op_or, a | b)
#undef ZUN_SCRIPT_MATH
// Instruction groups as one step: each runs only when the budget covers
// the whole group and no instruction of it could fault (the stack has room
// for what the group pushes), and then does exactly what its instructions
// do in turn; else its first instruction runs alone. Positions inside a
// group keep their own ops.
#define ZUN_SCRIPT_GROUP_FITS(instructions, pushes)                                                           \
    (left >= (instructions) && size <= STACK_SIZE - (pushes))
op_local_add: {
    const int32_t local = pOperands[position];
    if (m_inlineMath && uint32_t(local) < m_runLocalCount && ZUN_SCRIPT_GROUP_FITS(4, 2)) {
        int32_t& value = pLocals[size_t(local)];
        value = int32_t(uint32_t(value) + uint32_t(pOperands[position + 1]));
        position += 3;
        left -= 4;
        ZUN_SCRIPT_NEXT();
    }
    goto op_push_local;
}
#define ZUN_SCRIPT_TEST(label, test)                                                                           \
    label: {                                                                                                    \
        const int32_t local = pOperands[position];                                                              \
        if (uint32_t(local) < m_runLocalCount && ZUN_SCRIPT_GROUP_FITS(3, 2)) {                                 \
            const int32_t a = pLocals[size_t(local)];                                                           \
            const int32_t b = pOperands[position + 1];                                                          \
            position += 2;                                                                                      \
            left -= 3;                                                                                          \
            ZUN_SCRIPT_BRANCH_ON(test);                                                                         \
        }                                                                                                       \
        goto op_push_local;                                                                                     \
    }
    ZUN_SCRIPT_TEST(op_test_not, a != b)
    ZUN_SCRIPT_TEST(op_test_equals, a == b)
    ZUN_SCRIPT_TEST(op_test_less, a < b)
    ZUN_SCRIPT_TEST(op_test_greater, a > b)
    ZUN_SCRIPT_TEST(op_test_less_equal, a <= b)
    ZUN_SCRIPT_TEST(op_test_greater_equal, a >= b)
#undef ZUN_SCRIPT_TEST
// The increment group and the test group after it on the same local (a
// loop's step and test): seven instructions. Else the increment runs as
// its own group (or its first instruction alone) and the test after it.
#define ZUN_SCRIPT_STEP_TEST(label, test)                                                                      \
    label: {                                                                                                    \
        const int32_t local = pOperands[position];                                                              \
        if (m_inlineMath && uint32_t(local) < m_runLocalCount && ZUN_SCRIPT_GROUP_FITS(7, 2)) {                 \
            int32_t& value = pLocals[size_t(local)];                                                            \
            const int32_t a = int32_t(uint32_t(value) + uint32_t(pOperands[position + 1]));                     \
            const int32_t b = pOperands[position + 5];                                                          \
            value = a;                                                                                          \
            position += 6;                                                                                      \
            left -= 7;                                                                                          \
            ZUN_SCRIPT_BRANCH_ON(test);                                                                         \
        }                                                                                                       \
        goto op_local_add;                                                                                      \
    }
    ZUN_SCRIPT_STEP_TEST(op_step_test_not, a != b)
    ZUN_SCRIPT_STEP_TEST(op_step_test_equals, a == b)
    ZUN_SCRIPT_STEP_TEST(op_step_test_less, a < b)
    ZUN_SCRIPT_STEP_TEST(op_step_test_greater, a > b)
    ZUN_SCRIPT_STEP_TEST(op_step_test_less_equal, a <= b)
    ZUN_SCRIPT_STEP_TEST(op_step_test_greater_equal, a >= b)
#undef ZUN_SCRIPT_STEP_TEST
op_push_local2: {
    const int32_t first = pOperands[position];
    const int32_t second = pOperands[position + 1];
    if (uint32_t(first) < m_runLocalCount && uint32_t(second) < m_runLocalCount && ZUN_SCRIPT_GROUP_FITS(2, 2)) {
        m_intStack[size_t(size)] = pLocals[size_t(first)];
        m_intStack[size_t(size + 1)] = pLocals[size_t(second)];
        size += 2;
        position += 1;
        left -= 2;
        ZUN_SCRIPT_NEXT();
    }
    goto op_push_local;
}
// Two locals straight into a code's read, when the code has one taking
// two values: the three instructions (four with the discard after, which
// the budget must then cover too) as one step, with the locals never put
// on the stack; else the two pushes run.
#define ZUN_SCRIPT_LOCAL2_READ(label, discard)                                                                 \
    label: {                                                                                                    \
        const int32_t first = pOperands[position];                                                              \
        const int32_t second = pOperands[position + 1];                                                         \
        const IntRead read = m_twoValueReads[m_codeReadIndex[size_t(pCodes[position + 2])]];                    \
        if (read != nullptr && uint32_t(first) < m_runLocalCount && uint32_t(second) < m_runLocalCount &&       \
            ZUN_SCRIPT_GROUP_FITS((discard) ? 4 : 3, 2)) {                                                      \
            const int32_t args[2] = {pLocals[size_t(first)], pLocals[size_t(second)]};                          \
            const int64_t result = read(*this, args);                                                           \
            if (result != NO_READ) {                                                                            \
                if (discard) {                                                                                  \
                    position += 3;                                                                              \
                    left -= 4;                                                                                  \
                } else {                                                                                        \
                    position += 2;                                                                              \
                    left -= 3;                                                                                  \
                    m_intStack[size_t(size++)] = int32_t(result);                                               \
                }                                                                                               \
                ZUN_SCRIPT_NEXT();                                                                              \
            }                                                                                                   \
        }                                                                                                       \
        goto op_push_local2;                                                                                    \
    }
    ZUN_SCRIPT_LOCAL2_READ(op_local2_range, false)
    ZUN_SCRIPT_LOCAL2_READ(op_local2_range_discard, true)
#undef ZUN_SCRIPT_LOCAL2_READ
// Two such groups with their results dropped over the same two locals: the
// two reads in turn with one set of guards, eight instructions. A read
// that declines leaves its group to the pushes and the code's own path, as
// the group alone does.
op_local2_read_pair: {
    const int32_t first = pOperands[position];
    const int32_t second = pOperands[position + 1];
    const IntRead firstRead = m_twoValueReads[m_codeReadIndex[size_t(pCodes[position + 2])]];
    const IntRead secondRead = m_twoValueReads[m_codeReadIndex[size_t(pCodes[position + 6])]];
    if (firstRead != nullptr && secondRead != nullptr && uint32_t(first) < m_runLocalCount &&
        uint32_t(second) < m_runLocalCount && ZUN_SCRIPT_GROUP_FITS(8, 2)) {
        const int32_t args[2] = {pLocals[size_t(first)], pLocals[size_t(second)]};
        if (firstRead(*this, args) == NO_READ) {
            goto op_push_local2;
        }
        position += 4;
        left -= 4;
        if (secondRead(*this, args) == NO_READ) {
            goto op_push_local2;
        }
        position += 3;
        left -= 4;
        ZUN_SCRIPT_NEXT();
    }
    goto op_local2_range_discard;
}
#undef ZUN_SCRIPT_GROUP_FITS
// The new script's arrays and locals, after a gosub or a return.
#define ZUN_SCRIPT_LOAD_SCRIPT()                                                                              \
    do {                                                                                                       \
        const ClientScript* pLoaded = m_pScript;                                                               \
        pCodes = pLoaded->m_codes.data();                                                                      \
        pOperands = pLoaded->m_intOperands.data();                                                             \
        pOps = pLoaded->GetFastOps();                                                                          \
        m_runCount = pLoaded->GetInstructionCount();                                                           \
        pLocals = m_intLocals.data();                                                                          \
        m_runLocalCount = m_intLocals.size();                                                                  \
    } while (false)
op_gosub:
    syncOut();
    Gosub(pOperands[position]);
    if (m_error.m_status != ScriptError::STATUS_OK) {
        report = true;
        goto finished;
    }
    ZUN_SCRIPT_LOAD_SCRIPT();
    position = m_position;
    size = m_intStackSize;
    left = m_left - 1;
    // The callee starts at 0; an empty one meets FAST_END there.
    ZUN_SCRIPT_NEXT();
op_return:
    if (m_frameDepth > 0) {
        ScriptFrame& frame = m_frames[size_t(--m_frameDepth)];
        m_pScript = frame.m_pScript;
        position = frame.m_returnPosition;
        frame.SwapLocals(m_intLocals, m_stringLocals);
        ZUN_SCRIPT_LOAD_SCRIPT();
        --left;
        // Back on the caller's gosub: the next one is inside or FAST_END.
        ZUN_SCRIPT_NEXT();
    }
    goto op_general;
#undef ZUN_SCRIPT_LOAD_SCRIPT
// A code of a range runs its handler straight from the per-code table:
// its op says whether it folds, so no range test runs here, and the codes
// with these ops all lie inside the table.
// A code with a read of its own is answered from the stack in place when
// the read can (its arguments are there): the read's result replaces them.
static_assert(ScriptError::STATUS_OK == 0 && RESULT_CONTINUE == 1, "the range step's one test of result and status");
#define ZUN_SCRIPT_RANGE(label, fold, discard)                                                                 \
    label: {                                                                                                    \
        const int64_t routed = int64_t(pCodes[position]) - ((fold) ? ClientScript::FOLD_OFFSET : 0);            \
        if (!(fold)) {                                                                                          \
            const uint8_t readIndex = m_codeReadIndex[size_t(routed)];                                          \
            if (readIndex != 0 && m_codeReads[readIndex].m_stringRead != nullptr) {                             \
                goto range_string_read;                                                                         \
            }                                                                                                   \
            if (readIndex != 0) {                                                                               \
                const CodeRead& read = m_codeReads[readIndex];                                                  \
                /* Its arguments there, and room for its result. */                                             \
                const int64_t result = uint32_t(size - read.m_argCount) < uint32_t(STACK_SIZE)                  \
                                           ? read.m_read(*this, m_intStack.data() + (size - read.m_argCount))   \
                                           : NO_READ;                                                           \
                if (result != NO_READ) {                                                                        \
                    size -= read.m_argCount;                                                                    \
                    --left;                                                                                     \
                    if ((discard) && left > 0) {                                                                \
                        ++position;                                                                             \
                        --left;                                                                                 \
                    } else {                                                                                    \
                        m_intStack[size_t(size++)] = int32_t(result);                                           \
                    }                                                                                           \
                    ZUN_SCRIPT_NEXT();                                                                          \
                }                                                                                               \
            }                                                                                                   \
        }                                                                                                       \
        syncOut();                                                                                              \
        rangeResult = m_codeHandlers[size_t(routed)](*this, int32_t(routed), *m_pScript,                        \
                                                     pOperands[position] == 1, fold);                           \
        /* One test for both: the result is 1 and the status 0 (STATUS_OK). */                                  \
        if (((rangeResult ^ RESULT_CONTINUE) | m_error.m_status) == 0) [[likely]] {                             \
            /* Range handlers neither jump nor touch the locals: their */                                       \
            /* array is read again rather than kept across the call. */                                         \
            size = m_intStackSize;                                                                              \
            left = m_left - 1;                                                                                  \
            pLocals = m_intLocals.data();                                                                       \
            if (discard) {                                                                                      \
                /* The pop_int_discard after it, and the budget for the */                                      \
                /* instruction after that, in one test. */                                                      \
                if (size > 0 && left > 1) [[likely]] {                                                          \
                    --size;                                                                                     \
                    position += 2;                                                                              \
                    --left;                                                                                     \
                    goto* s_handlers[pOps[position]];                                                           \
                }                                                                                               \
                /* The discard alone (the budget then ends), or not at all. */                                  \
                if (left > 0 && size > 0) {                                                                     \
                    --size;                                                                                     \
                    ++position;                                                                                 \
                    --left;                                                                                     \
                }                                                                                               \
            }                                                                                                   \
            ZUN_SCRIPT_NEXT();                                                                                  \
        }                                                                                                       \
        goto range_failed;                                                                                      \
    }
    ZUN_SCRIPT_RANGE(op_range, false, false)
    ZUN_SCRIPT_RANGE(op_range_folded, true, false)
    ZUN_SCRIPT_RANGE(op_range_discard, false, true)
    ZUN_SCRIPT_RANGE(op_range_folded_discard, true, true)
#undef ZUN_SCRIPT_RANGE
// A code with a string read (never folded): its text pushed as a copy,
// charged as the handler's push is; a failed push faults as the handler's
// would. Else the handler runs.
range_string_read: {
    const int32_t routed = pCodes[position];
    const CodeRead& read = m_codeReads[m_codeReadIndex[size_t(routed)]];
    const vmk::string* pText = size >= read.m_argCount
                                   ? read.m_stringRead(*this, m_intStack.data() + (size - read.m_argCount))
                                   : nullptr;
    if (pText != nullptr) {
        size -= read.m_argCount;
        syncOut();
        if (!PushStringCopy(*pText)) {
            report = true;
            goto finished;
        }
        left = m_left - 1;
        if (pOps[position] == ClientScript::FAST_RANGE_DISCARD && left > 0 && size > 0) {
            --size;
            ++position;
            --left;
        }
        ZUN_SCRIPT_NEXT();
    }
    syncOut();
    rangeResult = m_codeHandlers[size_t(routed)](*this, routed, *m_pScript, pOperands[position] == 1, false);
    if (rangeResult == RESULT_CONTINUE && m_error.m_status == ScriptError::STATUS_OK) {
        size = m_intStackSize;
        left = m_left - 1;
        if (pOps[position] == ClientScript::FAST_RANGE_DISCARD && left > 0 && size > 0) {
            --size;
            ++position;
            --left;
        }
        ZUN_SCRIPT_NEXT();
    }
    goto range_failed;
}
range_failed:
    if (rangeResult == RESULT_STOP) {
        goto finished;
    }
    if (rangeResult == RESULT_UNKNOWN) {
        m_error.Set(ScriptError::STATUS_UNKNOWN);
    }
    report = true;
    goto finished;
op_end:
    syncOut();
    Fault("ran past the last instruction");
    report = true;
    goto finished;
out_of_budget:
    syncOut();
    m_error.Set(ScriptError::STATUS_FAILED);
    report = true;
    goto finished;
op_general:
    code = pCodes[position];
    operand = pOperands[position];
    syncOut();
    if (code > 99) {
        const int32_t result = DispatchOpRange(code, *m_pScript, operand == 1);
        if (result == RESULT_STOP) {
            goto finished;
        }
        if (result == RESULT_UNKNOWN) {
            m_error.Set(ScriptError::STATUS_UNKNOWN);
            report = true;
            goto finished;
        }
    } else if (code <= CORE_LAST) {
        if (!ExecuteCore(code, operand)) {
            goto finished;
        }
        // A gosub or a return changed the script.
        if (m_pScript->m_codes.data() != pCodes) {
            const ClientScript* pLoaded = m_pScript;
            pCodes = pLoaded->m_codes.data();
            pOperands = pLoaded->m_intOperands.data();
            pOps = pLoaded->GetFastOps();
            m_runCount = pLoaded->GetInstructionCount();
        }
    }
    position = m_position;
    size = m_intStackSize;
    left = m_left - 1;
    pLocals = m_intLocals.data();
    m_runLocalCount = m_intLocals.size();
    if (m_error.m_status != ScriptError::STATUS_OK) {
        report = true;
        goto finished;
    }
    // A general code may jump anywhere (switch tables, gosub, return).
    goto checked_next;
#undef ZUN_SCRIPT_BRANCH_ON
#undef ZUN_SCRIPT_JUMP_NEXT
#undef ZUN_SCRIPT_NEXT

finished:
    if (report) {
        Report();
    }
    DropFrames();
    m_running = false;
    FinishRun();
}

void ScriptRunnerImpl::DropFrames()
{
    // The frames' scripts go now; their locals keep their storage for the
    // next run.
    for (int32_t i = 0; i < m_frameDepth; ++i) {
        m_frames[size_t(i)].m_pScript = nullptr;
    }
    m_frameDepth = 0;
    m_pScript = nullptr;
    m_pRunScript = nullptr;
    m_retiredCallees.clear();
    // Remembered callees the cache has since let go are let go too, so
    // that the runner holds no script the cache does not.
    if (m_calleeGeneration != m_scripts.GetGeneration()) {
        for (CalleeSlot& slot : m_callees) {
            slot.m_pScript = nullptr;
        }
        m_calleeGeneration = m_scripts.GetGeneration();
    }
}

void ScriptRunnerImpl::FinishRun()
{
    // Taken first: the runs of the op hooks below reset the request.
    const bool sendAfterRun = m_sendAfterRunMessage != 0;
    m_sendAfterRunMessage = 0;
    // Ops queued by the op hooks run here too, by the outermost run only:
    // a hook that queues an op on itself goes one depth deeper each time
    // and stops at the limit.
    if (!m_draining) {
        m_draining = true;
        while (!m_deferredOps.empty()) {
            const DeferredOp op = m_deferredOps.front();
            m_deferredOps.pop_front();
            if (op.m_hookDepth >= MAX_HOOK_DEPTH) {
                RateLimitedWarn("Component op %d on %d dropped: hooks nested %d deep.", static_cast<int>(op.m_op),
                                static_cast<int>(op.m_componentId), static_cast<int>(op.m_hookDepth));
                continue;
            }
            m_drainHookDepth = op.m_hookDepth;
            m_host.DoComponentOp(op.m_componentId, op.m_subId, op.m_op);
        }
        m_drainHookDepth = 0;
        m_draining = false;
    }
    if (sendAfterRun) {
        m_host.SendAfterRunMessage();
    }
}

// ---- Error reports ----

void ScriptRunnerImpl::AppendTraceLevel(vmk::string& text, const ClientScript& script,
                                        const vmk::vector<int32_t>& intLocals,
                                        const vmk::vector<vmk::string>& stringLocals) const
{
    if (script.m_isTrigger) {
        AppendF(text, "\n  trig_%d_%d", static_cast<int>(script.m_triggerKind), static_cast<int>(script.m_id >> 16));
    } else {
        AppendF(text, "\n  script_%d", static_cast<int>(script.m_id));
    }
    const size_t intArgs = std::min(size_t(script.m_intArgumentCount), intLocals.size());
    if (intArgs > 0) {
        text += " ints";
        for (size_t i = 0; i < intArgs; ++i) {
            const int32_t value = intLocals[i];
            const char separator = i == 0 ? '(' : ',';
            if (value < -32766 || value > 32766) {
                AppendF(text, "%c0x%08X", separator, static_cast<unsigned>(value));
            } else {
                AppendF(text, "%c%d", separator, static_cast<int>(value));
            }
        }
        text += ')';
    }
    const size_t stringArgs = std::min(size_t(script.m_stringArgumentCount), stringLocals.size());
    if (stringArgs > 0) {
        text += " strings";
        for (size_t i = 0; i < stringArgs; ++i) {
            text += i == 0 ? '(' : ',';
            text += '"';
            text += stringLocals[i];
            text += '"';
        }
        text += ')';
    }
}

void ScriptRunnerImpl::Report()
{
    vmk::string text;
    AppendTraceLevel(text, *m_pScript, m_intLocals, m_stringLocals);
    for (int32_t depth = m_frameDepth; depth-- > 0;) {
        const ScriptFrame& frame = m_frames[size_t(depth)];
        if (frame.m_pScript != nullptr) {
            AppendTraceLevel(text, *frame.m_pScript, frame.m_intLocals, frame.m_stringLocals);
        }
    }
    text += "\n   message: ";
    text += m_error.m_message;
    m_lastReport = text;
    m_host.ReportScriptError(m_lastReport);
}

// ---- Core instructions ----

bool ScriptRunnerImpl::ExecuteCore(int32_t code, int32_t operand)
{
    const ClientScript& script = *m_pScript;
    int32_t a = 0;
    int32_t b = 0;
    auto branchIf = [&](bool taken) {
        if (taken) {
            m_position += operand;
        }
    };
    auto popTwo = [&]() {
        int32_t pair[2];
        if (!PopInts(pair, 2)) {
            return false;
        }
        a = pair[0];
        b = pair[1];
        return true;
    };
    switch (code) {
    case 0: PushInt(operand); break;
    case 1:
    case 2: {
        tidemark::VarpValueArray* pValues = m_host.GetVarpValues();
        if (pValues == nullptr || operand < 0 || operand >= tidemark::VARP_VALUE_COUNT) {
            Fault("player variable outside the table");
            break;
        }
        if (code == 1) {
            PushInt((*pValues)[size_t(operand)]);
        } else if (PopInt(a)) {
            (*pValues)[size_t(operand)] = a;
            m_host.OnVarpChanged(operand);
        }
        break;
    }
    case 3:
        PushStringCopy(script.m_stringOperands[size_t(m_position)]);
        break;
    case 6: branchIf(true); break;
    case 7: if (popTwo()) branchIf(a != b); break;
    case 8: if (popTwo()) branchIf(a == b); break;
    case 9: if (popTwo()) branchIf(a < b); break;
    case 10: if (popTwo()) branchIf(a > b); break;
    case 21:
        if (m_frameDepth == 0) {
            return false;
        }
        Return();
        break;
    case 25:
    case 27: {
        int32_t baseVar = 0;
        int32_t lowBit = 0;
        int32_t highBit = 0;
        tidemark::VarpValueArray* pValues = m_host.GetVarpValues();
        if (pValues == nullptr || !m_host.GetVarBit(operand, baseVar, lowBit, highBit) || baseVar < 0 ||
            baseVar >= tidemark::VARP_VALUE_COUNT) {
            Fault("var-bit over a player variable outside the table");
            break;
        }
        int32_t& variable = (*pValues)[size_t(baseVar)];
        // A record without a valid bit range reads 0 and changes nothing.
        const bool valid = lowBit >= 0 && lowBit <= highBit && highBit <= 31;
        const uint32_t mask = valid ? tidemark::VarBitType::GetMask(highBit - lowBit) : 0;
        if (code == 25) {
            PushInt(valid ? int32_t((uint32_t(variable) >> lowBit) & mask) : 0);
        } else if (PopInt(a) && valid) {
            const uint32_t value = a < 0 || uint32_t(a) > mask ? 0 : uint32_t(a);
            variable = int32_t((uint32_t(variable) & ~(mask << lowBit)) | (value << lowBit));
        }
        break;
    }
    case 31: if (popTwo()) branchIf(a <= b); break;
    case 32: if (popTwo()) branchIf(a >= b); break;
    case 33:
    case 34:
        if (operand < 0 || size_t(operand) >= m_intLocals.size()) {
            Fault("integer local outside the script's locals");
        } else if (code == 33) {
            PushInt(m_intLocals[size_t(operand)]);
        } else if (PopInt(a)) {
            m_intLocals[size_t(operand)] = a;
        }
        break;
    case 35:
    case 36:
        if (operand < 0 || size_t(operand) >= m_stringLocals.size()) {
            Fault("string local outside the script's locals");
        } else if (code == 35) {
            PushStringCopy(m_stringLocals[size_t(operand)]);
        } else {
            PopString(m_stringLocals[size_t(operand)]);
        }
        break;
    case 37: Join(operand); break;
    case 38: PopInt(a); break;
    case 39:
        if (m_stringStackSize <= 0) {
            Fault("string stack empty");
        } else {
            // Emptied in place: the slot keeps its storage for the next push.
            m_stringStack[size_t(--m_stringStackSize)].clear();
        }
        break;
    case 40: Gosub(operand); break;
    case 42:
    case 43:
    case 47:
    case 48:
    case 49:
    case 50: {
        ClientVarValues* pVars = m_host.GetClientVars();
        if (pVars == nullptr) {
            Fault("no client variables");
            break;
        }
        if ((code == 47 || code == 48) && (operand < 0 || operand >= pVars->GetClientStringCount())) {
            Fault("client string outside the table");
            break;
        }
        vmk::string text;
        switch (code) {
        case 42: PushInt(pVars->GetInt(operand)); break;
        case 43: if (PopInt(a)) pVars->SetInt(operand, a); break;
        case 47: PushString(pVars->GetClientString(operand)); break;
        case 48: if (PopString(text)) pVars->SetClientString(operand, text); break;
        case 49: PushString(pVars->GetString(operand)); break;
        default: if (PopString(text)) pVars->SetString(operand, text); break;
        }
        break;
    }
    case 44: {
        const int32_t array = operand >> 16;
        const int32_t type = operand & 0xFFFF;
        if (!PopInt(a)) {
            break;
        }
        if (array < 0 || array >= LOCAL_ARRAY_COUNT) {
            Fault("local array outside 0 to 4");
            break;
        }
        if (uint32_t(a) > uint32_t(LOCAL_ARRAY_SIZE)) {
            m_error.Set(ScriptError::STATUS_FAILED, "Invalid array size: %d Local array: %d", a, array);
            break;
        }
        m_localArraySizes[size_t(array)] = a;
        std::fill_n(m_localArrays[size_t(array)].begin(), a, type == ARRAY_TYPE_INT ? 0 : -1);
        Charge(uint64_t(a) / STRING_BYTES_PER_CHARGE);
        break;
    }
    case 45:
    case 46: {
        if (operand < 0 || operand >= LOCAL_ARRAY_COUNT) {
            Fault("local array outside 0 to 4");
            break;
        }
        int32_t index = 0;
        if (code == 45) {
            if (!PopInt(index)) {
                break;
            }
        } else {
            if (!popTwo()) {
                break;
            }
            index = a;
        }
        if (index < 0 || index >= m_localArraySizes[size_t(operand)]) {
            m_error.Set(ScriptError::STATUS_FAILED, "Invalid array index: %d Local array: %d", index, operand);
            break;
        }
        if (code == 45) {
            PushInt(m_localArrays[size_t(operand)][size_t(index)]);
        } else {
            m_localArrays[size_t(operand)][size_t(index)] = b;
        }
        break;
    }
    case 60: {
        int32_t offset = 0;
        if (PopInt(a) && script.FindSwitch(operand, a, offset)) {
            m_position += offset;
        }
        break;
    }
    case 74: {
        std::optional<int32_t> value;
        if (m_activeClanSettings != nullptr) {
            value = m_activeClanSettings->GetIntSetting(operand);
        }
        PushInt(value.value_or(-1));
        break;
    }
    case 76: {
        int32_t value = -1;
        if (const ScriptRunnerHost::VarValueTable* pTable = m_host.GetVarValues()) {
            const auto it = pTable->find(operand);
            if (it != pTable->end() && !it->second.IsEmpty() && it->second.GetType() == game::BaseVarType::INTEGER) {
                value = it->second.GetInt();
            }
        }
        PushInt(value);
        break;
    }
    default:
        break;
    }
    return true;
}

void ScriptRunnerImpl::Gosub(int32_t scriptId)
{
    if (m_frameDepth >= FRAME_COUNT) {
        Fault("gosub deeper than 50 frames");
        return;
    }
    const ClientScript* pCallee = FindCallee(scriptId);
    if (pCallee == nullptr) {
        m_error.Set(ScriptError::STATUS_FAILED, "non-existant gosub script-num: %d", scriptId);
        return;
    }
    const ClientScript& callee = *pCallee;
    if (m_intStackSize < callee.m_intArgumentCount || m_stringStackSize < callee.m_stringArgumentCount) {
        Fault("gosub arguments missing from the stacks");
        return;
    }
    ScriptFrame& frame = m_frames[size_t(m_frameDepth)];
    // resize keeps the frame's storage: a warm gosub allocates nothing.
    // Plain loops: a few values, not worth a call to memmove or memset.
    frame.m_intLocals.resize(size_t(callee.m_intLocalCount));
    int32_t* const pLocals = frame.m_intLocals.data();
    m_intStackSize -= callee.m_intArgumentCount;
    const int32_t* const pArguments = m_intStack.data() + m_intStackSize;
    for (int32_t i = 0; i < callee.m_intArgumentCount; ++i) {
        pLocals[i] = pArguments[i];
    }
    for (int32_t i = callee.m_intArgumentCount; i < callee.m_intLocalCount; ++i) {
        pLocals[i] = 0;
    }
    if (callee.m_stringLocalCount != 0 || !frame.m_stringLocals.empty()) {
        frame.m_stringLocals.resize(size_t(callee.m_stringLocalCount));
    }
    m_stringStackSize -= callee.m_stringArgumentCount;
    for (int32_t i = 0; i < callee.m_stringLocalCount; ++i) {
        if (i < callee.m_stringArgumentCount) {
            frame.m_stringLocals[size_t(i)] = std::move(m_stringStack[size_t(m_stringStackSize + i)]);
        } else {
            frame.m_stringLocals[size_t(i)].clear();
        }
    }
    frame.m_pScript = m_pScript;
    frame.m_returnPosition = static_cast<int32_t>(m_position);
    frame.SwapLocals(m_intLocals, m_stringLocals);
    ++m_frameDepth;
    m_pScript = pCallee;
    m_position = -1;
}

const ClientScript* ScriptRunnerImpl::FindCallee(int32_t id)
{
    CalleeSlot& slot = m_callees[uint32_t(id) & (CALLEE_SLOTS - 1)];
    // While the cache's generation stands it holds what it held when the
    // slot was filled: the same script a fetch would answer, made the most
    // recently used as a fetch would, without a count update per gosub.
    if (slot.m_id == id && slot.m_pScript != nullptr && m_calleeGeneration == m_scripts.GetGeneration()) {
        m_scripts.Touch(id);
        return slot.m_pScript.get();
    }
    return FetchCallee(id);
}

const ClientScript* ScriptRunnerImpl::FetchCallee(int32_t id)
{
    vmk::shared_ptr<ClientScript> pScript = m_scripts.GetClientScript(id);
    if (m_calleeGeneration != m_scripts.GetGeneration()) {
        for (CalleeSlot& other : m_callees) {
            ReleaseCallee(other.m_pScript);
        }
        m_calleeGeneration = m_scripts.GetGeneration();
    }
    if (pScript == nullptr) {
        return nullptr;
    }
    CalleeSlot& slot = m_callees[uint32_t(id) & (CALLEE_SLOTS - 1)];
    ReleaseCallee(slot.m_pScript);
    slot.m_id = id;
    slot.m_pScript = std::move(pScript);
    return slot.m_pScript.get();
}

bool ScriptRunnerImpl::IsInUse(const ClientScript* pScript) const
{
    if (pScript == m_pScript) {
        return true;
    }
    for (int32_t i = 0; i < m_frameDepth; ++i) {
        if (m_frames[size_t(i)].m_pScript == pScript) {
            return true;
        }
    }
    return false;
}

void ScriptRunnerImpl::ReleaseCallee(vmk::shared_ptr<ClientScript>& pScript)
{
    if (pScript == nullptr) {
        return;
    }
    if (m_running && IsInUse(pScript.get())) {
        // Bounded by the frames: whatever no frame uses any more goes.
        if (m_retiredCallees.size() >= size_t(2 * FRAME_COUNT)) {
            std::erase_if(m_retiredCallees, [this](const vmk::shared_ptr<ClientScript>& pRetired) {
                return !IsInUse(pRetired.get());
            });
        }
        m_retiredCallees.push_back(std::move(pScript));
    }
    pScript = nullptr;
}

void ScriptRunnerImpl::Return()
{
    ScriptFrame& frame = m_frames[size_t(--m_frameDepth)];
    m_pScript = frame.m_pScript;
    m_position = frame.m_returnPosition;
    frame.SwapLocals(m_intLocals, m_stringLocals);
}

void ScriptRunnerImpl::Join(int32_t count)
{
    if (count < 0 || count > m_stringStackSize) {
        Fault("join of more strings than the stack holds");
        return;
    }
    const int32_t first = m_stringStackSize - count;
    uint64_t total = 0;
    for (int32_t i = first; i < m_stringStackSize; ++i) {
        total += m_stringStack[size_t(i)].size();
    }
    Charge(uint64_t(count));
    if (total > MAX_STRING_BYTES) {
        Fault("joined string too long");
        return;
    }
    vmk::string joined;
    joined.reserve(size_t(total));
    for (int32_t i = first; i < m_stringStackSize; ++i) {
        joined += m_stringStack[size_t(i)];
    }
    m_stringStackSize = first;
    PushString(std::move(joined));
}

} // namespace zun
