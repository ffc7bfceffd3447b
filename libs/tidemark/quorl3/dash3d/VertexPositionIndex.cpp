#include "libs/tidemark/quorl3/dash3d/VertexPositionIndex.h"

#include <cstring>

namespace zun::tidemark {

void VertexPositionIndex::Reset(int32_t capacity, const int32_t* pX, const int32_t* pY, const int32_t* pZ)
{
    // At least twice as many slots as vertices keeps chains short.
    uint64_t slots = 16;
    while (slots < uint64_t(capacity) * 2) {
        slots *= 2;
    }
    if (m_heads.size() != slots) {
        m_heads = vmk::Array<int32_t>();
        m_heads.Resize(slots, vmk::Array<int32_t>::UNINITIALISED);
    }
    std::memset(m_heads.data(), 0xFF, slots * sizeof(int32_t));
    if (m_next.size() < uint64_t(capacity)) {
        m_next = vmk::Array<int32_t>();
        m_next.Resize(uint64_t(capacity), vmk::Array<int32_t>::UNINITIALISED);
    }
    m_mask = uint32_t(slots - 1);
    m_pX = pX;
    m_pY = pY;
    m_pZ = pZ;
}

void VertexPositionIndex::Add(int32_t vertex)
{
    int32_t& head = m_heads[Slot(m_pX[vertex], m_pY[vertex], m_pZ[vertex])];
    m_next[vertex] = head;
    head = vertex;
}

uint32_t VertexPositionIndex::Slot(int32_t x, int32_t y, int32_t z) const
{
    uint64_t h = uint64_t(uint32_t(x)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(y)) * 0xC2B2AE3D27D4EB4Full;
    h ^= uint64_t(uint32_t(z)) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    return uint32_t(h) & m_mask;
}

} // namespace zun::tidemark
