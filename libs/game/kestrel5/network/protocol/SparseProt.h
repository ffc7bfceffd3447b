#pragma once
// The engine's sparse protocol family: twelve definitions whose opcodes lie
// between 14 and 31, found through a small hash map instead of an array.
// Static objects built at load (ProtocolTables.cpp); nothing reads them.

#include <cstdint>

namespace zun::game {

class SparseProt;

// A hash map from opcode to definition with its storage inline: room for 12
// entries in 13 buckets, an entry's bucket being its opcode modulo 13.
// Setting a key that is present replaces its entry.
class SparseProtLookup {
public:
    static constexpr int32_t NODES = 12;
    static constexpr int32_t BUCKETS = 13;

    constexpr SparseProtLookup()
    {
        for (int32_t& head : m_buckets) {
            head = -1;
        }
    }

    void Set(int32_t opcode, const SparseProt* pDefinition);
    // Null when the opcode is absent.
    const SparseProt* Find(int32_t opcode) const;
    int32_t GetCount() const { return m_count; }

private:
    static int32_t GetBucket(int32_t opcode) { return static_cast<int32_t>(static_cast<uint32_t>(opcode) % BUCKETS); }

    struct Node {
        int32_t m_key = 0;
        const SparseProt* m_pValue = nullptr;
        int32_t m_next = -1;
    };

    Node m_nodes[NODES]{};
    int32_t m_buckets[BUCKETS]{};
    int32_t m_count = 0;
};

class SparseProt {
public:
    static constexpr int32_t COUNT = 12;

    // Records itself under `pType`, replacing an entry of the same opcode.
    SparseProt(int32_t pType, int32_t size);
    SparseProt(const SparseProt&) = delete;
    SparseProt& operator=(const SparseProt&) = delete;

    int32_t GetOpcode() const { return m_opcode; }
    int32_t GetSize() const { return m_size; }

    static SparseProtLookup m_typeLookup;

private:
    int32_t m_opcode;
    int32_t m_size;
};

} // namespace zun::game
