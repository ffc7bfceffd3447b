#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"

#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/vmk/Assert.h"

namespace zun::tidemark {

namespace {

struct ClassPool {
    explicit ClassPool(uint64_t size)
    {
        for (zun::Packet& slot : m_slots) {
            slot.Resize(size);
        }
    }

    // From m_count upwards the slots hold free buffers; below it, whatever
    // the acquirers handed in (normally empty packets).
    zun::Packet m_slots[PacketPool::SLOTS];
    int32_t m_count = 0;
};

// Made during static initialisation. Nothing can reach them earlier: the
// pool serves only the logic thread, which is registered at run time.
ClassPool g_pools[2] = {ClassPool(PacketPool::SIZES[0]), ClassPool(PacketPool::SIZES[1])};

ClassPool& GetClassPool(int32_t sizeClass)
{
    return g_pools[sizeClass];
}

} // namespace

int32_t PacketPool::GetSizeClass(int32_t protocolSize)
{
    if (protocolSize == -2) {
        return 2;
    }
    if (protocolSize == -1) {
        return 1;
    }
    if (protocolSize < 99) {
        return 0;
    }
    return protocolSize <= 4998 ? 1 : 2;
}

void PacketPool::Acquire(zun::Packet& packet, int32_t protocolSize)
{
    ZUN_ASSERT(ETRenderCore_LogicThread::Instance().IsLogicThread());
    const int32_t sizeClass = GetSizeClass(protocolSize);
    if (sizeClass < 2) {
        ClassPool& pool = GetClassPool(sizeClass);
        if (pool.m_count < SLOTS) {
            packet.Swap(pool.m_slots[pool.m_count]);
            ++pool.m_count;
            packet.SetPos(0);
            return;
        }
    }
    // Same size: zero-filled in place; else a new zeroed buffer.
    packet.Resize(static_cast<uint64_t>(SIZES[sizeClass]));
}

void PacketPool::Release(zun::Packet& packet)
{
    ZUN_ASSERT(ETRenderCore_LogicThread::Instance().IsLogicThread());
    const uint64_t sz = packet.GetSize();
    int32_t sizeClass;
    if (sz == uint64_t(SIZES[0])) {
        sizeClass = 0;
    } else if (sz == uint64_t(SIZES[1])) {
        sizeClass = 1;
    } else {
        ZUN_ASSERT(sz == 0 || sz == PacketPool::SIZES[2]);
        return;
    }
    ClassPool& pool = GetClassPool(sizeClass);
    if (pool.m_count == 0) {
        return;
    }
    --pool.m_count;
    packet.Swap(pool.m_slots[pool.m_count]);
}

int32_t PacketPool::GetHandedOut(int32_t sizeClass)
{
    ZUN_ASSERT(sizeClass == 0 || sizeClass == 1);
    return GetClassPool(sizeClass).m_count;
}

int32_t PacketPool::CountBuffers(int32_t sizeClass)
{
    ZUN_ASSERT(sizeClass == 0 || sizeClass == 1);
    int32_t count = 0;
    for (const zun::Packet& slot : GetClassPool(sizeClass).m_slots) {
        count += slot.GetSize() == uint64_t(SIZES[sizeClass]) ? 1 : 0;
    }
    return count;
}

bool PacketPool::HoldsBuffer(int32_t sizeClass, const uint8_t* pData)
{
    ZUN_ASSERT(sizeClass == 0 || sizeClass == 1);
    for (const zun::Packet& slot : GetClassPool(sizeClass).m_slots) {
        if (slot.GetData() == pData && pData != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace zun::tidemark
