#include "libs/vmk/allocator/LinearAllocator.h"

#include <gtest/gtest.h>

namespace {

using vmk::LinearAllocator;

TEST(LinearAllocator, BumpsByTheAlignedSize)
{
    LinearAllocator allocator(64, 7);
    const uint8_t* start = allocator.GetPointer();
    void* first = allocator.Allocate(10, 8);
    EXPECT_EQ(first, start);
    EXPECT_EQ(allocator.GetPointer(), start + 16);
    void* second = allocator.Allocate(1, 32);
    EXPECT_EQ(second, start + 32);
    EXPECT_EQ(allocator.GetPointer(), start + 64);
    // Ending exactly at the end is allowed; the buffer starts zeroed.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(static_cast<uint8_t*>(first)[i], 0);
    }
    EXPECT_EQ(allocator.GetValue(), 7u);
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
