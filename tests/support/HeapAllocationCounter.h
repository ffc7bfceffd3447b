#pragma once
// Counts the allocations the engine heap sees while it sits in front of the
// allocator it was given, passing every call on to it. Put it in front with
// the heap's PushAllocator and take it away with PopAllocator; one thread at
// a time (the counter is plain).

#include "libs/heap/HeapAllocator.h"
#include "libs/heap/HeapInterface.h"

#include <cstdint>

namespace zun::testing_support {

class HeapAllocationCounter final : public HeapAllocator {
public:
    explicit HeapAllocationCounter(HeapAllocator* pNext) : m_pNext(pNext) {}
    void* Allocate(uint64_t size, uint32_t tag, uint32_t flags) override
    {
        ++m_count;
        return m_pNext->Allocate(size, tag, flags);
    }
    void* AllocateAligned(uint64_t size, uint32_t tag, uint64_t alignment, uint32_t flags) override
    {
        ++m_count;
        return m_pNext->AllocateAligned(size, tag, alignment, flags);
    }
    void Free(void* pointer, uint32_t flags) override { m_pNext->Free(pointer, flags); }
    void FreeAligned(void* pointer, uint32_t flags) override { m_pNext->FreeAligned(pointer, flags); }
    void CaptureCallstack(uint64_t* pFirstFrame, uint32_t skip) override
    {
        m_pNext->CaptureCallstack(pFirstFrame, skip);
    }
    int64_t GetCount() const { return m_count; }

private:
    HeapAllocator* m_pNext;
    int64_t m_count = 0;
};

// The allocations the engine heap sees while `work` runs on this thread
// (no other thread may allocate meanwhile).
template <class WORK>
int64_t CountHeapAllocations(WORK&& work)
{
    HeapAllocationCounter counter(GetHeapInterface()->GetCurrentAllocator());
    GetHeapInterface()->PushAllocator(&counter);
    work();
    GetHeapInterface()->PopAllocator();
    return counter.GetCount();
}

} // namespace zun::testing_support
