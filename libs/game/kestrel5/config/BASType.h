#pragma once
// The engine's base animation set record: int32 values read as big smarts
// (-1: none), two pairs of bytes scaled by 4, one weighted list and one
// flag; several opcodes are read past without being stored. The engine
// gives the values no meaning here, so they are named after their opcodes.
//
// Opcodes (big-endian operands):
//   1            big smart, big smart: m_value1a, m_value1b
//   2 to 9       big smart: m_value2 to m_value9
//   26, 54       byte, byte: m_value26a/b, m_value54a/b, each times 4
//   27, 28       count byte, then 2 x count (27) or count (28) bytes: skipped
//   29 to 37     1 or 2 bytes (1 for 29, 31, 34, 37): skipped
//   38 to 44     big smart: m_value38 to m_value44
//   45           unsigned 16-bit: m_value45
//   46 to 51     big smart: m_value46 to m_value51
//   52           count byte, then per entry: big smart id, weight byte,
//                value count byte, that many value bytes. Replaces the
//                three lists (count 0 empties them); m_totalWeight is the
//                sum of the stored weights
//   53           m_flag53 = false
//   55, 56       3 or 7 bytes: skipped
//   others       no operands
// A record comes from a pool of 96 (the heap beyond). Configuration type
// BAS, a number of this project's choice with its own descriptor.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class BASType final : public ConfigType<BASType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::BAS;
    static constexpr ConfigTypeDescriptor DESCRIPTOR{CONFIG_TYPE_NUMBER, 0};
    static constexpr int POOL_CAPACITY = 96;

    BASType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~BASType() override = default;

    static vmk::shared_ptr<BASType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode; a list cut short or longer than the bytes
    // left stores nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Before decoding: -1 for the big smart values, 0 for the rest, empty
    // lists and a raised flag.
    int32_t m_value1a = -1;
    // Opcode 52: entry i of each list belongs to the i-th weighted entry.
    vmk::Array<int32_t> m_weightedIds;
    vmk::Array<int32_t> m_weights;
    vmk::Array<vmk::Array<int32_t>> m_weightedLists;
    int32_t m_totalWeight = 0;
    int32_t m_value38 = -1;
    int32_t m_value39 = -1;
    int32_t m_value1b = -1;
    int32_t m_value40 = -1;
    int32_t m_value41 = -1;
    int32_t m_value42 = -1;
    int32_t m_value50 = -1;
    int32_t m_value51 = -1;
    int32_t m_value6 = -1;
    int32_t m_value7 = -1;
    int32_t m_value8 = -1;
    int32_t m_value9 = -1;
    int32_t m_value48 = -1;
    int32_t m_value49 = -1;
    int32_t m_value2 = -1;
    int32_t m_value3 = -1;
    int32_t m_value4 = -1;
    int32_t m_value5 = -1;
    int32_t m_value46 = -1;
    int32_t m_value47 = -1;
    int32_t m_value26a = 0;
    int32_t m_value26b = 0;
    int32_t m_value54a = 0;
    int32_t m_value54b = 0;
    int32_t m_value43 = -1;
    int32_t m_value44 = -1;
    int32_t m_value45 = 0;
    bool m_flag53 = true;

private:
    // One opcode through the packet's checked reads: the lists, and the
    // opcodes too near the end for the raw reads.
    const DataStatus* DecodeCheckedOpcode(CheckedPacket& packet, uint8_t opcode);
    const DataStatus* DecodeWeightedList(CheckedPacket& packet);
};

extern template class ConfigType<BASType>;

} // namespace zun::game
