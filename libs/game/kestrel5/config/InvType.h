#pragma once
// The engine's inventory record: its size and a table of 16-bit key and
// value pairs.
//
// Opcodes (big-endian operands):
//   2        unsigned 16-bit: m_size
//   4        count byte n, then n (key, value) pairs of unsigned 16-bit:
//            m_pairCount = n; each key's entry set to its value (a later
//            pair wins; entries of an earlier opcode 4 stay)
//   others   no operands
// A record comes from a pool of 32 (the heap beyond). Configuration type 5.
//
// The table is an open-addressing hash map: a record with pairs allocates
// once where a node-based map allocated for its buckets and for every pair,
// and an empty table allocates nothing.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <functional>
#include <utility>

namespace zun::game {

// One value per key, keys 0 to 65535; nothing depends on the order of its
// pairs.
using InvPairMap = boost::unordered_flat_map<int32_t, int32_t, boost::hash<int32_t>, std::equal_to<int32_t>,
                                             vmk::allocator<std::pair<const int32_t, int32_t>>>;

class InvType final : public ConfigType<InvType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::INV;
    static constexpr int POOL_CAPACITY = 32;

    InvType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~InvType() override = default;

    static vmk::shared_ptr<InvType> Create(ConfigTypeList* pList, int32_t id);

    // READY for every opcode; a pair list cut short or longer than the
    // bytes left stores nothing.
    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Before decoding: size 0, no pairs.
    int32_t m_size = 0;
    // The count of the last opcode 4.
    int32_t m_pairCount = 0;
    InvPairMap m_pairs;

private:
    // Opcodes 2 and 4 from the raw bytes; where the operands of the first
    // opcode it does not take start.
    uint64_t DecodeRun(const uint8_t* pData, uint64_t size, uint64_t pos, uint8_t opcode);
    // One opcode through the checked reads: any opcode the run does not take.
    const DataStatus* DecodeCheckedOpcode(CheckedPacket& packet, uint8_t opcode);
    void SetPairs(const uint8_t* pBytes, uint32_t count);
};

extern template class ConfigType<InvType>;

} // namespace zun::game
