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
// The table is a hash table of its own rather than a node-based map: a
// record with pairs allocates once (the pairs in one block) where the map
// allocated for its buckets and for every pair, and making and dropping an
// empty table touches no memory of its own.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <utility>

namespace zun::game {

// One value per key, keys 0 to 65535. The pairs stay in the order their keys
// first came; a key is found by a scan while there are few, and through an
// index of open addressing (linear probing, at most half full) beyond that.
class InvPairTable {
public:
    using Pair = std::pair<int32_t, int32_t>; // key, value

    uint64_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    const Pair* begin() const { return m_pairs.data(); }
    const Pair* end() const { return m_pairs.data() + m_pairs.size(); }

    // The value of `key`, or null when the table has none.
    const int32_t* Find(int32_t key) const;
    // Sets the value of `key`, adding the key when it is new.
    void Set(int32_t key, int32_t value);
    // Room for `count` more pairs before the next allocation.
    void Reserve(uint64_t count);

private:
    // Up to this many pairs a scan finds a key faster than the index would.
    static constexpr uint64_t SCAN_LIMIT = 8;

    int32_t* FindValue(int32_t key);
    uint64_t SlotOf(int32_t key) const;
    void Index(uint32_t pairIndex);
    void Rebuild();

    vmk::vector<Pair> m_pairs;
    // Empty while a scan is used; else a power of two of slots, each 0 or a
    // pair's index + 1.
    vmk::vector<uint32_t> m_index;
    uint32_t m_indexShift = 0; // 32 - log2(slots)
};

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
    InvPairTable m_pairs;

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
