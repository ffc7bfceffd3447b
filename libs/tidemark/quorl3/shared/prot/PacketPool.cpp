#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"

namespace zun::tidemark {

PacketPool::ClassPool::ClassPool(uint64_t size)
{
    for (zun::Packet& slot : m_slots) {
        slot.Resize(size);
    }
}

// Made during static initialisation. Nothing can reach them earlier: the
// pool serves only the logic thread, which is registered at run time.
PacketPool::ClassPool PacketPool::s_pools[2] = {ClassPool(PacketPool::SIZES[0]), ClassPool(PacketPool::SIZES[1])};

void PacketPool::AcquireNew(zun::Packet& packet, int32_t sizeClass)
{
    // Same size: zero-filled in place; else a new zeroed buffer.
    packet.Resize(static_cast<uint64_t>(SIZES[sizeClass]));
}

int32_t PacketPool::GetHandedOut(int32_t sizeClass)
{
    ZUN_ASSERT(sizeClass == 0 || sizeClass == 1);
    return s_pools[sizeClass].m_count;
}

int32_t PacketPool::CountBuffers(int32_t sizeClass)
{
    ZUN_ASSERT(sizeClass == 0 || sizeClass == 1);
    int32_t count = 0;
    for (const zun::Packet& slot : s_pools[sizeClass].m_slots) {
        count += slot.GetSize() == uint64_t(SIZES[sizeClass]) ? 1 : 0;
    }
    return count;
}

bool PacketPool::HoldsBuffer(int32_t sizeClass, const uint8_t* pData)
{
    ZUN_ASSERT(sizeClass == 0 || sizeClass == 1);
    for (const zun::Packet& slot : s_pools[sizeClass].m_slots) {
        if (slot.GetData() == pData && pData != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace zun::tidemark
