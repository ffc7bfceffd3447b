#pragma once
// The allocator interface behind the heap front end.

#include <cstdint>

namespace zun {

class HeapAllocator {
public:
    virtual ~HeapAllocator() = default;

    // A block of `size` bytes with the platform's default alignment, or null.
    virtual void* Allocate(uint64_t size, uint32_t heapTag, uint32_t flags) = 0;
    // A block aligned to `alignment` (a power of two), or null.
    virtual void* AllocateAligned(uint64_t size, uint32_t heapTag, uint64_t alignment, uint32_t flags) = 0;
    virtual void Free(void* pointer, uint32_t flags) = 0;
    virtual void FreeAligned(void* pointer, uint32_t flags) = 0;
    // Fills `pFirstFrame` with return addresses of the caller, dropping `skip`
    // frames; entries that the walk does not reach are zeroed.
    virtual void CaptureCallstack(uint64_t* pFirstFrame, uint32_t skip) = 0;
};

} // namespace zun
