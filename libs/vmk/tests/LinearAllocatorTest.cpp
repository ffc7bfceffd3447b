#include "libs/vmk/allocator/LinearAllocator.h"

#include "libs/heap/HeapInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

using vmk::LinearAllocator;

uintptr_t AlignUp(uintptr_t address, uintptr_t alignment)
{
    return (address + alignment - 1) & ~(alignment - 1);
}

TEST(LinearAllocator, BumpsByTheAlignedSize)
{
    LinearAllocator allocator(64, 7);
    const uint8_t* start = allocator.GetPointer();
    void* first = allocator.Allocate(10, 8);
    EXPECT_EQ(first, start);
    EXPECT_EQ(allocator.GetPointer(), start + 16);
    // The buffer is only 16-aligned: the next 32-aligned address is 16 or
    // 32 bytes further.
    auto* second = static_cast<uint8_t*>(allocator.Allocate(1, 16));
    EXPECT_EQ(second, start + 16);
    EXPECT_EQ(allocator.GetPointer(), start + 32);
    // Ending exactly at the end is allowed; the buffer starts zeroed.
    EXPECT_EQ(allocator.Allocate(32, 16), start + 32);
    EXPECT_EQ(allocator.GetPointer(), start + 64);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(static_cast<uint8_t*>(first)[i], 0);
    }
    EXPECT_EQ(allocator.GetValue(), 7u);
}

// Hands out one buffer at a chosen distance past a 64-byte boundary, as an
// allocator that only promises 16 may.
class OffsetHeap final : public zun::HeapAllocator {
public:
    explicit OffsetHeap(uintptr_t offset) : m_offset(offset) {}

    void* Allocate(uint64_t size, uint32_t, uint32_t) override { return malloc(size); }
    void* AllocateAligned(uint64_t size, uint32_t, uint64_t, uint32_t) override
    {
        m_pRaw = malloc(size + 128);
        m_pGiven = reinterpret_cast<void*>(AlignUp(reinterpret_cast<uintptr_t>(m_pRaw), 64) + m_offset);
        return m_pGiven;
    }
    void Free(void* pointer, uint32_t) override { free(pointer); }
    void FreeAligned(void* pointer, uint32_t) override { free(pointer == m_pGiven ? m_pRaw : pointer); }
    void CaptureCallstack(uint64_t*, uint32_t) override {}

private:
    uintptr_t m_offset;
    void* m_pRaw = nullptr;
    void* m_pGiven = nullptr;
};

// Every block is aligned as asked, whatever the buffer's own alignment:
// with a buffer 32 past a 64-byte boundary, Allocate(1, 16) then
// Allocate(8, 64) must not land on 32 mod 64.
TEST(LinearAllocator, AlignsTheAddressNotTheOffset)
{
    for (const uintptr_t offset : {0, 16, 32, 48}) {
        SCOPED_TRACE(offset);
        OffsetHeap heap(offset);
        zun::GetHeapInterface()->PushAllocator(&heap);
        {
            LinearAllocator allocator(512, 0);
            const auto start = reinterpret_cast<uintptr_t>(allocator.GetPointer());
            ASSERT_EQ(start % 64, offset);
            const struct {
                uint64_t size;
                uint64_t alignment;
            } steps[] = {{1, 16}, {8, 64}, {3, 32}, {5, 1}, {8, 8}, {16, 128}};
            uintptr_t expected = start;
            for (const auto& step : steps) {
                expected = AlignUp(expected, step.alignment);
                const auto block = reinterpret_cast<uintptr_t>(allocator.Allocate(step.size, step.alignment));
                EXPECT_EQ(block, expected) << step.size << " aligned " << step.alignment;
                EXPECT_EQ(block % step.alignment, 0u);
                expected += AlignUp(step.size, step.alignment);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(allocator.GetPointer()), expected);
            }
        }
        zun::GetHeapInterface()->PopAllocator();
    }
}

TEST(LinearAllocator, CountedAllocationKeepsStatistics)
{
    LinearAllocator allocator(128, 0);
    allocator.AllocateCounted(20, 16, 0);
    allocator.AllocateCounted(3, 4, 0);
    EXPECT_EQ(allocator.GetCallCount(), 2u);
    EXPECT_EQ(allocator.GetBytes(), 36u);
    EXPECT_EQ(allocator.GetPeakBytes(), 36u);
}

TEST(LinearAllocatorDeath, RefusesOverrunAndFree)
{
    EXPECT_DEATH(
        {
            LinearAllocator allocator(32, 0);
            allocator.Allocate(17, 16);
            allocator.Allocate(1, 1);
        },
        "m_Pointer <= m_Buffer.data\\(\\) \\+ m_Buffer.max_size\\(\\)");
    EXPECT_DEATH(
        {
            LinearAllocator allocator(32, 0);
            allocator.Allocate(~uint64_t(0) - 4, 8);
        },
        "m_Pointer <= m_Buffer.data\\(\\) \\+ m_Buffer.max_size\\(\\)");
    EXPECT_DEATH(
        {
            LinearAllocator allocator(32, 0);
            allocator.Free(allocator.Allocate(8, 8));
        },
        "You may not free from a LinearAllocator");
}

} // namespace
