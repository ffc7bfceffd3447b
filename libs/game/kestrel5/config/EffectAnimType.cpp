#include "libs/game/kestrel5/config/EffectAnimType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/game/kestrel5/config/SubstitutionList.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <array>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<EffectAnimType>;

namespace {

using EffectAnimTypePool = MakeSharedPool<EffectAnimType, EffectAnimType::POOL_CAPACITY>;

constexpr float SCALE_UNIT = 0.0078125f;           // 1 / 128
constexpr float RADIANS_PER_DEGREE = 0.017453292f; // single precision, as the content expects
constexpr int32_t MODE_SET = 3;
constexpr int32_t OPCODE_9_MODE_VALUE = 8224;

// The operand of each opcode but the lists (40, 41); unknown opcodes have
// none.
constexpr std::array<uint8_t, 256> EFFECT_ANIM_OPERANDS = [] {
    std::array<uint8_t, 256> forms{};
    forms[1] = OPERAND_BIG_SMART;
    forms[2] = OPERAND_BIG_SMART;
    forms[4] = OPERAND_U16;
    forms[5] = OPERAND_U16;
    forms[6] = OPERAND_U16;
    forms[7] = OPERAND_S8;
    forms[8] = OPERAND_U8;
    forms[15] = OPERAND_U16;
    forms[16] = OPERAND_I32;
    forms[44] = OPERAND_U16;
    forms[45] = OPERAND_U16;
    return forms;
}();

} // namespace

vmk::shared_ptr<EffectAnimType> EffectAnimType::Create(ConfigTypeList* pList, int32_t id)
{
    return EffectAnimTypePool::Create(pList, id);
}

// The operand of `opcode` (its form from EFFECT_ANIM_OPERANDS) into its field.
[[gnu::always_inline]] inline void EffectAnimType::Store(uint8_t opcode, int32_t value)
{
    switch (opcode) {
    case 1:
        m_modelId = value;
        break;
    case 2:
        m_animationId = value;
        break;
    case 4:
        m_scaleHorizontal = float(value) * SCALE_UNIT;
        break;
    case 5:
        m_scaleVertical = float(value) * SCALE_UNIT;
        break;
    case 6:
        m_rotation = float(value) * RADIANS_PER_DEGREE;
        break;
    case 7:
        m_ambient = int16_t(value + 64);
        break;
    case 9:
        m_mode = MODE_SET;
        m_modeValue = OPCODE_9_MODE_VALUE;
        break;
    case 10:
        m_flag10 = true;
        break;
    case 15:
    case 16:
        m_mode = MODE_SET;
        m_modeValue = value;
        break;
    case 46:
        m_flag46 = false;
        break;
    default: // 8, 44 and 45 skip their operand; the rest have none
        break;
    }
}

// The opcode whose operands start at `pos`, stored if they are whole: the
// position after them, else OPERANDS_CUT_SHORT or OPERANDS_REFUSED.
[[gnu::always_inline]] inline uint64_t EffectAnimType::TakeOpcode(const uint8_t* pData, uint64_t size, uint8_t opcode,
                                                                  uint64_t pos)
{
    if (opcode == 40 || opcode == 41) {
        return TakeSubstitutions(pData, size, pos, opcode == 40 ? m_recolourFind : m_retextureFind,
                                 opcode == 40 ? m_recolourReplace : m_retextureReplace);
    }
    const uint64_t available = size - pos;
    const OperandRead read = FixedOperandIn(pData + pos, available, EFFECT_ANIM_OPERANDS[opcode]);
    if (read.width > available) {
        return OPERANDS_CUT_SHORT;
    }
    Store(opcode, read.value);
    return pos + read.width;
}

// Runs of opcodes from the raw bytes (TakeOpcodeRun), each fixed operand
// by its form from the table (one path for every form).
const DataStatus* EffectAnimType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    const bool whole = TakeOpcodeRun(packet, opcode, [&](uint8_t next, uint64_t pos) {
        return TakeOpcode(pData, size, next, pos);
    });
    return whole ? DataStatus::READY : Refuse(SubstitutionList::TOO_LONG);
}

// A count byte and that many (find, replace) pairs, read straight into
// storage that is not cleared first when they are whole, replacing the
// lists of an earlier opcode.
uint64_t EffectAnimType::TakeSubstitutions(const uint8_t* pData, uint64_t size, uint64_t pos,
                                           vmk::Array<uint16_t>& find, vmk::Array<uint16_t>& replace)
{
    const uint64_t available = size - pos;
    if (available == 0) {
        return OPERANDS_CUT_SHORT;
    }
    const uint8_t* pCount = pData + pos;
    const uint32_t count = *pCount;
    const uint64_t listBytes = uint64_t(count) * SubstitutionList::ENTRY_BYTES;
    if (listBytes > available - 1) {
        return OPERANDS_REFUSED;
    }
    constexpr uint32_t FLAGS = vmk::Array<uint16_t>::ALLOW_REALLOCATION | vmk::Array<uint16_t>::UNINITIALISED;
    find.Resize(count, FLAGS);
    replace.Resize(count, FLAGS);
    uint16_t* pFind = find.data();
    uint16_t* pReplace = replace.data();
    const uint8_t* pEntry = pCount + 1;
    for (uint32_t i = 0; i < count; ++i, pEntry += SubstitutionList::ENTRY_BYTES) {
        pFind[i] = U16At(pEntry);
        pReplace[i] = U16At(pEntry + 2);
    }
    return pos + 1 + listBytes;
}

} // namespace zun::game
