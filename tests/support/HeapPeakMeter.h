#pragma once
// Measures the most memory held at once through the engine heap while it is
// alive: it puts itself in front of the heap for its lifetime, forwards to
// the system allocator and counts live bytes (the blocks' usable sizes).
// Blocks made before it and released while it measures lower the count, so
// the peak is taken relative to the start. One thread at a time, while no
// other thread allocates (the heap's scoped overrides are process-wide).
//
//   HeapPeakMeter meter;
//   DecodeSomething();
//   EXPECT_LE(meter.GetPeakBytes(), bound);

#include "libs/heap/HeapInterface.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>

namespace zun::testing_support {

class HeapPeakMeter final : public HeapAllocator {
public:
    HeapPeakMeter() { GetHeapInterface()->PushAllocator(this); }
    ~HeapPeakMeter() override { Stop(); }
    HeapPeakMeter(const HeapPeakMeter&) = delete;
    HeapPeakMeter& operator=(const HeapPeakMeter&) = delete;

    // Leaves the heap; the figures stay.
    void Stop()
    {
        if (m_active) {
            GetHeapInterface()->PopAllocator();
            m_active = false;
        }
    }

    int64_t GetPeakBytes() const { return m_peak; }
    int64_t GetLiveBytes() const { return m_live; }

    void* Allocate(uint64_t size, uint32_t, uint32_t) override { return Note(malloc(size)); }
    void* AllocateAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override
    {
        if (alignment <= alignof(std::max_align_t)) {
            return Note(malloc(size));
        }
        void* pBlock = nullptr;
        return Note(posix_memalign(&pBlock, alignment, size) == 0 ? pBlock : nullptr);
    }
    void Free(void* pointer, uint32_t) override { Release(pointer); }
    void FreeAligned(void* pointer, uint32_t) override { Release(pointer); }
    void CaptureCallstack(uint64_t*, uint32_t) override {}

private:
    void* Note(void* pBlock)
    {
        if (pBlock != nullptr) {
            m_live += int64_t(malloc_usable_size(pBlock));
            if (m_live > m_peak) {
                m_peak = m_live;
            }
        }
        return pBlock;
    }
    void Release(void* pointer)
    {
        if (pointer != nullptr) {
            m_live -= int64_t(malloc_usable_size(pointer));
            free(pointer);
        }
    }

    bool m_active = true;
    int64_t m_live = 0;
    int64_t m_peak = 0;
};

} // namespace zun::testing_support
