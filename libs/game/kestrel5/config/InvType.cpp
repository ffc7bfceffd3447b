#include "libs/game/kestrel5/config/InvType.h"

#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <bit>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<InvType>;

namespace {

using InvTypePool = MakeSharedPool<InvType, InvType::POOL_CAPACITY>;

constexpr uint64_t PAIR_BYTES = 4;

} // namespace

const int32_t* InvPairTable::Find(int32_t key) const
{
    return const_cast<InvPairTable*>(this)->FindValue(key);
}

void InvPairTable::Set(int32_t key, int32_t value)
{
    if (int32_t* pValue = FindValue(key)) {
        *pValue = value;
        return;
    }
    m_pairs.emplace_back(key, value);
    if (m_pairs.size() <= SCAN_LIMIT) {
        return;
    }
    if (2 * m_pairs.size() > m_index.size()) {
        Rebuild();
    } else {
        Index(uint32_t(m_pairs.size() - 1));
    }
}

void InvPairTable::Reserve(uint64_t count)
{
    // Geometric, so that many small lists do not copy the table each time.
    if (m_pairs.capacity() - m_pairs.size() < count) {
        m_pairs.reserve(std::max(m_pairs.size() + count, 2 * m_pairs.capacity()));
    }
}

int32_t* InvPairTable::FindValue(int32_t key)
{
    if (m_index.empty()) {
        for (Pair& pair : m_pairs) {
            if (pair.first == key) {
                return &pair.second;
            }
        }
        return nullptr;
    }
    const uint64_t mask = m_index.size() - 1;
    for (uint64_t slot = SlotOf(key);; slot = (slot + 1) & mask) {
        const uint32_t entry = m_index[slot];
        if (entry == 0) {
            return nullptr;
        }
        if (m_pairs[entry - 1].first == key) {
            return &m_pairs[entry - 1].second;
        }
    }
}

// Fibonacci hashing: the top bits of the key times 2^32 / phi.
uint64_t InvPairTable::SlotOf(int32_t key) const
{
    return (uint32_t(key) * 0x9E3779B1u) >> m_indexShift;
}

void InvPairTable::Index(uint32_t pairIndex)
{
    const uint64_t mask = m_index.size() - 1;
    uint64_t slot = SlotOf(m_pairs[pairIndex].first);
    while (m_index[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    m_index[slot] = pairIndex + 1;
}

// At most a quarter full after, so at most half full before the next.
void InvPairTable::Rebuild()
{
    const uint64_t slots = std::bit_ceil(4 * m_pairs.size());
    m_index.assign(slots, 0);
    m_indexShift = uint32_t(32 - std::countr_zero(slots));
    for (uint32_t i = 0; i < m_pairs.size(); ++i) {
        Index(i);
    }
}

vmk::shared_ptr<InvType> InvType::Create(ConfigTypeList* pList, int32_t id)
{
    return InvTypePool::Create(pList, id);
}

const DataStatus* InvType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    const uint64_t operandPos = packet.GetPos();
    const uint64_t stop = DecodeRun(packet.GetData(), packet.GetSize(), operandPos, opcode);
    if (stop != operandPos) [[likely]] {
        packet.SetPos(stop - 1);
        return DataStatus::READY;
    }
    return DecodeCheckedOpcode(packet, opcode);
}

// Content writes opcode 2 before opcode 4: the run takes them in that order
// straight from the bytes in one call, each only when its operands and the
// next opcode's byte are in the packet, so nothing here fails or is refused.
// `pos` is where the operands of the opcode at hand start. The run stops at
// the first opcode it does not take (the record's 0, one out of that order,
// one near the end of the packet) and answers where its operands would
// start: the decode loop reads that opcode again, and DecodeCheckedOpcode
// takes it when it was the first.
uint64_t InvType::DecodeRun(const uint8_t* pData, uint64_t size, uint64_t pos, uint8_t opcode)
{
    if (opcode == 2) {
        if (size - pos < 3) {
            return pos;
        }
        m_size = pData[pos] << 8 | pData[pos + 1];
        opcode = pData[pos + 2];
        pos += 3;
    }
    if (opcode == 4) {
        const uint64_t left = size - pos;
        if (left < 2 || left - 2 < pData[pos] * PAIR_BYTES) {
            return pos;
        }
        const uint32_t count = pData[pos];
        SetPairs(pData + pos + 1, count);
        pos += 1 + count * PAIR_BYTES;
        opcode = pData[pos];
        ++pos;
    }
    return pos;
}

const DataStatus* InvType::DecodeCheckedOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 2: {
        const int32_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            m_size = value;
        }
        break;
    }
    case 4: {
        const uint32_t count = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        // Every pair is in the packet before the first is stored, so a
        // list cut short adds nothing.
        if (!ListFits(packet, count, PAIR_BYTES)) {
            return Refuse("pair list longer than the bytes left");
        }
        SetPairs(packet.GetData() + packet.GetPos(), count);
        packet.Skip(count * PAIR_BYTES);
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

// The `count` pairs at `pBytes`, every byte of them readable: each key's
// entry set to its value, a later pair winning.
void InvType::SetPairs(const uint8_t* pBytes, uint32_t count)
{
    m_pairs.Reserve(count);
    for (uint32_t i = 0; i < count; ++i, pBytes += PAIR_BYTES) {
        m_pairs.Set(pBytes[0] << 8 | pBytes[1], pBytes[2] << 8 | pBytes[3]);
    }
    m_pairCount = int32_t(count);
}

} // namespace zun::game
