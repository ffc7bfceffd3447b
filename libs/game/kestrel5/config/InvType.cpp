#include "libs/game/kestrel5/config/InvType.h"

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
        // Room for every pair at once rather than a rehash as the table grows.
        m_pairs.reserve(m_pairs.size() + count);
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t key = packet.GetUInt16();
            const int32_t value = packet.GetUInt16();
            m_pairs[key] = value;
        }
        m_pairCount = int32_t(count);
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
