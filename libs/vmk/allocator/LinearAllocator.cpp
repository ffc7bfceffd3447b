#include "libs/vmk/allocator/LinearAllocator.h"

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"

#include <cstring>

namespace vmk {

LinearAllocator::LinearAllocator(uint64_t capacity, uint64_t value) : m_value(value)
{
    m_Buffer.m_pData = static_cast<uint8_t*>(zun::HeapAllocateAligned(capacity > 0 ? capacity : 1, 16));
    m_Buffer.m_capacity = capacity;
    memset(m_Buffer.m_pData, 0, capacity);
    m_Pointer = m_Buffer.m_pData;
}

LinearAllocator::~LinearAllocator()
{
    zun::HeapFreeAligned(m_Buffer.m_pData);
}

void* LinearAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    ZUN_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0);
    // The address is aligned, not the offset: the buffer itself is only
    // 16-aligned. The rest is in offsets, so that a huge size cannot wrap
    // the pointer past the check.
    const uint64_t used = static_cast<uint64_t>(m_Pointer - m_Buffer.data());
    const uint64_t address = reinterpret_cast<uintptr_t>(m_Pointer);
    const uint64_t start = used + (((address + alignment - 1) & ~(alignment - 1)) - address);
    const uint64_t rounded = (size + alignment - 1) & ~(alignment - 1);
    const bool fits = start >= used && rounded >= size && start <= m_Buffer.max_size() &&
                      rounded <= m_Buffer.max_size() - start;
    if (fits) {
        m_Pointer = m_Buffer.data() + start + rounded;
    }
    ZUN_ASSERT(fits && m_Pointer <= m_Buffer.data() + m_Buffer.max_size());
    return m_Buffer.data() + start;
}

void LinearAllocator::Free(void*)
{
    ZUN_FAIL("You may not free from a LinearAllocator");
}

void* LinearAllocator::AllocateCounted(uint64_t size, uint64_t alignment, uint32_t)
{
    void* pBlock = Allocate(size, alignment);
    m_bytes = static_cast<uint64_t>(m_Pointer - m_Buffer.data());
    if (m_bytes > m_peakBytes) {
        m_peakBytes = m_bytes;
    }
    ++m_calls;
    ++m_allocationCalls;
    return pBlock;
}

} // namespace vmk
