#include "libs/game/kestrel5/config/BASType.h"

#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<BASType>;

namespace {

using BASTypePool = MakeSharedPool<BASType, BASType::POOL_CAPACITY>;

// Bytes read past by opcodes 29 to 37.
constexpr uint8_t SKIP_29_TO_37[] = {1, 2, 1, 2, 2, 1, 2, 2, 1};

// The smallest weighted entry: a two-byte big smart, the weight and a value
// count of 0.
constexpr uint64_t LEAST_WEIGHTED_ENTRY_BYTES = 4;

} // namespace

vmk::shared_ptr<BASType> BASType::Create(ConfigTypeList* pList, int32_t id)
{
    return BASTypePool::Create(pList, id);
}

const DataStatus* BASType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    // Most of a record's opcodes are single big smarts: one switch finds
    // their field, and they share the read below.
    int32_t* pField = nullptr;
    switch (opcode) {
    case 2: pField = &m_value2; break;
    case 3: pField = &m_value3; break;
    case 4: pField = &m_value4; break;
    case 5: pField = &m_value5; break;
    case 6: pField = &m_value6; break;
    case 7: pField = &m_value7; break;
    case 8: pField = &m_value8; break;
    case 9: pField = &m_value9; break;
    case 38: pField = &m_value38; break;
    case 39: pField = &m_value39; break;
    case 40: pField = &m_value40; break;
    case 41: pField = &m_value41; break;
    case 42: pField = &m_value42; break;
    case 43: pField = &m_value43; break;
    case 44: pField = &m_value44; break;
    case 46: pField = &m_value46; break;
    case 47: pField = &m_value47; break;
    case 48: pField = &m_value48; break;
    case 49: pField = &m_value49; break;
    case 50: pField = &m_value50; break;
    case 51: pField = &m_value51; break;
    case 1: {
        const int32_t first = packet.GetBigSmart();
        const int32_t second = packet.GetBigSmart();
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
    if (pField != nullptr) {
        const int32_t value = packet.GetBigSmart();
        if (!packet.HasFailed()) {
            *pField = value;
        }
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
        ids[i] = packet.GetBigSmart();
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
