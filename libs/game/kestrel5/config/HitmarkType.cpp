#include "libs/game/kestrel5/config/HitmarkType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <array>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<HitmarkType>;

namespace {

using HitmarkTypePool = MakeSharedPool<HitmarkType, HitmarkType::POOL_CAPACITY>;

constexpr uint64_t ID16_BYTES = 2;

int32_t FromId16(uint16_t value)
{
    return value == 0xFFFF ? -1 : int32_t(value);
}

// The operand of each opcode but the text (8) and the transform lists (17,
// 18); unknown opcodes have none.
constexpr std::array<uint8_t, 256> HITMARK_OPERANDS = [] {
    std::array<uint8_t, 256> forms{};
    for (uint8_t opcode : {1, 3, 4, 5, 6}) {
        forms[opcode] = OPERAND_BIG_SMART;
    }
    forms[2] = OPERAND_U24;
    for (uint8_t opcode : {7, 10, 13, 19, 20}) {
        forms[opcode] = OPERAND_S16;
    }
    forms[9] = OPERAND_U16;
    forms[12] = OPERAND_U8;
    forms[14] = OPERAND_U16;
    forms[16] = OPERAND_I32;
    return forms;
}();

} // namespace

vmk::shared_ptr<HitmarkType> HitmarkType::Create(ConfigTypeList* pList, int32_t id)
{
    return HitmarkTypePool::Create(pList, id);
}

// The operand of `opcode` (its form from HITMARK_OPERANDS) into its field.
[[gnu::always_inline]] inline void HitmarkType::Store(uint8_t opcode, int32_t value)
{
    switch (opcode) {
    case 1:
        m_fontId = value;
        break;
    case 2:
        m_textColour = value;
        m_hasTextColour = true;
        break;
    case 3:
        m_iconSpriteId = value;
        break;
    case 4:
        m_leftSpriteId = value;
        break;
    case 5:
        m_middleSpriteId = value;
        break;
    case 6:
        m_rightSpriteId = value;
        break;
    case 7:
        m_scrollX = value;
        break;
    case 9:
        m_duration = value;
        break;
    case 10:
        m_scrollY = value;
        break;
    case 11:
        m_fadeStart = 0;
        break;
    case 12:
        m_value12 = value;
        break;
    case 13:
        m_textOffsetY = value;
        break;
    case 14:
        m_fadeStart = value;
        break;
    case 16: // two signed 16-bit values, read as one 32-bit word
        m_pair16First = value >> 16;
        m_pair16Second = int16_t(value);
        break;
    case 19:
        m_value19 = value;
        break;
    case 20:
        m_value20 = value;
        break;
    default:
        break;
    }
}

// Every opcode but the text and the transform lists has a fixed operand,
// and a record is mostly a run of them: the run is read in one loop over
// the raw bytes, with the operand read by its form from the table (one path
// for every form) and stored by the switch, where the decode loop would take
// every opcode with its own checked reads and store and reload the position
// through the packet. The run goes on only while the next opcode and a
// whole four-byte read are in the packet, so it never fails; the text, the
// lists, the terminating 0 and a record's last bytes are left to the decode
// loop, which names the opcode that fails.
const DataStatus* HitmarkType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 8) {
        DecodeText(packet);
        return DataStatus::READY;
    }
    if (opcode == 17 || opcode == 18) {
        return DecodeTransform(packet, opcode == 18);
    }
    if (packet.GetRemaining() < FIXED_RUN_MARGIN) {
        const OperandRead read = ReadFixedOperand(packet, HITMARK_OPERANDS[opcode]);
        if (!packet.HasFailed()) {
            Store(opcode, read.value);
        }
        return DataStatus::READY;
    }
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    uint64_t pos = packet.GetPos();
    for (;;) {
        const OperandRead read = FixedOperandAt(pData + pos, HITMARK_OPERANDS[opcode]);
        Store(opcode, read.value);
        pos += read.width;
        if (size - pos < FIXED_RUN_MARGIN) {
            break;
        }
        opcode = pData[pos];
        if (opcode == 0 || opcode == 8 || opcode == 17 || opcode == 18) {
            break;
        }
        ++pos;
    }
    packet.SetPos(pos);
    return DataStatus::READY;
}

// This record's own rule for the byte before the text: anything but 0
// stands for an empty text and is all the opcode reads. The packet's
// leading-zero form would fail the record instead. A text of plain ASCII
// (the usual template) is the same in UTF-8 and is copied as it stands.
void HitmarkType::DecodeText(CheckedPacket& packet)
{
    const uint8_t leading = packet.GetUInt8();
    if (packet.HasFailed()) {
        return;
    }
    if (leading != 0) {
        m_textFormat.clear();
        return;
    }
    const char* pText = reinterpret_cast<const char*>(packet.GetData() + packet.GetPos());
    const uint64_t remaining = packet.GetRemaining();
    uint64_t length = 0;
    uint8_t high = 0;
    while (length < remaining && pText[length] != 0) {
        high |= uint8_t(pText[length]);
        ++length;
    }
    if (length == remaining) {
        packet.Skip(remaining + 1); // fails the packet: no terminator
        return;
    }
    if (high < 0x80) {
        m_textFormat.assign(pText, length);
        packet.Skip(length + 1);
    } else {
        packet.GetString(m_textFormat); // the terminator is there: it cannot fail
    }
}

const DataStatus* HitmarkType::DecodeTransform(CheckedPacket& packet, bool withFallback)
{
    const int32_t varBit = FromId16(packet.GetUInt16());
    const int32_t var = FromId16(packet.GetUInt16());
    const int32_t fallback = withFallback ? FromId16(packet.GetUInt16()) : -1;
    const uint32_t last = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, uint64_t(last) + 1, ID16_BYTES)) {
        return Refuse("transform list longer than the bytes left");
    }
    // The ids are all there: read straight from the bytes into storage that
    // is not cleared first.
    m_multiIds.Resize(uint64_t(last) + 2, vmk::Array<int32_t>::ALLOW_REALLOCATION | vmk::Array<int32_t>::UNINITIALISED);
    int32_t* pIds = m_multiIds.data();
    const uint8_t* pId = packet.GetData() + packet.GetPos();
    for (uint32_t i = 0; i <= last; ++i, pId += ID16_BYTES) {
        pIds[i] = FromId16(uint16_t(pId[0] << 8 | pId[1]));
    }
    pIds[last + 1] = fallback;
    packet.Skip((uint64_t(last) + 1) * ID16_BYTES);
    m_multiVarBit = varBit;
    m_multiVar = var;
    return DataStatus::READY;
}

} // namespace zun::game
