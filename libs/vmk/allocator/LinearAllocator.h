#pragma once
// A bump allocator over one zero-filled buffer: blocks are never freed one by
// one, the whole buffer goes with the allocator.

#include <cstdint>

namespace vmk {

class LinearAllocator {
public:
    LinearAllocator(uint64_t capacity, uint64_t value);
    virtual ~LinearAllocator();
    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;

    // `alignment` is a power of two; running past the buffer is fatal.
    virtual void* Allocate(uint64_t size, uint64_t alignment);
    // Always fatal.
    virtual void Free(void* pointer);

    // Allocate, keeping the statistics.
    void* AllocateCounted(uint64_t size, uint64_t alignment, uint32_t flags);

    uint64_t GetValue() const { return m_value; }
    uint64_t GetBytes() const { return m_bytes; }
    uint64_t GetPeakBytes() const { return m_peakBytes; }
    uint64_t GetCallCount() const { return m_calls; }
    const uint8_t* GetPointer() const { return m_Pointer; }

private:
    struct Buffer {
        uint8_t* m_pData = nullptr;
        uint64_t m_capacity = 0;
        uint8_t* data() const { return m_pData; }
        uint64_t max_size() const { return m_capacity; }
    };

    uint64_t m_value;
    // Bytes handed out, then the calls (counted twice, as allocations and as
    // all calls), then the peak of the bytes.
    uint64_t m_bytes = 0;
    uint64_t m_calls = 0;
    uint64_t m_allocationCalls = 0;
    uint64_t m_peakBytes = 0;
    Buffer m_Buffer;
    uint8_t* m_Pointer;
};

} // namespace vmk
