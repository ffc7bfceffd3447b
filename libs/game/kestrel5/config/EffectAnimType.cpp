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

// Every opcode but the two lists has a fixed operand, and a record is a run
// of them: the run is read in one loop over the raw bytes, with the operand
// read by its form from the table (one path for every form) and stored by
// the switch, where the decode loop would take every opcode with its own
// checked reads and store and reload the position through the packet. The
// run goes on only while the next opcode and a whole four-byte read are in
// the packet, so it never fails; the lists, the terminating 0 and a record's
// last bytes are left to the decode loop, which names the opcode that fails.
const DataStatus* EffectAnimType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 40 || opcode == 41) {
        return DecodeSubstitutions(packet, opcode);
    }
    if (packet.GetRemaining() < FIXED_RUN_MARGIN) {
        const OperandRead read = ReadFixedOperand(packet, EFFECT_ANIM_OPERANDS[opcode]);
        if (!packet.HasFailed()) {
            Store(opcode, read.value);
        }
        return DataStatus::READY;
    }
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    uint64_t pos = packet.GetPos();
    for (;;) {
        const OperandRead read = FixedOperandAt(pData + pos, EFFECT_ANIM_OPERANDS[opcode]);
        Store(opcode, read.value);
        pos += read.width;
        if (size - pos < FIXED_RUN_MARGIN) {
            break;
        }
        opcode = pData[pos];
        if (opcode == 0 || opcode == 40 || opcode == 41) {
            break;
        }
        ++pos;
    }
    packet.SetPos(pos);
    return DataStatus::READY;
}

const DataStatus* EffectAnimType::DecodeSubstitutions(CheckedPacket& packet, uint8_t opcode)
{
    SubstitutionList list;
    const char* pRefusal = list.Read(packet);
    if (pRefusal != nullptr) {
        return Refuse(pRefusal);
    }
    if (!packet.HasFailed()) {
        list.MoveTo(opcode == 40 ? m_recolourFind : m_retextureFind,
                    opcode == 40 ? m_recolourReplace : m_retextureReplace);
    }
    return DataStatus::READY;
}

} // namespace zun::game
