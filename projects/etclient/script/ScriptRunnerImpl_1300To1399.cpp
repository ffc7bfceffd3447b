// Operations 1300-1399 (and 2300-2399): a component's ops and their texts,
// how it is dragged, and its op keys (keys that fire an op directly, with a
// repeat rate). None of them changes what the component shows, so none
// invalidates it.

#include "projects/etclient/script/ScriptComponentFrame.h"

#include <limits>
#include <utility>

namespace zun {

namespace {

using namespace scriptcomponents;

constexpr int32_t TEXT_OPS = 10;
// The op keys know one op more than the texts: the target op.
constexpr int32_t TARGET_OP = tidemark::IfOpKeyTable::SLOTS;
constexpr int32_t KEY_PAIRS = 5;

bool IsMenuSetter(int32_t code)
{
    return (code >= 1300 && code <= 1309) || (code >= 1350 && code <= 1355);
}

bool IsTextOp(int32_t op)
{
    return op >= 1 && op <= TEXT_OPS;
}

int32_t StopWithStatus(ScriptRunnerImpl& runner, const char* why)
{
    runner.m_error.Set(ScriptError::STATUS_FAILED, "%s", why);
    return STOP;
}

void StoreOpKeys(IfType& c, int32_t op, const vmk::vector<int32_t>& keys, const vmk::vector<int32_t>& modifiers)
{
    if (c.m_pOpKeys == nullptr) {
        if (keys.empty()) {
            return;
        }
        c.m_pOpKeys = vmk::make_unique<tidemark::IfOpKeyTable>();
    }
    tidemark::IfOpKeyTable::Slot& slot = c.m_pOpKeys->m_slots[size_t(op - 1)];
    slot.m_keys = keys;
    slot.m_modifiers = modifiers;
    bool any = false;
    for (const tidemark::IfOpKeyTable::Slot& each : c.m_pOpKeys->m_slots) {
        any = any || !each.m_keys.empty();
    }
    c.m_hasOpKeys = any;
}

int32_t SetOpKeys(ScriptRunnerImpl& runner, IfType& c, int32_t code, bool componentFromStack)
{
    // One byte each: the low 8 bits of the script's values.
    vmk::vector<int32_t> keys{0};
    vmk::vector<int32_t> modifiers{0};
    if (code == 1350 && !componentFromStack) {
        int32_t pairs[KEY_PAIRS * 2];
        if (!runner.PopInts(pairs, KEY_PAIRS * 2)) {
            return CONTINUE;
        }
        if (pairs[0] >= 0) {
            keys.clear();
            modifiers.clear();
            for (int32_t i = 0; i < KEY_PAIRS && pairs[i * 2] >= 0; ++i) {
                keys.push_back(pairs[i * 2] & 0xFF);
                modifiers.push_back(pairs[i * 2 + 1] & 0xFF);
            }
        }
    } else {
        int32_t pair[2];
        if (!runner.PopInts(pair, 2)) {
            return CONTINUE;
        }
        keys[0] = pair[0] & 0xFF;
        modifiers[0] = pair[1] & 0xFF;
    }
    int32_t op = TARGET_OP;
    if (code == 1350) {
        if (!runner.PopInt(op)) {
            return CONTINUE;
        }
        if (!IsTextOp(op)) {
            return StopWithStatus(runner, "setopkey: Op ID out of range");
        }
    }
    StoreOpKeys(c, op, keys, modifiers);
    return CONTINUE;
}

// 1352-1355: an op number outside the range, or a component without op
// keys, stops the script with status 1.
int32_t SetOpKeyRate(ScriptRunnerImpl& runner, IfType& c, int32_t code)
{
    int32_t op = TARGET_OP;
    int32_t interval = 0;
    int32_t delay = 0;
    bool hold = false;
    switch (code) {
    case 1352: {
        int32_t v[3];
        if (!runner.PopInts(v, 3)) {
            return CONTINUE;
        }
        op = v[0];
        interval = v[1];
        delay = v[2];
        break;
    }
    case 1353: {
        int32_t v[2];
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        delay = v[0];
        interval = v[1];
        break;
    }
    case 1354:
        if (!runner.PopInt(op)) {
            return CONTINUE;
        }
        hold = true;
        break;
    default: hold = true; break;
    }
    if ((code == 1352 || code == 1354) && !IsTextOp(op)) {
        return StopWithStatus(runner, "setopkeyrate: Op ID out of range");
    }
    if (c.m_pOpKeys == nullptr) {
        return StopWithStatus(runner, "setopkeyrate: no op keys");
    }
    if (hold) {
        c.m_opKeyNextTimes[size_t(op - 1)] = std::numeric_limits<int32_t>::max();
    } else {
        tidemark::IfOpKeyTable::Slot& slot = c.m_pOpKeys->m_slots[size_t(op - 1)];
        slot.m_repeatInterval = interval;
        slot.m_firstRepeatDelay = delay;
    }
    return CONTINUE;
}

} // namespace

int32_t RunComponentMenuRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack);

namespace {

int32_t ApplyMenuSetter(ScriptRunnerImpl& runner, IfType& c, int32_t code, bool componentFromStack)
{
    if (code >= 1350 && code <= 1351) {
        return SetOpKeys(runner, c, code, componentFromStack);
    }
    if (code >= 1352) {
        return SetOpKeyRate(runner, c, code);
    }
    switch (code) {
    case 1300: {
        vmk::string text;
        int32_t op = 0;
        if (!runner.PopString(text) || !runner.PopInt(op)) {
            return CONTINUE;
        }
        if (IsTextOp(op)) {
            IfType::SetOp(c, op - 1, text);
        }
        return CONTINUE;
    }
    case 1305:
    case 1306: {
        vmk::string text;
        if (!runner.PopString(text)) {
            return CONTINUE;
        }
        (code == 1305 ? c.m_name : c.m_targetVerb) = std::move(text);
        return CONTINUE;
    }
    case 1307: c.m_options.clear(); return CONTINUE;
    case 1301: {
        int32_t v[2];
        if (!runner.PopInts(v, 2)) {
            return CONTINUE;
        }
        c.m_dragParent = FindChild(v[0], v[1]);
        return CONTINUE;
    }
    default: break;
    }
    int32_t value = 0;
    if (!runner.PopInt(value)) {
        return CONTINUE;
    }
    switch (code) {
    case 1302: c.m_dragInPlace = FlagOf(value); break;
    case 1303: c.m_dragDeadZone = value; break;
    case 1304: c.m_dragDeadTime = value; break;
    case 1308: c.m_minimenuFlag = FlagOf(value); break;
    default: c.m_anyGroupWheel = FlagOf(value); break;
    }
    return CONTINUE;
}

} // namespace

int32_t RunComponentMenuRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script,
                              bool useSecondActive, bool componentFromStack)
{
    (void)script;
    if (!IsMenuSetter(code)) {
        return UNKNOWN;
    }
    return OnTarget(runner, useSecondActive, componentFromStack, [&](IfType& c, const ComponentPtr&) {
        return ApplyMenuSetter(runner, c, code, componentFromStack);
    });
}

} // namespace zun
