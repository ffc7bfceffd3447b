#include "libs/game/kestrel5/config/InvType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<InvType>;

namespace {

using InvTypePool = MakeSharedPool<InvType, InvType::POOL_CAPACITY>;

constexpr uint64_t PAIR_BYTES = 4;

} // namespace

vmk::shared_ptr<InvType> InvType::Create(ConfigTypeList* pList, int32_t id)
{
    return InvTypePool::Create(pList, id);
}

const DataStatus* InvType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (TakeOrderedRun(packet, opcode, [this](auto... run) { return DecodeRun(run...); })) [[likely]] {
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
    m_pairs.reserve(m_pairs.size() + count);
    for (uint32_t i = 0; i < count; ++i, pBytes += PAIR_BYTES) {
        m_pairs.insert_or_assign(pBytes[0] << 8 | pBytes[1], pBytes[2] << 8 | pBytes[3]);
    }
    m_pairCount = int32_t(count);
}

} // namespace zun::game
