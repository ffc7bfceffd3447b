// The value scripts of older-format components: small programs over the
// client's stats, variables and inventories whose results the component's
// text shows and its conditions compare. They come from content, so a
// script that reads past its end or names something outside its arrays
// ends with 0 (warned) instead of stopping the client, and the arithmetic
// wraps in unsigned 32 bits (a division of INT_MIN by -1 gives INT_MIN).

#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"

#include <algorithm>
#include <limits>

namespace zun {

namespace {

constinit WarningChannel g_valueScriptWarnings{"value script"};
constexpr int32_t NO_SUCH_SCRIPT = -2;
constexpr int32_t VALUE_SCRIPT_HELD = 999999999;
constexpr int32_t MAX_LEVEL = 99;
constexpr int32_t SUMMED_STATS = 23;
constexpr int32_t FINE_TILE_SHIFT = 7;

enum class ValueOperator { ADD, SUBTRACT, DIVIDE, MULTIPLY };

int32_t ValueWrapAdd(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t Combine(ValueOperator op, int32_t result, int32_t value)
{
    switch (op) {
    case ValueOperator::SUBTRACT: return int32_t(uint32_t(result) - uint32_t(value));
    case ValueOperator::MULTIPLY: return int32_t(uint32_t(result) * uint32_t(value));
    case ValueOperator::DIVIDE:
        if (value == 0) {
            return result;
        }
        if (value == -1) {
            return int32_t(0u - uint32_t(result));
        }
        return result / value;
    case ValueOperator::ADD: break;
    }
    return ValueWrapAdd(result, value);
}

// Reads one word of a script; false past its end.
struct ValueScriptReader {
    const vmk::vector<int32_t>& m_words;
    size_t m_position = 0;

    bool Next(int32_t& word)
    {
        if (m_position >= m_words.size()) {
            return false;
        }
        word = m_words[m_position++];
        return true;
    }
};

// Whether an object's slots count: a members' object only on a members'
// world.
bool ObjectCounts(int32_t objectId, bool membersWorld)
{
    if (objectId == -1) {
        return false;
    }
    if (membersWorld) {
        return true;
    }
    if (objectId < 0 || objectId >= tidemark::ObjType::GetCount()) {
        return true;
    }
    const vmk::shared_ptr<tidemark::ObjType> pObject = tidemark::ObjType::Get(objectId);
    return pObject == nullptr || !pObject->members;
}

} // namespace

int32_t Client::RunComponentValueScript(const IfType& component, int32_t index)
{
    if (index < 0 || size_t(index) >= component.m_conditionScripts.size()) {
        return NO_SUCH_SCRIPT;
    }
    ValueScriptReader reader{component.m_conditionScripts[size_t(index)]};
    const ClientVariables& vars = m_variables;
    const tidemark::VarpValueArray& varps = vars.GetVarpValues();
    int32_t result = 0;
    ValueOperator op = ValueOperator::ADD;
    const char* broken = nullptr;
    // Operands in order; false (with why) when the script ends early or
    // names something outside its arrays.
    auto operand = [&](int32_t& word) {
        if (!reader.Next(word)) {
            broken = "reads past its end";
            return false;
        }
        return true;
    };
    auto stat = [&](int32_t& s) {
        if (!operand(s)) {
            return false;
        }
        if (s < 0 || s >= STAT_COUNT) {
            broken = "names a stat outside the stats";
            return false;
        }
        return true;
    };
    auto variable = [&](int32_t& v) {
        if (!operand(v)) {
            return false;
        }
        if (v < 0 || size_t(v) >= varps.size()) {
            broken = "names a variable outside the variables";
            return false;
        }
        return true;
    };
    auto inventory = [&](vmk::shared_ptr<IfType>& pInventory, int32_t& objectId) {
        int32_t group = 0;
        int32_t child = 0;
        if (!operand(group) || !operand(child) || !operand(objectId)) {
            return false;
        }
        const int32_t id = int32_t((uint32_t(group) << 16) + uint32_t(child));
        if (id >= 0 && (id >> 16) < tidemark::IfType::GetGroupCount()) {
            pInventory = tidemark::IfType::Get(id);
        }
        if (pInventory == nullptr) {
            broken = "names a missing inventory component";
            return false;
        }
        return true;
    };
    const Player* pLocal = GetLocalPlayer().get();
    for (;;) {
        int32_t opcode = 0;
        if (!reader.Next(opcode)) {
            broken = "reads past its end";
            break;
        }
        if (opcode == 0) {
            return result;
        }
        int32_t value = 0;
        int32_t a = 0;
        switch (opcode) {
        case 1:
            if (!stat(a)) break;
            value = vars.GetStatLevel(a);
            break;
        case 2:
            if (!stat(a)) break;
            value = vars.GetStatBaseLevel(a);
            break;
        case 3:
            if (!stat(a)) break;
            value = vars.GetStatExperience(a);
            break;
        case 4:
        case 10: {
            vmk::shared_ptr<IfType> pInventory;
            if (!inventory(pInventory, a)) break;
            if (!ObjectCounts(a, m_config.IsMembers())) break;
            const size_t slots = std::min(pInventory->m_inventoryIds.size(), pInventory->m_inventoryCounts.size());
            for (size_t s = 0; s < slots; ++s) {
                if (pInventory->m_inventoryIds[s] != ValueWrapAdd(a, 1)) {
                    continue;
                }
                if (opcode == 10) {
                    value = VALUE_SCRIPT_HELD;
                    break;
                }
                value = ValueWrapAdd(value, pInventory->m_inventoryCounts[s]);
            }
            break;
        }
        case 5:
            if (!variable(a)) break;
            value = varps[size_t(a)];
            break;
        case 6: {
            if (!stat(a)) break;
            // A base level outside 1 to 99 (no update yet, bad data) reads
            // the nearest entry.
            const int32_t level = std::clamp(vars.GetStatBaseLevel(a), 1, MAX_LEVEL);
            value = GetExperienceTable()[size_t(level - 1)];
            break;
        }
        case 7:
            if (!variable(a)) break;
            value = int32_t(int64_t(varps[size_t(a)]) * 100 / 46875);
            break;
        case 8:
            if (pLocal == nullptr) {
                broken = "needs the local player";
                break;
            }
            value = pLocal->m_combatLevel;
            break;
        case 9:
            for (int32_t s = 0; s < SUMMED_STATS; ++s) {
                value = ValueWrapAdd(value, vars.GetStatBaseLevel(s));
            }
            break;
        case 11: value = vars.GetMiscByte(); break;
        case 12: value = vars.GetMiscShort(); break;
        case 13: {
            int32_t bit = 0;
            if (!variable(a) || !operand(bit)) break;
            value = int32_t((uint32_t(varps[size_t(a)]) >> (uint32_t(bit) & 31u)) & 1u);
            break;
        }
        case 14:
            if (!operand(a)) break;
            value = tidemark::GetVarbitValue(a);
            break;
        case 15: op = ValueOperator::SUBTRACT; continue;
        case 16: op = ValueOperator::DIVIDE; continue;
        case 17: op = ValueOperator::MULTIPLY; continue;
        case 18:
        case 19:
            if (pLocal == nullptr) {
                broken = "needs the local player";
                break;
            }
            value = opcode == 18 ? ValueWrapAdd(GetMapBaseX(), pLocal->m_fineX >> FINE_TILE_SHIFT)
                                 : ValueWrapAdd(GetMapBaseZ(), pLocal->m_fineZ >> FINE_TILE_SHIFT);
            break;
        case 20:
            if (!operand(a)) break;
            value = a;
            break;
        default: break;
        }
        if (broken != nullptr) {
            break;
        }
        result = Combine(op, result, value);
        op = ValueOperator::ADD;
    }
    g_valueScriptWarnings.Warn("value script %d of component %08X %s: 0", index, unsigned(component.m_id), broken);
    return 0;
}

} // namespace zun
