#include "libs/heap/HeapInterface.h"
#include "libs/vmk/allocator/SimpleAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

using vmk::AllocationRecord;
using vmk::SimpleAllocator;

bool IsFilledWith(const void* block, uint64_t size, uint8_t value)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (uint64_t i = 0; i < size; ++i) {
        if (bytes[i] != value) {
            return false;
        }
    }
    return true;
}

// Takes every slot, then one more: the last word of the bitmap must count all
// of its bits when the slot count fills it, or the allocator never finds the
// slots of that word and scans for ever.
class FillThenOverflow : public testing::TestWithParam<uint64_t> {};

TEST_P(FillThenOverflow, HandsOutEverySlotOnceThenOverflows)
{
    const uint64_t slotCount = GetParam();
    SimpleAllocator allocator(slotCount, 24, 0, 8);
    std::set<void*> seen;
    for (uint64_t i = 0; i < slotCount; ++i) {
        const AllocationRecord record = allocator.Allocate();
        ASSERT_EQ(record.m_kind, AllocationRecord::SLOT) << "slot " << i;
        EXPECT_TRUE(allocator.ContainsSlotAddress(record.m_address));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record.m_address) % 8, 0u);
        EXPECT_TRUE(seen.insert(record.m_address).second);
    }
    EXPECT_EQ(allocator.GetSlotsInUse(), slotCount);

    const AllocationRecord extra = allocator.Allocate();
    ASSERT_EQ(extra.m_kind, AllocationRecord::HEAP);
    EXPECT_FALSE(allocator.ContainsSlotAddress(extra.m_address));
    EXPECT_EQ(extra.m_slot, slotCount);
    EXPECT_EQ(allocator.GetOverflowCount(), 1u);
    EXPECT_EQ(allocator.GetPeak(), slotCount + 1);
    EXPECT_TRUE(allocator.IsOverflowBlock(extra.m_address));

    allocator.Free(extra.m_address);
    EXPECT_FALSE(allocator.IsOverflowBlock(extra.m_address));
    EXPECT_EQ(allocator.GetLiveOverflowCount(), 0u);

    // Every slot back, then every slot again: the scan wraps correctly too.
    for (void* block : seen) {
        allocator.Free(block);
    }
    EXPECT_EQ(allocator.GetSlotsInUse(), 0u);
    for (uint64_t i = 0; i < slotCount; ++i) {
        EXPECT_EQ(allocator.Allocate().m_kind, AllocationRecord::SLOT);
    }
}

INSTANTIATE_TEST_SUITE_P(SlotCounts, FillThenOverflow, testing::Values(1, 8, 24, 31, 32, 33, 64, 512));

TEST(SimpleAllocator, ReusesTheSlotFreedLastAndFillsReleasedSlots)
{
    SimpleAllocator allocator(8, 32, 0, 16);
    void* a = allocator.Allocate().m_address;
    void* b = allocator.Allocate().m_address;
    void* c = allocator.Allocate().m_address;
    memset(b, 0x11, 32);
    memset(c, 0x22, 32);

    allocator.Free(b);
    EXPECT_TRUE(IsFilledWith(b, 32, SimpleAllocator::FREED_FILL));
    allocator.Free(c);
    allocator.Free(a);
    EXPECT_EQ(allocator.Allocate().m_address, a);
    EXPECT_EQ(allocator.Allocate().m_address, c);
    EXPECT_EQ(allocator.Allocate().m_address, b);
}

TEST(SimpleAllocator, OverflowRecordsCountLiveBlocksAndRespectTheAlignment)
{
    SimpleAllocator allocator(2, 64, 0, 64);
    allocator.Allocate();
    allocator.Allocate();
    const AllocationRecord first = allocator.Allocate();
    const AllocationRecord second = allocator.Allocate();
    EXPECT_EQ(first.m_slot, 2u);
    EXPECT_EQ(second.m_slot, 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.m_address) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second.m_address) % 64, 0u);
    EXPECT_EQ(allocator.GetLiveOverflowCount(), 2u);
    allocator.Free(first.m_address);
    EXPECT_EQ(allocator.GetLiveOverflowCount(), 1u);
    EXPECT_EQ(allocator.GetOverflowCount(), 2u);
    EXPECT_EQ(allocator.GetPeak(), 4u);
    // The destructor gives the remaining overflow block back.
}

// Overflow blocks are indexed by address for the whole process: an allocator
// destroyed with live blocks takes only its own out of the index.
TEST(SimpleAllocator, DestroyingOneAllocatorLeavesAnothersOverflowBlocks)
{
    SimpleAllocator kept(1, 32, 0, 16);
    kept.Allocate();
    std::vector<void*> keptBlocks;
    for (int i = 0; i < 40; ++i) {
        keptBlocks.push_back(kept.Allocate().m_address);
    }
    {
        SimpleAllocator dropped(1, 32, 0, 16);
        dropped.Allocate();
        for (int i = 0; i < 40; ++i) {
            dropped.Allocate();
        }
        EXPECT_EQ(dropped.GetLiveOverflowCount(), 40u);
    }
    EXPECT_EQ(kept.GetLiveOverflowCount(), 40u);
    for (void* block : keptBlocks) {
        EXPECT_TRUE(kept.IsOverflowBlock(block));
        EXPECT_EQ(SimpleAllocator::GetOverflowSlotSize(block), 32u);
        EXPECT_TRUE(SimpleAllocator::FreeOverflowBlock(block));
        EXPECT_FALSE(kept.IsOverflowBlock(block));
    }
    EXPECT_EQ(kept.GetLiveOverflowCount(), 0u);
}

// A released slot is filled exactly: every byte of it, none of its
// neighbours', for slot sizes on each side of the fill's store widths.
class ReleaseFill : public testing::TestWithParam<uint64_t> {};

TEST_P(ReleaseFill, CoversTheSlotAndNothingElse)
{
    const uint64_t slotSize = GetParam();
    SimpleAllocator allocator(3, slotSize, 0, 0);
    auto* first = static_cast<uint8_t*>(allocator.Allocate().m_address);
    auto* middle = static_cast<uint8_t*>(allocator.Allocate().m_address);
    auto* last = static_cast<uint8_t*>(allocator.Allocate().m_address);
    ASSERT_EQ(middle, first + slotSize);
    ASSERT_EQ(last, middle + slotSize);
    memset(first, 0x42, 3 * slotSize);
    allocator.Free(middle);
    EXPECT_TRUE(IsFilledWith(first, slotSize, 0x42));
    EXPECT_TRUE(IsFilledWith(middle, slotSize, SimpleAllocator::FREED_FILL));
    EXPECT_TRUE(IsFilledWith(last, slotSize, 0x42));
    allocator.Free(first);
    allocator.Free(last);
}

INSTANTIATE_TEST_SUITE_P(SlotSizes, ReleaseFill,
                         testing::Values(1, 3, 4, 5, 7, 8, 12, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 96, 100, 128,
                                         200, 256, 352, 511, 512, 513, 1024));

// One-byte slots have no division multiplier; every slot must still come
// back, on the owner's thread and on another.
TEST(SimpleAllocator, OneByteSlotsReleaseAnySlot)
{
    SimpleAllocator allocator(8, 1, 0, 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(allocator.Allocate().m_address);
    }
    allocator.Free(blocks[5]);
    allocator.Free(blocks[2]);
    EXPECT_EQ(allocator.Allocate().m_address, blocks[2]);
    EXPECT_EQ(allocator.Allocate().m_address, blocks[5]);
    std::thread([&] {
        allocator.Free(blocks[7]);
        allocator.Free(blocks[1]);
    }).join();
    std::set<void*> again;
    again.insert(allocator.Allocate().m_address);
    again.insert(allocator.Allocate().m_address);
    EXPECT_EQ(again, (std::set<void*>{blocks[1], blocks[7]}));
    for (void* block : blocks) {
        allocator.Free(block);
    }
    EXPECT_EQ(allocator.GetSlotsInUse(), 0u);
}

// Which heap entry an overflow block takes and gives back. Only blocks of
// the slot size count: the allocator's bookkeeping allocates too.
class EntryCountingAllocator final : public zun::HeapAllocator {
public:
    static constexpr uint64_t SLOT_SIZE = 80;

    void* Allocate(uint64_t size, uint32_t, uint32_t) override
    {
        m_plain += size == SLOT_SIZE ? 1 : 0;
        return Remember(malloc(size), size);
    }
    void* AllocateAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override
    {
        m_aligned += size == SLOT_SIZE ? 1 : 0;
        void* p = nullptr;
        return Remember(posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size) == 0 ? p : nullptr,
                        size);
    }
    void Free(void* p, uint32_t) override
    {
        m_plainFrees += p == m_pSlotSized ? 1 : 0;
        free(p);
    }
    void FreeAligned(void* p, uint32_t) override
    {
        m_alignedFrees += p == m_pSlotSized ? 1 : 0;
        free(p);
    }
    void* Remember(void* p, uint64_t size)
    {
        if (size == SLOT_SIZE) {
            m_pSlotSized = p;
        }
        return p;
    }

    void* m_pSlotSized = nullptr;
    void CaptureCallstack(uint64_t*, uint32_t) override {}

    int m_plain = 0;
    int m_aligned = 0;
    int m_plainFrees = 0;
    int m_alignedFrees = 0;
};

struct OverflowEntryCase {
    uint32_t m_flags;
    uint64_t m_alignment;
    bool m_unaligned;
};

class OverflowHeapEntry : public testing::TestWithParam<OverflowEntryCase> {};

TEST_P(OverflowHeapEntry, TakesAndReturnsBlocksByTheSameRule)
{
    const OverflowEntryCase& entry = GetParam();
    SimpleAllocator allocator(1, EntryCountingAllocator::SLOT_SIZE, entry.m_flags, entry.m_alignment);
    allocator.Allocate();
    EntryCountingAllocator counting;
    zun::GetHeapInterface()->PushAllocator(&counting);
    void* overflow = allocator.Allocate().m_address;
    allocator.Free(overflow);
    zun::GetHeapInterface()->PopAllocator();
    EXPECT_EQ(counting.m_plain, entry.m_unaligned ? 1 : 0);
    EXPECT_EQ(counting.m_plainFrees, entry.m_unaligned ? 1 : 0);
    EXPECT_EQ(counting.m_aligned, entry.m_unaligned ? 0 : 1);
    EXPECT_EQ(counting.m_alignedFrees, entry.m_unaligned ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Rules, OverflowHeapEntry,
                         testing::Values(OverflowEntryCase{0, 16, false}, OverflowEntryCase{0, 0, true},
                                         OverflowEntryCase{SimpleAllocator::UNALIGNED_OVERFLOW, 16, true}));

TEST(SimpleAllocatorDeath, RefusesBadReleasesAndMisuse)
{
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(4, 16, 0, 16);
            void* block = allocator.Allocate().m_address;
            allocator.Free(block);
            allocator.Free(block);
        },
        "Attempting to free up an invalid slot");
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(4, 16, 0, 16);
            auto* block = static_cast<uint8_t*>(allocator.Allocate().m_address);
            allocator.Free(block + 4);
        },
        "Attempting to free up an invalid slot");
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(4, 16, 0, 16);
            allocator.Allocate();
            int outside = 0;
            allocator.Free(&outside);
        },
        "Attempting to free up an invalid slot");
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(1, 16, SimpleAllocator::NO_OVERFLOW, 16);
            allocator.Allocate();
            allocator.Allocate();
        },
        "NO_OVERFLOW");
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(4, 16, 0, 16);
            allocator.Allocate();
            std::thread([&] { allocator.Allocate(); }).join();
        },
        "Unsafe allocator: .* accessed from multiple threads: BlockSize:16 !");
}

// An address inside a slot is refused, also where it starts one of the
// smaller units the in-use record is kept in (slot sizes that are not powers
// of two), and a slot released twice is refused the second time.
struct BadReleaseCase {
    uint64_t m_slotSize;
    uint64_t m_offset; // into the second slot
};

class BadRelease : public testing::TestWithParam<BadReleaseCase> {};

TEST_P(BadRelease, IsFatal)
{
    const BadReleaseCase& release = GetParam();
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(4, release.m_slotSize, 0, 16);
            allocator.Allocate();
            auto* block = static_cast<uint8_t*>(allocator.Allocate().m_address);
            allocator.Free(block + release.m_offset);
        },
        "Attempting to free up an invalid slot");
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(4, release.m_slotSize, 0, 16);
            allocator.Allocate();
            void* block = allocator.Allocate().m_address;
            allocator.Allocate();
            allocator.Free(block);
            allocator.Free(block);
        },
        "Attempting to free up an invalid slot");
}

INSTANTIATE_TEST_SUITE_P(Table, BadRelease,
                         testing::Values(BadReleaseCase{16, 8}, BadReleaseCase{24, 8}, BadReleaseCase{24, 16},
                                         BadReleaseCase{48, 16}, BadReleaseCase{48, 32}, BadReleaseCase{96, 64},
                                         BadReleaseCase{352, 32}, BadReleaseCase{3, 1}));

TEST(SimpleAllocator, LockedAllocatorServesManyThreads)
{
    SimpleAllocator allocator(64, 48, SimpleAllocator::LOCKED, 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&allocator, t] {
            std::vector<void*> blocks;
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < 24; ++i) {
                    void* block = allocator.Allocate().m_address;
                    memset(block, t, 48);
                    blocks.push_back(block);
                }
                for (void* block : blocks) {
                    EXPECT_TRUE(IsFilledWith(block, 48, static_cast<uint8_t>(t)));
                    allocator.Free(block);
                }
                blocks.clear();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(allocator.GetSlotsInUse(), 0u);
    EXPECT_EQ(allocator.GetLiveOverflowCount(), 0u);
}

// Slots freed on another thread come back to the owner, which hands them out
// again; nothing but the owner touches the bitmap.
TEST(SimpleAllocator, SlotsFreedOnAnotherThreadReturnToTheOwner)
{
    SimpleAllocator allocator(16, 32, 0, 16);
    std::vector<void*> blocks;
    for (int i = 0; i < 16; ++i) {
        blocks.push_back(allocator.Allocate().m_address);
    }
    std::thread([&] {
        for (void* block : blocks) {
            allocator.Free(block);
        }
    }).join();
    EXPECT_TRUE(IsFilledWith(blocks[3], 32, SimpleAllocator::FREED_FILL));
    EXPECT_EQ(allocator.GetSlotsInUse(), 16u); // not taken back yet

    std::set<void*> again;
    for (int i = 0; i < 16; ++i) {
        const AllocationRecord record = allocator.Allocate();
        EXPECT_EQ(record.m_kind, AllocationRecord::SLOT);
        again.insert(record.m_address);
    }
    EXPECT_EQ(again, std::set<void*>(blocks.begin(), blocks.end()));
    EXPECT_EQ(allocator.GetOverflowCount(), 0u);
}

TEST(SimpleAllocatorDeath, SlotFreedTwiceOnAnotherThreadIsCaughtByTheOwner)
{
    EXPECT_DEATH(
        {
            SimpleAllocator allocator(2, 32, 0, 16);
            void* a = allocator.Allocate().m_address;
            allocator.Allocate();
            std::thread([&] {
                allocator.Free(a);
                allocator.Free(a);
            }).join();
            allocator.Allocate();
        },
        "Attempting to free up an invalid slot");
}

// Producer and consumer at once: the remote list under contention.
TEST(SimpleAllocator, ConcurrentRemoteFreesWhileTheOwnerAllocates)
{
    SimpleAllocator allocator(256, 64, 0, 16);
    constexpr int ROUNDS = 20000;
    std::atomic<void*> mailbox[8] = {};
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        while (!done.load(std::memory_order_acquire)) {
            for (auto& slot : mailbox) {
                if (void* block = slot.exchange(nullptr, std::memory_order_acq_rel)) {
                    EXPECT_EQ(*static_cast<int*>(block), 42);
                    allocator.Free(block);
                }
            }
        }
    });
    int sent = 0;
    for (int i = 0; i < ROUNDS; ++i) {
        const AllocationRecord record = allocator.Allocate();
        if (record.m_kind == AllocationRecord::HEAP) {
            allocator.Free(record.m_address);
            continue;
        }
        *static_cast<int*>(record.m_address) = 42;
        auto& slot = mailbox[i % 8];
        void* expected = nullptr;
        if (slot.compare_exchange_strong(expected, record.m_address, std::memory_order_acq_rel)) {
            ++sent;
        } else {
            allocator.Free(record.m_address);
        }
    }
    done.store(true, std::memory_order_release);
    consumer.join();
    for (auto& slot : mailbox) {
        if (void* block = slot.exchange(nullptr)) {
            allocator.Free(block);
        }
    }
    EXPECT_GT(sent, 0);
    // Take back whatever is still on the remote list.
    std::vector<void*> all;
    for (int i = 0; i < 256; ++i) {
        const AllocationRecord record = allocator.Allocate();
        EXPECT_EQ(record.m_kind, AllocationRecord::SLOT);
        all.push_back(record.m_address);
    }
    for (void* block : all) {
        allocator.Free(block);
    }
    EXPECT_EQ(allocator.GetSlotsInUse(), 0u);
}

// A retired allocator lives until its last slot is back, whichever thread
// frees it, and overflow blocks stay valid heap blocks.
TEST(SimpleAllocator, RetiredAllocatorLivesUntilItsLastSlotReturns)
{
    const uint64_t retiredBefore = SimpleAllocator::GetRetiredCount();
    std::vector<void*> blocks;
    SimpleAllocator* pAllocator = nullptr;
    std::thread([&] {
        pAllocator = new SimpleAllocator(4, 128, 0, 16);
        for (int i = 0; i < 4; ++i) {
            void* block = pAllocator->Allocate().m_address;
            memset(block, 0x5A, 128);
            blocks.push_back(block);
        }
        pAllocator->Free(blocks.back());
        blocks.pop_back();
        SimpleAllocator::Retire(pAllocator);
    }).join();
    EXPECT_EQ(SimpleAllocator::GetRetiredCount(), retiredBefore + 1);
    for (void* block : blocks) {
        EXPECT_TRUE(IsFilledWith(block, 128, 0x5A));
        pAllocator->Free(block);
    }
    EXPECT_EQ(SimpleAllocator::GetRetiredCount(), retiredBefore);

    // Retiring an empty allocator destroys it at once.
    auto* pEmpty = new SimpleAllocator(4, 16, 0, 16);
    pEmpty->Free(pEmpty->Allocate().m_address);
    SimpleAllocator::Retire(pEmpty);
    EXPECT_EQ(SimpleAllocator::GetRetiredCount(), retiredBefore);
}

} // namespace
