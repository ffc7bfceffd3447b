#include "libs/game/kestrel5/config/BASType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <array>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<BASType>;

namespace {

using BASTypePool = MakeSharedPool<BASType, BASType::POOL_CAPACITY>;

// Bytes read past by opcodes 29 to 37.
constexpr uint8_t SKIP_29_TO_37[] = {1, 2, 1, 2, 2, 1, 2, 2, 1};

// The single big smart opcodes, one bit each, and their fields by opcode.
// The bit set says which entries hold a field: a table of null member
// pointers is not a safe constant (GCC writes some of them as offset 0).
constexpr uint64_t BIG_SMART_OPCODES = 0xFull << 2 | 0xFull << 6 | 0x7Full << 38 | 0x3Full << 46;
using BigSmartField = int32_t BASType::*;
constexpr std::array<BigSmartField, 52> BIG_SMART_FIELDS = [] {
    std::array<BigSmartField, 52> fields{};
    for (BigSmartField& field : fields) {
        field = &BASType::m_value2; // never read: the bit set leaves it out
    }
    fields[2] = &BASType::m_value2;
    fields[3] = &BASType::m_value3;
    fields[4] = &BASType::m_value4;
    fields[5] = &BASType::m_value5;
    fields[6] = &BASType::m_value6;
    fields[7] = &BASType::m_value7;
    fields[8] = &BASType::m_value8;
    fields[9] = &BASType::m_value9;
    fields[38] = &BASType::m_value38;
    fields[39] = &BASType::m_value39;
    fields[40] = &BASType::m_value40;
    fields[41] = &BASType::m_value41;
    fields[42] = &BASType::m_value42;
    fields[43] = &BASType::m_value43;
    fields[44] = &BASType::m_value44;
    fields[46] = &BASType::m_value46;
    fields[47] = &BASType::m_value47;
    fields[48] = &BASType::m_value48;
    fields[49] = &BASType::m_value49;
    fields[50] = &BASType::m_value50;
    fields[51] = &BASType::m_value51;
    return fields;
}();
static_assert((BIG_SMART_OPCODES >> BIG_SMART_FIELDS.size()) == 0);

bool IsBigSmartOpcode(uint8_t opcode)
{
    return opcode < 64 && ((BIG_SMART_OPCODES >> opcode) & 1u) != 0;
}

// The smallest weighted entry: a two-byte big smart, the weight and a value
// count of 0.
constexpr uint64_t LEAST_WEIGHTED_ENTRY_BYTES = 4;

} // namespace

vmk::shared_ptr<BASType> BASType::Create(ConfigTypeList* pList, int32_t id)
{
    return BASTypePool::Create(pList, id);
}

// Most of a record's opcodes are single big smarts, and content writes them
// in runs. A table finds their field, so that they take a well-predicted
// branch instead of the switch's jump; a run is read in one loop that keeps
// the position in a register, where the decode loop would store and reload
// it through the packet twice per opcode. The run goes on only while the
// next opcode and a whole four-byte read are in the packet, so it never
// fails: a cut record is left to the decode loop, which names the opcode.
// Measured on the flat records' benchmark, a base animation set decodes in
// about a third of the time the switch took.
const DataStatus* BASType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (!IsBigSmartOpcode(opcode)) {
        return DecodeOtherOpcode(packet, opcode);
    }
    if (packet.GetRemaining() < 4) {
        const int32_t value = packet.GetBigSmart();
        if (!packet.HasFailed()) {
            this->*BIG_SMART_FIELDS[opcode] = value;
        }
        return DataStatus::READY;
    }
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    uint64_t pos = packet.GetPos();
    for (;;) {
        const BigSmart read = BigSmartAt(pData + pos);
        this->*BIG_SMART_FIELDS[opcode] = read.value;
        pos += read.width;
        if (size - pos < 5 || !IsBigSmartOpcode(pData[pos])) {
            break;
        }
        opcode = pData[pos];
        ++pos;
    }
    packet.SetPos(pos);
    return DataStatus::READY;
}

const DataStatus* BASType::DecodeOtherOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const int32_t first = ReadBigSmart(packet);
        const int32_t second = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_value1a = first;
            m_value1b = second;
        }
        break;
    }
    case 26:
    case 54: {
        const int32_t first = packet.GetUInt8();
        const int32_t second = packet.GetUInt8();
        if (!packet.HasFailed()) {
            (opcode == 26 ? m_value26a : m_value54a) = first * 4;
            (opcode == 26 ? m_value26b : m_value54b) = second * 4;
        }
        break;
    }
    case 27:
    case 28: {
        const uint64_t count = packet.GetUInt8();
        packet.Skip(opcode == 27 ? count * 2 : count);
        break;
    }
    case 45: {
        const int32_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            m_value45 = value;
        }
        break;
    }
    case 52:
        return DecodeWeightedList(packet);
    case 53:
        m_flag53 = false;
        break;
    case 55:
        packet.Skip(3);
        break;
    case 56:
        packet.Skip(7);
        break;
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
        packet.Skip(SKIP_29_TO_37[opcode - 29]);
        break;
    default:
        break;
    }
    return DataStatus::READY;
}

// Read whole into new lists, then swapped in: a list cut short leaves the
// record's lists as they were, and a second opcode 52 replaces the first.
const DataStatus* BASType::DecodeWeightedList(CheckedPacket& packet)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, LEAST_WEIGHTED_ENTRY_BYTES)) {
        return Refuse("weighted list longer than the bytes left");
    }
    vmk::Array<int32_t> ids(count);
    vmk::Array<int32_t> weights(count);
    vmk::Array<vmk::Array<int32_t>> lists(count);
    int32_t totalWeight = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ids[i] = ReadBigSmart(packet);
        const int32_t weight = packet.GetUInt8();
        weights[i] = weight;
        totalWeight += weight;
        const uint32_t valueCount = packet.GetUInt8();
        if (packet.HasFailed() || valueCount > packet.GetRemaining()) {
            packet.Skip(valueCount); // fails the packet: the opcode is cut short
            return DataStatus::READY;
        }
        vmk::Array<int32_t>& values = lists[i];
        values.Resize(valueCount, 0);
        for (uint32_t k = 0; k < valueCount; ++k) {
            values[k] = packet.GetUInt8();
        }
    }
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    m_weightedIds = std::move(ids);
    m_weights = std::move(weights);
    m_weightedLists = std::move(lists);
    m_totalWeight = totalWeight;
    return DataStatus::READY;
}

} // namespace zun::game
