#include "projects/etclient/script/ClientScript.h"

#include "libs/vmk/managed_ptr/make_unique.h"

namespace zun {

namespace {

// Instruction count, four u16 counts and the length word.
constexpr uint64_t TRAILER_FIXED_BYTES = 14;
// The smallest instruction: a code and a one-byte operand.
constexpr uint64_t MIN_INSTRUCTION_BYTES = 3;
constexpr uint64_t SWITCH_CASE_BYTES = 8;

vmk::shared_ptr<ClientScript> Reject(const char** pWhy, const char* why)
{
    if (pWhy != nullptr) {
        *pWhy = why;
    }
    return nullptr;
}

} // namespace

bool ClientScript::FindSwitch(int32_t table, int32_t value, int32_t& offset) const
{
    const auto it = m_switches.find(SwitchKey(table, value));
    if (it == m_switches.end()) {
        return false;
    }
    offset = it->second;
    return true;
}

void ClientScript::FuseGroups() const
{
    constexpr int32_t PUSH_INT = 0;
    constexpr int32_t PUSH_LOCAL = 33;
    constexpr int32_t POP_LOCAL = 34;
    constexpr int32_t ADD = 4000;
    const size_t count = m_codes.size();
    const auto codeAt = [&](size_t i) { return i < count ? m_codes[i] : -1; };
    for (size_t i = 0; i < count; ++i) {
        const int32_t code = m_codes[i];
        if (code == PUSH_LOCAL) {
            if (codeAt(i + 1) == PUSH_INT && codeAt(i + 2) == ADD && codeAt(i + 3) == POP_LOCAL &&
                m_intOperands[i + 3] == m_intOperands[i]) {
                m_fastOps[i] = FAST_LOCAL_ADD;
                // Followed by the test of the same local: the loop's step.
                // The branch's op is still its own here.
                if (codeAt(i + 4) == PUSH_LOCAL && m_intOperands[i + 4] == m_intOperands[i] &&
                    codeAt(i + 5) == PUSH_INT) {
                    switch (i + 6 < count ? m_fastOps[i + 6] : uint8_t(FAST_END)) {
                    case FAST_BRANCH_NOT: m_fastOps[i] = FAST_STEP_TEST_NOT; break;
                    case FAST_BRANCH_EQUALS: m_fastOps[i] = FAST_STEP_TEST_EQUALS; break;
                    case FAST_BRANCH_LESS: m_fastOps[i] = FAST_STEP_TEST_LESS; break;
                    case FAST_BRANCH_GREATER: m_fastOps[i] = FAST_STEP_TEST_GREATER; break;
                    case FAST_BRANCH_LESS_EQUAL: m_fastOps[i] = FAST_STEP_TEST_LESS_EQUAL; break;
                    case FAST_BRANCH_GREATER_EQUAL: m_fastOps[i] = FAST_STEP_TEST_GREATER_EQUAL; break;
                    default: break;
                    }
                }
                continue;
            }
            if (codeAt(i + 1) == PUSH_INT) {
                switch (i + 2 < count ? m_fastOps[i + 2] : uint8_t(FAST_END)) {
                case FAST_BRANCH_NOT: m_fastOps[i] = FAST_TEST_NOT; continue;
                case FAST_BRANCH_EQUALS: m_fastOps[i] = FAST_TEST_EQUALS; continue;
                case FAST_BRANCH_LESS: m_fastOps[i] = FAST_TEST_LESS; continue;
                case FAST_BRANCH_GREATER: m_fastOps[i] = FAST_TEST_GREATER; continue;
                case FAST_BRANCH_LESS_EQUAL: m_fastOps[i] = FAST_TEST_LESS_EQUAL; continue;
                case FAST_BRANCH_GREATER_EQUAL: m_fastOps[i] = FAST_TEST_GREATER_EQUAL; continue;
                default: break;
                }
            }
            if (codeAt(i + 1) == PUSH_LOCAL) {
                // The code's own op is still FAST_RANGE here: its discard is
                // marked when the loop reaches it.
                m_fastOps[i] = i + 2 < count && m_fastOps[i + 2] == FAST_RANGE
                                   ? (codeAt(i + 3) == CODE_POP_INT ? FAST_LOCAL2_RANGE_DISCARD : FAST_LOCAL2_RANGE)
                                   : FAST_PUSH_LOCAL2;
                if (m_fastOps[i] == FAST_LOCAL2_RANGE_DISCARD && codeAt(i + 4) == PUSH_LOCAL &&
                    codeAt(i + 5) == PUSH_LOCAL && m_intOperands[i + 4] == m_intOperands[i] &&
                    m_intOperands[i + 5] == m_intOperands[i + 1] && i + 6 < count && m_fastOps[i + 6] == FAST_RANGE &&
                    codeAt(i + 7) == CODE_POP_INT) {
                    m_fastOps[i] = FAST_LOCAL2_READ_PAIR;
                }
            }
        } else if (codeAt(i + 1) == CODE_POP_INT) {
            if (m_fastOps[i] == FAST_RANGE) {
                m_fastOps[i] = FAST_RANGE_DISCARD;
            } else if (m_fastOps[i] == FAST_RANGE_FOLDED) {
                m_fastOps[i] = FAST_RANGE_FOLDED_DISCARD;
            }
        }
    }
}

const uint8_t* ClientScript::MakeFastOps() const
{
    m_fastOps.resize(m_codes.size() + 1);
    for (size_t i = 0; i < m_codes.size(); ++i) {
        FastOp op = FAST_GENERAL;
        switch (m_codes[i]) {
        case 0: op = FAST_PUSH_INT; break;
        case 6: op = FAST_JUMP; break;
        case 7: op = FAST_BRANCH_NOT; break;
        case 8: op = FAST_BRANCH_EQUALS; break;
        case 9: op = FAST_BRANCH_LESS; break;
        case 10: op = FAST_BRANCH_GREATER; break;
        case 31: op = FAST_BRANCH_LESS_EQUAL; break;
        case 32: op = FAST_BRANCH_GREATER_EQUAL; break;
        case 33: op = FAST_PUSH_LOCAL; break;
        case 34: op = FAST_POP_LOCAL; break;
        case CODE_POP_INT: op = FAST_POP_DISCARD; break;
        case 4000: op = FAST_ADD; break;
        case 4001: op = FAST_SUB; break;
        case 4002: op = FAST_MUL; break;
        case 4011: op = FAST_MOD; break;
        case 4014: op = FAST_AND; break;
        case 4015: op = FAST_OR; break;
        case 40: op = FAST_GOSUB; break;
        case CODE_RETURN: op = FAST_RETURN; break;
        case 39: op = FAST_POP_STRING_DISCARD; break;
        default: {
            // Codes of no range (below 100, or past the last range) take
            // the general path, which answers them.
            const int32_t code = m_codes[i];
            if (code >= FIRST_RANGE_CODE && code < END_RANGE_CODE) {
                op = IsFoldedCode(code) ? FAST_RANGE_FOLDED : FAST_RANGE;
            }
            break;
        }
        }
        m_fastOps[i] = op;
    }
    FuseGroups();
    m_fastOps.back() = FAST_END;
    return m_fastOps.data();
}

vmk::shared_ptr<ClientScript> DecodeClientScript(CheckedPacket& packet, const char** pWhy)
{
    const uint64_t size = packet.GetSize();
    if (size < TRAILER_FIXED_BYTES + 1) {
        return Reject(pWhy, "shorter than its trailer");
    }
    packet.SetPos(size - 2);
    const uint64_t switchLength = packet.GetUInt16();
    if (switchLength == 0 || switchLength + TRAILER_FIXED_BYTES - 2 > size - 2) {
        return Reject(pWhy, "switch block length outside the file");
    }
    const uint64_t trailerStart = size - switchLength - TRAILER_FIXED_BYTES;
    packet.SetPos(trailerStart);
    const int32_t declaredCount = packet.GetInt32();
    auto pScript = vmk::make_shared<ClientScript>();
    ClientScript& script = *pScript;
    script.m_intLocalCount = packet.GetUInt16();
    script.m_stringLocalCount = packet.GetUInt16();
    script.m_intArgumentCount = packet.GetUInt16();
    script.m_stringArgumentCount = packet.GetUInt16();
    if (script.m_intArgumentCount > script.m_intLocalCount ||
        script.m_stringArgumentCount > script.m_stringLocalCount) {
        return Reject(pWhy, "more arguments than locals");
    }

    // The switch block: a table count, then per table its cases.
    const uint64_t switchEnd = size - 2;
    const uint32_t tableCount = packet.GetUInt8();
    for (uint32_t table = 0; table < tableCount; ++table) {
        if (packet.GetPos() + 2 > switchEnd) {
            return Reject(pWhy, "switch table past the switch block");
        }
        const uint32_t caseCount = packet.GetUInt16();
        if (packet.GetPos() + uint64_t(caseCount) * SWITCH_CASE_BYTES > switchEnd) {
            return Reject(pWhy, "switch table past the switch block");
        }
        for (uint32_t i = 0; i < caseCount; ++i) {
            const int32_t value = packet.GetInt32();
            const int32_t offset = packet.GetInt32();
            script.m_switches[ClientScript::SwitchKey(static_cast<int32_t>(table), value)] = offset;
        }
    }
    if (packet.HasFailed()) {
        return Reject(pWhy, "switch block cut short");
    }

    packet.SetPos(0);
    packet.GetString(script.m_name);
    if (packet.HasFailed() || packet.GetPos() > trailerStart) {
        return Reject(pWhy, "name not ended before the trailer");
    }
    // Sized by the bytes present, not the count declared.
    const uint64_t streamBytes = trailerStart - packet.GetPos();
    if (declaredCount < 0 || uint64_t(declaredCount) > streamBytes / MIN_INSTRUCTION_BYTES) {
        return Reject(pWhy, "instruction count does not fit the stream");
    }
    const auto count = static_cast<size_t>(declaredCount);
    script.m_codes.reserve(count);
    script.m_intOperands.reserve(count);
    script.m_stringOperands.reserve(count);
    while (packet.GetPos() < trailerStart) {
        if (script.m_codes.size() == count) {
            return Reject(pWhy, "more instructions than declared");
        }
        const int32_t code = packet.GetUInt16();
        int32_t operand = 0;
        vmk::string text;
        if (code == ClientScript::CODE_PUSH_STRING) {
            packet.GetString(text);
        } else if (code >= ClientScript::FIRST_RANGE_CODE || code == ClientScript::CODE_RETURN ||
                   code == ClientScript::CODE_POP_INT || code == ClientScript::CODE_POP_STRING) {
            operand = packet.GetUInt8();
        } else {
            operand = packet.GetInt32();
        }
        if (packet.HasFailed() || packet.GetPos() > trailerStart) {
            return Reject(pWhy, "instruction runs over the trailer");
        }
        script.m_codes.push_back(code);
        script.m_intOperands.push_back(operand);
        script.m_stringOperands.push_back(std::move(text));
    }
    if (script.m_codes.size() != count) {
        return Reject(pWhy, "fewer instructions than declared");
    }
    pScript->GetFastOps();
    return pScript;
}

} // namespace zun
