#include "libs/heap/HeapInterface.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/allocator/Bucket.h"
#include "libs/vmk/allocator/SimpleAllocator.h"
#include "libs/vmk/tests/BucketTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using buckettest::RunOnThread;
using buckettest::RunOnWorkerThread;
using vmk::AllocationRecord;
using vmk::Bucket;
using vmk::SimpleAllocator;

constexpr uint64_t HEAP = 0;

struct RouteCase {
    uint64_t m_size;
    uint64_t m_alignment;
    uint64_t m_slotSize; // HEAP when the block must come from the heap
};

std::ostream& operator<<(std::ostream& out, const RouteCase& c)
{
    return out << c.m_size << " bytes aligned " << c.m_alignment;
}

class WorkerRouting : public testing::TestWithParam<RouteCase> {};

// Which bucket serves a request on a thread with the worker's buckets. A slot
// is only handed out when it is aligned as asked: a 4-byte request aligned 16
// must not come from the 4-byte bucket.
TEST_P(WorkerRouting, PicksTheSmallestAlignedSlotOrTheHeap)
{
    const RouteCase& route = GetParam();
    RunOnWorkerThread([&] {
        const AllocationRecord record = Bucket::Allocate(route.m_size, route.m_alignment, 0);
        ASSERT_NE(record.m_address, nullptr);
        const uint64_t wanted = route.m_alignment != 0 ? route.m_alignment : 16;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record.m_address) % wanted, 0u);
        if (route.m_slotSize == HEAP) {
            EXPECT_EQ(record.m_kind, AllocationRecord::HEAP);
            EXPECT_EQ(record.m_bucket, -1);
            EXPECT_GE(Bucket::GetAllocationSize(record.m_address), route.m_size);
        } else {
            EXPECT_EQ(record.m_kind, AllocationRecord::SLOT);
            ASSERT_GE(record.m_bucket, 0);
            EXPECT_EQ(Bucket::GetBucketAllocator(record.m_bucket)->GetSlotSize(), route.m_slotSize);
            EXPECT_EQ(Bucket::GetAllocationSize(record.m_address), route.m_slotSize);
        }
        Bucket::Free(record.m_address);

        // The containers' entry points take the same route: the inline table
        // path, and the slow path for entries no bucket serves.
        void* block = Bucket::AllocateBlock(route.m_size, route.m_alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % wanted, 0u);
        if (route.m_slotSize == HEAP) {
            EXPECT_GE(Bucket::GetAllocationSize(block), route.m_size);
        } else {
            EXPECT_EQ(Bucket::GetAllocationSize(block), route.m_slotSize);
        }
        Bucket::Free(block, route.m_size, route.m_alignment);
        if (route.m_slotSize != HEAP) {
            // Back in its bucket, so it is the next block of that size.
            void* again = Bucket::AllocateBlock(route.m_size, route.m_alignment);
            EXPECT_EQ(again, block);
            Bucket::Free(again, route.m_size, route.m_alignment);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkerRouting,
    testing::Values(RouteCase{20, 16, 32}, RouteCase{300, 16, HEAP}, RouteCase{100, 8, 128}, RouteCase{4, 4, 4},
                    RouteCase{4, 16, 16}, RouteCase{4, 8, 8}, RouteCase{8, 8, 8}, RouteCase{8, 16, 16},
                    RouteCase{5, 0, 16}, RouteCase{1, 1, 4}, RouteCase{40, 16, 48}, RouteCase{40, 32, 64},
                    RouteCase{64, 64, 64}, RouteCase{65, 16, 96}, RouteCase{100, 64, 128}, RouteCase{129, 16, 256},
                    RouteCase{256, 16, 256}, RouteCase{257, 16, HEAP}, RouteCase{200, 64, HEAP},
                    RouteCase{8, 128, HEAP}, RouteCase{0, 16, 16}));

TEST(Bucket, ThreadWithoutBucketsUsesTheHeap)
{
    RunOnThread(nullptr, [] {
        EXPECT_EQ(Bucket::GetBucketCount(), 0u);
        for (const uint64_t size : {1, 16, 256, 4096}) {
            const AllocationRecord record = Bucket::Allocate(size, 16, 0);
            EXPECT_EQ(record.m_kind, AllocationRecord::HEAP);
            EXPECT_EQ(record.m_bucket, -1);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(record.m_address) % 16, 0u);
            Bucket::Free(record.m_address);
        }
        // The shared flag finds no shared bucket here either.
        const AllocationRecord shared = Bucket::Allocate(32, 16, Bucket::SHARED);
        EXPECT_EQ(shared.m_kind, AllocationRecord::HEAP);
        Bucket::Free(shared.m_address);
        Bucket::Free(nullptr);
        EXPECT_EQ(Bucket::GetAllocationSize(nullptr), 0u);
        // The containers' entry points, inside and outside the size table.
        for (const uint64_t size : {1, 16, 256, 4096}) {
            for (const uint64_t alignment : {0, 16, 64, 128}) {
                void* block = Bucket::AllocateBlock(size, alignment);
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (alignment > 16 ? alignment : 16), 0u);
                EXPECT_GE(Bucket::GetAllocationSize(block), size);
                memset(block, 0x42, size);
                Bucket::Free(block, size, alignment);
            }
        }
    });
}

TEST(Bucket, FullBucketOverflowsAndReusesTheSlotFreedLast)
{
    RunOnWorkerThread([] {
        std::vector<void*> slots;
        for (int i = 0; i < 32; ++i) {
            const AllocationRecord record = Bucket::Allocate(16, 16, 0);
            ASSERT_EQ(record.m_kind, AllocationRecord::SLOT);
            slots.push_back(record.m_address);
        }
        const AllocationRecord overflow = Bucket::Allocate(16, 16, 0);
        ASSERT_EQ(overflow.m_kind, AllocationRecord::HEAP);
        const SimpleAllocator* pBucket16 = Bucket::GetBucketAllocator(overflow.m_bucket);
        EXPECT_EQ(pBucket16->GetSlotSize(), 16u);
        EXPECT_TRUE(pBucket16->IsOverflowBlock(overflow.m_address));
        EXPECT_EQ(Bucket::GetAllocationSize(overflow.m_address), 16u);
        Bucket::Free(overflow.m_address);
        EXPECT_FALSE(pBucket16->IsOverflowBlock(overflow.m_address));
        EXPECT_EQ(pBucket16->GetLiveOverflowCount(), 0u);

        memset(slots[7], 0x42, 16);
        Bucket::Free(slots[7]);
        const auto* bytes = static_cast<const uint8_t*>(slots[7]);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(bytes[i], 0xDD);
        }
        EXPECT_EQ(Bucket::Allocate(16, 16, 0).m_address, slots[7]);
        for (void* slot : slots) {
            Bucket::Free(slot);
        }
    });
}

class FillBucket : public testing::TestWithParam<uint64_t> {};

// A bucket whose slot count fills its last bitmap word must still hand out
// every slot, then overflow.
TEST_P(FillBucket, EverySlotThenOneOverflow)
{
    const uint64_t slotCount = GetParam();
    RunOnThread(
        [slotCount] {
            Bucket::Init(4, 0);
            Bucket::CreateBucket(64, slotCount, 16);
        },
        [slotCount] {
            std::vector<void*> blocks;
            for (uint64_t i = 0; i < slotCount; ++i) {
                const AllocationRecord record = Bucket::Allocate(64, 16, 0);
                ASSERT_EQ(record.m_kind, AllocationRecord::SLOT) << i;
                ASSERT_EQ(record.m_bucket, 1);
                blocks.push_back(record.m_address);
            }
            const AllocationRecord extra = Bucket::Allocate(64, 16, 0);
            EXPECT_EQ(extra.m_kind, AllocationRecord::HEAP);
            EXPECT_EQ(extra.m_bucket, 1);
            blocks.push_back(extra.m_address);
            for (void* block : blocks) {
                Bucket::Free(block);
            }
        });
}

INSTANTIATE_TEST_SUITE_P(SlotCounts, FillBucket, testing::Values(8, 24, 32, 64, 512));

TEST(Bucket, EqualSlotSizesLaterBucketServesTheTable)
{
    RunOnThread(
        [] {
            Bucket::Init(4, 0);
            Bucket::CreateBucket(64, 4, 16);
            Bucket::CreateBucket(32, 4, 16);
            Bucket::CreateBucket(64, 4, 16);
        },
        [] {
            const AllocationRecord small = Bucket::Allocate(20, 16, 0);
            const AllocationRecord middle = Bucket::Allocate(40, 16, 0);
            EXPECT_EQ(small.m_bucket, 2);
            EXPECT_EQ(middle.m_bucket, 3);
            Bucket::Free(small.m_address);
            Bucket::Free(middle.m_address);
        });
}

// The sized release tries the bucket the size maps to now; a block that
// sits elsewhere (served before a later bucket took its size over, or a heap
// block) still goes back where it came from.
TEST(Bucket, SizedReleaseOfABlockOutsideTheBucketItsSizeNames)
{
    RunOnThread([] { Bucket::Init(4, 0); },
                [] {
                    void* early = Bucket::AllocateBlock(16, 16); // the root serves every size so far
                    void* large = Bucket::AllocateBlock(300, 16);
                    Bucket::CreateBucket(16, 4, 16);
                    const SimpleAllocator* pRoot = Bucket::GetBucketAllocator(0);
                    const SimpleAllocator* pBucket16 = Bucket::GetBucketAllocator(1);
                    EXPECT_EQ(Bucket::GetAllocationSize(early), 256u);
                    EXPECT_EQ(pRoot->GetSlotsInUse(), 1u);

                    Bucket::Free(early, 16, 16);
                    Bucket::Free(large, 300, 16);
                    EXPECT_EQ(pRoot->GetSlotsInUse(), 0u);
                    EXPECT_EQ(pBucket16->GetSlotsInUse(), 0u);
                    EXPECT_EQ(Bucket::AllocateBlock(200, 16), early);
                    void* small = Bucket::AllocateBlock(16, 16);
                    EXPECT_EQ(Bucket::GetAllocationSize(small), 16u);
                    Bucket::Free(small, 16, 16);
                    Bucket::Free(early, 200, 16);
                });
}

TEST(BucketDeath, RefusesMisuse)
{
    EXPECT_DEATH(std::thread([] { Bucket::CreateBucket(16, 4, 16); }).join(),
                 "Ensure that Bucket::Init\\(\\) is called before calling CreateBucket\\(\\)");
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     Bucket::Init(4, 0);
                 }).join(),
                 "m_bucketCount == 0");
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     for (int i = 0; i < 256; ++i) {
                         Bucket::CreateBucket(16, 1, 16);
                     }
                 }).join(),
                 "Bucket Capacity of: 256 exceeded");
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     Bucket::CreateBucket(24, 4, 16);
                 }).join(),
                 "slotSize % alignment == 0");
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     Bucket::CreateBucket(24, 4, 12);
                 }).join(),
                 "alignment & \\(alignment - 1\\)");
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     void* block = Bucket::Allocate(16, 16, 0).m_address;
                     Bucket::Free(block);
                     Bucket::Free(block);
                 }).join(),
                 "Attempting to free up an invalid slot");
    // A pointer inside a slab is never handed to the heap.
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     auto* block = static_cast<uint8_t*>(Bucket::Allocate(16, 16, 0).m_address);
                     Bucket::Free(block + 8);
                 }).join(),
                 "Attempting to free up an invalid slot");
}

TEST(BucketDeath, SizedReleaseRefusesBadBlocks)
{
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     Bucket::CreateBucket(48, 4, 16);
                     void* block = Bucket::AllocateBlock(48, 16);
                     Bucket::Free(block, 48, 16);
                     Bucket::Free(block, 48, 16);
                 }).join(),
                 "Attempting to free up an invalid slot");
    EXPECT_DEATH(std::thread([] {
                     Bucket::Init(4, 0);
                     Bucket::CreateBucket(48, 4, 16);
                     auto* block = static_cast<uint8_t*>(Bucket::AllocateBlock(48, 16));
                     Bucket::Free(block + 16, 32, 16);
                 }).join(),
                 "Attempting to free up an invalid slot");
}

// On the main thread Init also makes the shared bucket, which serves the
// shared flag from any thread under its mutex. Run in a child process of its
// own so that this process's main thread keeps no buckets.
TEST(BucketDeath, MainThreadInitMakesTheSharedBucket)
{
    EXPECT_EXIT(
        {
            Bucket::Init(8, 4);
            bool ok = true;
            std::vector<void*> shared;
            for (int i = 0; i < 5; ++i) {
                const AllocationRecord record = Bucket::Allocate(100, 16, Bucket::SHARED);
                ok = ok && (i < 4 ? record.m_kind == AllocationRecord::SLOT : record.m_kind == AllocationRecord::HEAP);
                ok = ok && record.m_bucket == AllocationRecord::SHARED_BUCKET;
                shared.push_back(record.m_address);
            }
            std::thread([&] {
                for (void* block : shared) {
                    Bucket::Free(block);
                }
                const AllocationRecord again = Bucket::Allocate(100, 16, Bucket::SHARED);
                ok = ok && again.m_kind == AllocationRecord::SLOT;
                Bucket::Free(again.m_address);
            }).join();
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_DEATH(
        {
            Bucket::Init(8, 4);
            std::thread([] {}).join();
            Bucket::Init(8, 4);
        },
        "m_bucketCount == 0");
}

struct Payload {
    vmk::vector<int> m_numbers;
    vmk::string m_text;
    vmk::map<int, vmk::string> m_names;
};

Payload MakePayload(int seed)
{
    Payload payload;
    for (int i = 0; i < 20; ++i) {
        payload.m_numbers.push_back(seed + i);
        payload.m_names[i] = vmk::string(40, static_cast<char>('a' + (seed + i) % 26));
    }
    payload.m_text = vmk::string(100, 'x');
    return payload;
}

bool PayloadIntact(const Payload& payload, int seed)
{
    bool ok = payload.m_numbers.size() == 20 && payload.m_text == vmk::string(100, 'x');
    for (int i = 0; ok && i < 20; ++i) {
        ok = payload.m_numbers[i] == seed + i &&
             payload.m_names.at(i) == vmk::string(40, static_cast<char>('a' + (seed + i) % 26));
    }
    return ok;
}

// Container memory made on a thread with buckets and dropped on another:
// while the owner runs, the slots go back through its remote list; after it
// has ended, its slabs wait for them and go when the last one is back.
TEST(BucketCrossThread, ContainersFreedOnAnotherThreadWhileTheOwnerRuns)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Payload> queue;
    bool producerDone = false;
    constexpr int COUNT = 300;

    std::thread producer([&] {
        buckettest::SetUpWorkerBuckets();
        for (int i = 0; i < COUNT; ++i) {
            Payload payload = MakePayload(i);
            if (i == 0) {
                EXPECT_EQ(Bucket::GetAllocationSize(payload.m_text.data()), 128u); // a slot, not a heap block
            }
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(payload));
            changed.notify_one();
        }
        std::unique_lock<std::mutex> lock(mutex);
        // Stay alive until the consumer has dropped everything.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return queue.empty(); }));
        producerDone = true;
        changed.notify_all();
    });

    int received = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (received < COUNT) {
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return !queue.empty(); }));
            Payload payload = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            EXPECT_TRUE(PayloadIntact(payload, received));
            ++received;
            {
                Payload dropped = std::move(payload); // freed here, on this thread
            }
            lock.lock();
            changed.notify_all();
        }
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return producerDone; }));
    }
    producer.join();
}

TEST(BucketCrossThread, BlocksOutliveTheirThread)
{
    const uint64_t retiredBefore = SimpleAllocator::GetRetiredCount();
    std::vector<Payload> kept;
    RunOnWorkerThread([&] {
        for (int i = 0; i < 10; ++i) {
            kept.push_back(MakePayload(i));
        }
    });
    // The worker's slabs are retired, not freed: the blocks are still good.
    EXPECT_GT(SimpleAllocator::GetRetiredCount(), retiredBefore);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(PayloadIntact(kept[i], i));
    }
    // This thread has no buckets; the copies come from the heap.
    std::vector<Payload> copies(kept.begin(), kept.end());
    kept.clear();
    EXPECT_EQ(SimpleAllocator::GetRetiredCount(), retiredBefore);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(PayloadIntact(copies[i], i));
    }
}

// A thread with a bucket of the same size must not take another thread's
// slot into its own cache when it releases it with the sized path: the slot
// goes back to its owner, and heap blocks to the heap.
TEST(BucketCrossThread, SizedReleaseOnAThreadWithTheSameBuckets)
{
    const auto setUp = [] {
        Bucket::Init(2, 0);
        Bucket::CreateBucket(16, 2, 16);
    };
    std::mutex mutex;
    std::condition_variable changed;
    void* handedOver = nullptr;
    void* kept = nullptr;
    bool released = false;
    // Made on this thread, which has no buckets: a heap block.
    void* fromTheHeap = vmk::allocator<uint8_t>().allocate(16);

    std::thread owner([&] {
        setUp();
        void* first = Bucket::AllocateBlock(16, 16);
        kept = Bucket::AllocateBlock(16, 16);
        std::unique_lock<std::mutex> lock(mutex);
        handedOver = first;
        changed.notify_all();
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; }));
        // The bucket is full but for the slot that came back.
        const AllocationRecord again = Bucket::Allocate(16, 16, 0);
        EXPECT_EQ(again.m_kind, AllocationRecord::SLOT);
        EXPECT_EQ(again.m_address, first);
        Bucket::Free(again.m_address, 16, 16);
        Bucket::Free(kept, 16, 16);
    });
    std::thread other([&] {
        setUp();
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return handedOver != nullptr; }));
        vmk::allocator<uint8_t>().deallocate(static_cast<uint8_t*>(handedOver), 16);
        vmk::allocator<uint8_t>().deallocate(static_cast<uint8_t*>(fromTheHeap), 16);
        const SimpleAllocator* pBucket16 = Bucket::GetBucketAllocator(1);
        EXPECT_EQ(pBucket16->GetSlotsInUse(), 0u);
        void* a = Bucket::AllocateBlock(16, 16);
        void* b = Bucket::AllocateBlock(16, 16);
        EXPECT_NE(a, handedOver);
        EXPECT_NE(b, handedOver);
        EXPECT_EQ(pBucket16->GetOverflowCount(), 0u);
        Bucket::Free(a, 16, 16);
        Bucket::Free(b, 16, 16);
        released = true;
        changed.notify_all();
    });
    other.join();
    owner.join();
}

// Threads that overflow their buckets and free each other's overflow blocks
// and heap blocks at the same time, then end (retiring their buckets) while
// the other may still be freeing: every block goes back once.
TEST(BucketCrossThread, ConcurrentOverflowFreesAcrossThreads)
{
    constexpr int ROUNDS = 200;
    std::mutex mutex;
    std::deque<void*> toFree[2];
    std::atomic<int> finished{0};
    const auto run = [&](int self) {
        Bucket::Init(2, 0);
        Bucket::CreateBucket(64, 2, 16);
        for (int round = 0; round < ROUNDS; ++round) {
            void* overflow = Bucket::Allocate(64, 16, 0).m_address;
            void* plain = Bucket::Allocate(4096, 16, 0).m_address;
            std::vector<void*> theirs;
            {
                std::lock_guard<std::mutex> lock(mutex);
                toFree[1 - self].push_back(overflow);
                toFree[1 - self].push_back(plain);
                theirs.assign(toFree[self].begin(), toFree[self].end());
                toFree[self].clear();
            }
            for (void* block : theirs) {
                Bucket::Free(block);
            }
        }
        finished.fetch_add(1);
        while (finished.load() < 2) {
            std::this_thread::yield();
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (void* block : toFree[self]) {
            Bucket::Free(block);
        }
        toFree[self].clear();
        // Leaving the thread retires its buckets.
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_TRUE(toFree[0].empty());
    EXPECT_TRUE(toFree[1].empty());
}

// Overflow blocks of one thread freed by another leave no trace in the
// owner's bookkeeping.
TEST(BucketCrossThread, OverflowBlocksFreedElsewhere)
{
    std::vector<void*> blocks;
    const SimpleAllocator* pBucket = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool published = false;
    bool freed = false;
    std::thread owner([&] {
        Bucket::Init(2, 0);
        std::vector<void*> made;
        for (int i = 0; i < 5; ++i) {
            made.push_back(Bucket::Allocate(200, 16, 0).m_address);
        }
        const SimpleAllocator* pRoot = Bucket::GetBucketAllocator(0);
        EXPECT_EQ(pRoot->GetLiveOverflowCount(), 3u);
        std::unique_lock<std::mutex> lock(mutex);
        blocks = made;
        pBucket = pRoot;
        published = true;
        changed.notify_all();
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return freed; }));
        EXPECT_EQ(pRoot->GetLiveOverflowCount(), 0u);
        EXPECT_EQ(pRoot->GetOverflowCount(), 3u);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return published; }));
        for (void* block : blocks) {
            EXPECT_EQ(Bucket::GetAllocationSize(block), 256u);
            Bucket::Free(block);
        }
        EXPECT_FALSE(pBucket->IsOverflowBlock(blocks.back()));
        freed = true;
        changed.notify_all();
    }
    owner.join();
}

} // namespace
