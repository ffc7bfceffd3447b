#include "libs/graphics/kestrel7/scenegraph/GraphNodePool.h"

#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

GraphNodePool::GraphNodePool()
    : m_nodes(NODE_CAPACITY, sizeof(GraphNode), vmk::SimpleAllocator::LOCKED, alignof(GraphNode))
    , m_flagBytes(FLAG_BYTE_CAPACITY, 1, vmk::SimpleAllocator::LOCKED | vmk::SimpleAllocator::NO_OVERFLOW, 0)
{
}

GraphNodePool& GraphNodePool::Get()
{
    // Never destroyed: nodes owned by other static objects may still go
    // back to it while the program exits.
    static GraphNodePool* s_pPool = new GraphNodePool();
    return *s_pPool;
}

void* GraphNodePool::AllocateNode(uint64_t size)
{
    ZUN_ASSERT(size <= m_nodes.GetSlotSize());
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nodes.Allocate().m_address;
}

void GraphNodePool::FreeNode(void* pNode)
{
    if (pNode == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nodes.Free(pNode);
}

uint8_t* GraphNodePool::AllocateFlagByte()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_flagBytesInUse >= m_flagBytes.GetSlotCount()) {
        return nullptr;
    }
    ++m_flagBytesInUse;
    return static_cast<uint8_t*>(m_flagBytes.Allocate().m_address);
}

void GraphNodePool::FreeFlagByte(uint8_t* pByte)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ZUN_ASSERT(m_flagBytesInUse > 0);
    --m_flagBytesInUse;
    m_flagBytes.Free(pByte);
}

uint64_t GraphNodePool::GetNodesInUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nodes.GetSlotsInUse();
}

uint64_t GraphNodePool::GetNodeOverflowLive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nodes.GetLiveOverflowCount();
}

uint64_t GraphNodePool::GetFlagBytesInUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flagBytesInUse;
}

} // namespace zun::graphics
