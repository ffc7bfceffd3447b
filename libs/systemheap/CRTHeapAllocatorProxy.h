#pragma once
// The system allocator behind the heap front end: malloc, posix_memalign, free.

#include "libs/heap/HeapAllocator.h"

#include <cstddef>
#include <cstdlib>

namespace zun {

class CRTHeapAllocatorProxy final : public HeapAllocator {
public:
    static constexpr uint32_t DEFAULT_CALLSTACK_DEPTH = 24;

    void* Allocate(uint64_t size, uint32_t heapTag, uint32_t flags) override;
    void* AllocateAligned(uint64_t size, uint32_t heapTag, uint64_t alignment, uint32_t flags) override;
    void Free(void* pointer, uint32_t flags) override;
    void FreeAligned(void* pointer, uint32_t flags) override;
    // Writes DEFAULT_CALLSTACK_DEPTH entries.
    void CaptureCallstack(uint64_t* pFirstFrame, uint32_t skip) override;

    void SetCaptureEnabled(bool enabled) { m_captureCallstacks = enabled; }

    // The operations themselves, callable without the virtual dispatch by a
    // front end that knows this is its allocator.
    static void* SystemAllocateAligned(uint64_t size, uint64_t alignment)
    {
        // malloc already guarantees this much, and its path is shorter.
        if (alignment <= alignof(std::max_align_t)) {
            return malloc(size);
        }
        void* pMem = nullptr;
        return posix_memalign(&pMem, alignment, size) == 0 ? pMem : nullptr;
    }
    static void SystemFree(void* pointer) { free(pointer); }

private:
    bool m_captureCallstacks = true;
    uint32_t m_callstackDepth = DEFAULT_CALLSTACK_DEPTH;
};

} // namespace zun
