#include "libs/game/kestrel5/config/HitmarkType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <array>
#include <utility>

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

// The opcodes whose operand is the value of one field, one bit each, and
// their fields by opcode. The bit set says which entries hold a field: a
// table of null member pointers is not a safe constant (GCC writes some of
// them as offset 0).
using PlainField = int32_t HitmarkType::*;
struct PlainOpcodes {
    uint32_t bits = 0;
    std::array<PlainField, 21> fields{};
};
constexpr PlainOpcodes PLAIN = [] {
    PlainOpcodes plain;
    for (PlainField& field : plain.fields) {
        field = &HitmarkType::m_fontId; // never read: the bit set leaves it out
    }
    const std::pair<uint8_t, PlainField> byOpcode[] = {
        {1, &HitmarkType::m_fontId},        {3, &HitmarkType::m_iconSpriteId}, {4, &HitmarkType::m_leftSpriteId},
        {5, &HitmarkType::m_middleSpriteId}, {6, &HitmarkType::m_rightSpriteId}, {7, &HitmarkType::m_scrollX},
        {9, &HitmarkType::m_duration},       {10, &HitmarkType::m_scrollY},      {12, &HitmarkType::m_value12},
        {13, &HitmarkType::m_textOffsetY},   {14, &HitmarkType::m_fadeStart},    {19, &HitmarkType::m_value19},
        {20, &HitmarkType::m_value20},
    };
    for (const auto& [opcode, field] : byOpcode) {
        plain.bits |= 1u << opcode;
        plain.fields[opcode] = field;
    }
    return plain;
}();

bool IsPlainOpcode(uint8_t opcode)
{
    return opcode < 32 && ((PLAIN.bits >> opcode) & 1u) != 0;
}

} // namespace

vmk::shared_ptr<HitmarkType> HitmarkType::Create(ConfigTypeList* pList, int32_t id)
{
    return HitmarkTypePool::Create(pList, id);
}

// The operand of `opcode` (its form from HITMARK_OPERANDS) into its field:
// most go as they are into one field each, found in a table, which costs a
// well-foreseen branch where the switch's jump is foreseen badly.
[[gnu::always_inline]] inline void HitmarkType::Store(uint8_t opcode, int32_t value)
{
    if (IsPlainOpcode(opcode)) {
        this->*PLAIN.fields[opcode] = value;
        return;
    }
    switch (opcode) {
    case 2:
        m_textColour = value;
        m_hasTextColour = true;
        break;
    case 11:
        m_fadeStart = 0;
        break;
    case 16: // two signed 16-bit values, read as one 32-bit word
        m_pair16First = value >> 16;
        m_pair16Second = int16_t(value);
        break;
    default:
        break;
    }
}

// The opcode whose operands start at `pos`, stored if they are whole: the
// position after them, else OPERANDS_CUT_SHORT or OPERANDS_REFUSED.
[[gnu::always_inline]] inline uint64_t HitmarkType::TakeOpcode(CheckedPacket& packet, const uint8_t* pData,
                                                               uint64_t size, uint8_t opcode, uint64_t pos)
{
    if (opcode == 8) {
        return TakeText(packet, pos);
    }
    if (opcode == 17 || opcode == 18) {
        return TakeTransform(packet, pos, opcode == 18);
    }
    const uint64_t available = size - pos;
    const OperandRead read = FixedOperandIn(pData + pos, available, HITMARK_OPERANDS[opcode]);
    if (read.width > available) {
        return OPERANDS_CUT_SHORT;
    }
    Store(opcode, read.value);
    return pos + read.width;
}

// Runs of opcodes from the raw bytes (TakeOpcodeRun), each fixed operand
// by its form from the table (one path for every form).
const DataStatus* HitmarkType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    const bool whole = TakeOpcodeRun(packet, opcode, [&](uint8_t next, uint64_t pos) {
        return TakeOpcode(packet, pData, size, next, pos);
    });
    return whole ? DataStatus::READY : Refuse("transform list longer than the bytes left");
}

// This record's own rule for the byte before the text: anything but 0
// stands for an empty text and is all the opcode reads. The packet's
// leading-zero form would fail the record instead. A text of plain ASCII
// (the usual template) is the same in UTF-8 and is copied as it stands.
uint64_t HitmarkType::TakeText(CheckedPacket& packet, uint64_t pos)
{
    const uint64_t size = packet.GetSize();
    if (pos == size) {
        return OPERANDS_CUT_SHORT;
    }
    const uint8_t* pLeading = packet.GetData() + pos;
    if (*pLeading != 0) {
        m_textFormat.clear();
        return pos + 1;
    }
    const char* pText = reinterpret_cast<const char*>(pLeading + 1);
    const uint64_t available = size - pos - 1;
    uint64_t length = 0;
    uint8_t high = 0;
    while (length < available && pText[length] != 0) {
        high |= uint8_t(pText[length]);
        ++length;
    }
    if (length == available) {
        return OPERANDS_CUT_SHORT; // no terminator
    }
    if (high < 0x80) {
        m_textFormat.assign(pText, length);
    } else {
        packet.SetPos(pos + 1);
        packet.GetString(m_textFormat); // the terminator is there: it cannot fail
    }
    return pos + 2 + length;
}

uint64_t HitmarkType::TakeTransform(CheckedPacket& packet, uint64_t pos, bool withFallback)
{
    const uint64_t headerBytes = withFallback ? 7 : 5; // variable bit, variable, fallback, count
    const uint64_t available = packet.GetSize() - pos;
    if (available < headerBytes) {
        return OPERANDS_CUT_SHORT;
    }
    const uint8_t* pHeader = packet.GetData() + pos;
    const uint32_t last = pHeader[headerBytes - 1];
    const uint64_t listBytes = (uint64_t(last) + 1) * ID16_BYTES;
    if (listBytes > available - headerBytes) {
        return OPERANDS_REFUSED;
    }
    // The ids are all there: read straight into storage that is not cleared
    // first, replacing the list of an earlier opcode.
    m_multiIds.Resize(uint64_t(last) + 2,
                      vmk::Array<int32_t>::ALLOW_REALLOCATION | vmk::Array<int32_t>::UNINITIALISED);
    int32_t* pIds = m_multiIds.data();
    const uint8_t* pId = pHeader + headerBytes;
    for (uint32_t i = 0; i <= last; ++i, pId += ID16_BYTES) {
        pIds[i] = FromId16(U16At(pId));
    }
    pIds[last + 1] = withFallback ? FromId16(U16At(pHeader + 4)) : -1;
    m_multiVarBit = FromId16(U16At(pHeader));
    m_multiVar = FromId16(U16At(pHeader + 2));
    return pos + headerBytes + listBytes;
}

} // namespace zun::game
