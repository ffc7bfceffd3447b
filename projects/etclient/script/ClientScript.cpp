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
    return pScript;
}

} // namespace zun
