#pragma once
// One decoded client script: its name, the instruction stream as three
// arrays indexed by instruction, the local and argument counts, and the
// switch tables. Shared between the script cache and the interpreter: a
// script evicted from the cache while it runs (or waits in a call frame)
// lives until its run lets it go.
//
// The compiled file (docs/client-script-format.md) is outside data: the
// decoder bounds every read by the bytes present and rejects a file whose
// trailer, counts or tables do not add up (an empty pointer and a reason).

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class ClientScript {
public:
    // The code whose operand is a string; these codes and every code from
    // 100 up carry one operand byte; the other codes below 100 an int32.
    static constexpr int32_t CODE_PUSH_STRING = 3;
    static constexpr int32_t CODE_RETURN = 21;
    static constexpr int32_t CODE_POP_INT = 38;
    static constexpr int32_t CODE_POP_STRING = 39;
    static constexpr int32_t FIRST_RANGE_CODE = 100;
    // Codes from FIRST_RANGE_CODE up to this one (excluded) run in the
    // interpreter's range handlers; higher ones have none.
    static constexpr int32_t END_RANGE_CODE = 7500;
    // Codes 2000-2499 and 2900-2999 are 1000-1499 and 1900-1999 taking the
    // component from the stack: they fold onto their code less FOLD_OFFSET.
    static constexpr int32_t FOLD_OFFSET = 1000;
    static constexpr bool IsFoldedCode(int32_t code)
    {
        return (code >= 2000 && code < 2500) || (code >= 2900 && code < 3000);
    }

    int32_t GetInstructionCount() const { return static_cast<int32_t>(m_codes.size()); }
    // The jump offset of case `value` of table `table`; false when the
    // table has no such case.
    bool FindSwitch(int32_t table, int32_t value, int32_t& offset) const;
    static uint64_t SwitchKey(int32_t table, int32_t value)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(table)) << 32) | static_cast<uint32_t>(value);
    }

    vmk::string m_name;
    // The script id, or the trigger key shifted left by 16 for a trigger
    // script (m_isTrigger tells which: the two kinds never share a key).
    int64_t m_id = 0;
    bool m_isTrigger = false;
    // The trigger kind a trigger script was fetched for; 0 by id.
    int32_t m_triggerKind = 0;
    vmk::vector<int32_t> m_codes;
    vmk::vector<int32_t> m_intOperands;
    vmk::vector<vmk::string> m_stringOperands;
    int32_t m_intLocalCount = 0;
    int32_t m_stringLocalCount = 0;
    int32_t m_intArgumentCount = 0;
    int32_t m_stringArgumentCount = 0;
    // (table index << 32 | case value) to jump offset, for all tables.
    vmk::unordered_map<uint64_t, int32_t> m_switches;

    // The interpreter's dense form of m_codes: one small number per
    // instruction naming the inline handler (FAST_GENERAL for every code
    // without one), plus FAST_END after the last. Made on first use.
    enum FastOp : uint8_t {
        FAST_GENERAL,
        FAST_PUSH_INT,
        FAST_JUMP,
        FAST_BRANCH_NOT,
        FAST_BRANCH_EQUALS,
        FAST_BRANCH_LESS,
        FAST_BRANCH_GREATER,
        FAST_BRANCH_LESS_EQUAL,
        FAST_BRANCH_GREATER_EQUAL,
        FAST_PUSH_LOCAL,
        FAST_POP_LOCAL,
        FAST_POP_DISCARD,
        FAST_ADD,
        FAST_SUB,
        FAST_MUL,
        FAST_MOD,
        FAST_AND,
        FAST_OR,
        FAST_GOSUB,
        FAST_RETURN,
        // pop_string_discard.
        FAST_POP_STRING_DISCARD,
        // A code of a range: straight to its range handler.
        FAST_RANGE,
        // A folded code: straight to the handler of the code it folds onto.
        FAST_RANGE_FOLDED,
        // Groups run as one step when all their guards pass (else their
        // first instruction runs alone); the instructions after the first
        // keep their own ops, so a jump into a group runs it unfused.
        // push_int_local L, push_int k, add, pop_int_local L.
        FAST_LOCAL_ADD,
        // push_int_local L, push_int k, then a compare-and-branch.
        FAST_TEST_NOT,
        FAST_TEST_EQUALS,
        FAST_TEST_LESS,
        FAST_TEST_GREATER,
        FAST_TEST_LESS_EQUAL,
        FAST_TEST_GREATER_EQUAL,
        // Two push_int_local.
        FAST_PUSH_LOCAL2,
        // A range code, or a folded one, whose result is dropped by
        // pop_int_discard.
        FAST_RANGE_DISCARD,
        FAST_RANGE_FOLDED_DISCARD,
        // Two push_int_local, then a range code that does not fold (its
        // result kept, or dropped by a pop_int_discard): the runner answers
        // it from the locals when the code has a read of its own.
        FAST_LOCAL2_RANGE,
        FAST_LOCAL2_RANGE_DISCARD,
        // Two of those with their results dropped, over the same two locals
        // (the reads of one slot).
        FAST_LOCAL2_READ_PAIR,
        // A loop's step and test: push_int_local L, push_int k, add,
        // pop_int_local L, then push_int_local L, push_int m and a
        // compare-and-branch (the increment group, then a test group).
        FAST_STEP_TEST_NOT,
        FAST_STEP_TEST_EQUALS,
        FAST_STEP_TEST_LESS,
        FAST_STEP_TEST_GREATER,
        FAST_STEP_TEST_LESS_EQUAL,
        FAST_STEP_TEST_GREATER_EQUAL,
        FAST_END,
        FAST_OP_COUNT
    };
    const uint8_t* GetFastOps() const
    {
        // Checked on every gosub and return: the made form is the common case.
        return m_fastOps.size() == m_codes.size() + 1 ? m_fastOps.data() : MakeFastOps();
    }

private:
    const uint8_t* MakeFastOps() const;
    // Marks the instruction groups that run as one step.
    void FuseGroups() const;

    mutable vmk::vector<uint8_t> m_fastOps;
};

// Decodes one compiled script from the whole packet (its position is set
// here). Null, with `*pWhy` set when given, for a file outside the format.
vmk::shared_ptr<ClientScript> DecodeClientScript(CheckedPacket& packet, const char** pWhy = nullptr);

} // namespace zun
