#pragma once
// Small blocks from per-thread sets of fixed-size slots.
//
// A thread that does heavy work calls Init once and then CreateBucket for
// each slot size it wants; every other thread has no buckets and its requests
// go straight to the heap. Requests of up to 256 bytes find their bucket
// through a size table (one per alignment class, so a bucket serves a request
// only when its slots are at least as aligned as asked); larger or unusual
// requests search the buckets, and a full bucket overflows to the heap.
//
// Which memory may use the buckets: all of it, the engine's containers and
// SQLite included, on any thread that has buckets, because a bucket block may
// be freed on any thread and may outlive its thread:
// - every slab sits on pages of its own that a process-wide page map leads
//   back to its allocator, so Free finds the owner of any slot from any thread
//   (and never hands a pointer inside a slab to the heap);
// - a slot freed on another thread goes onto its owner's lock-free remote list
//   and the owner takes it back; the owner alone touches its slot flags;
// - when a thread ends, its slabs are retired instead of destroyed: each one
//   lives until its last slot has come back, from whichever thread;
// - overflow blocks are heap blocks, found through a process-wide index.
// The allocator's own bookkeeping (slabs, flags, caches, the overflow sets
// and index) comes from the heap directly and never re-enters the buckets.
//
// The common case (a container's block of up to 256 bytes on a thread with
// buckets) is inline here: the size table is reached through plain
// thread-local data, allocation pops the bucket's free-slot cache, and a
// release that knows the block's size and alignment (as containers do) tries
// the bucket that size maps to by its slot range, which is the owner check,
// before any page lookup. No lock and no atomic read-modify-write on the
// owner's path.

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/allocator/AllocationRecord.h"
#include "libs/vmk/allocator/SimpleAllocator.h"
#include "libs/vmk/allocator/SlabRegistry.h"

#include <atomic>
#include <cstdint>

namespace vmk {

namespace detail {
// Entries of a size table: 7 alignment classes of 256 sizes.
inline constexpr uint64_t BUCKET_TABLE_ENTRIES = 7 * 256;
} // namespace detail

class Bucket {
public:
    static constexpr uint32_t NUMBER_OF_BUCKETS = 256;
    static constexpr uint64_t MAX_TABLE_SIZE = 256;
    // Allocate flag: use the process-wide shared buckets.
    static constexpr uint32_t SHARED = 4;
    // What alignment 0 asks for, and the least any block gets.
    static constexpr uint64_t DEFAULT_ALIGNMENT = 16;

    // The calling thread's first bucket call: bucket 0 holds `rootSlotCount`
    // slots of 256 bytes. On the main thread it also makes the shared bucket.
    static void Init(uint64_t rootSlotCount, uint64_t sharedSlotCount);
    // Adds a bucket to the calling thread's set; returns its index.
    static uint32_t CreateBucket(uint64_t slotSize, uint64_t slotCount, uint64_t alignment);

    // `alignment` is 0 (meaning 16) or a power of two.
    static AllocationRecord Allocate(uint64_t size, uint64_t alignment, uint32_t flags);
    // Allocate with flags 0, for callers that only want the address.
    static void* AllocateBlock(uint64_t size, uint64_t alignment);
    // Any block of Allocate or of the heap, from any thread; null is ignored.
    static void Free(void* address);
    // Free for a block of AllocateBlock(size, alignment) with the same
    // arguments (what a container knows when it gives a block back): the
    // bucket that the size table names for them is tried first.
    static void Free(void* address, uint64_t size, uint64_t alignment);
    // The slot size of a bucket block, else the heap block's usable size.
    static uint64_t GetAllocationSize(const void* address);
    static void ReportUsage();

    // The calling thread's buckets, for statistics and tests.
    static uint64_t GetBucketCount();
    static const SimpleAllocator* GetBucketAllocator(uint32_t index);

private:
    friend struct BucketThreadGuard;

    static constexpr uint32_t ALIGNMENT_CLASSES = 7; // 1 to 64 bytes
    static_assert(ALIGNMENT_CLASSES * MAX_TABLE_SIZE == detail::BUCKET_TABLE_ENTRIES);
    static constexpr uint16_t NO_BUCKET = 0xFFFF;

    struct Record {
        SimpleAllocator* m_pAllocator = nullptr;
        const uint8_t* m_pFirst = nullptr;
        const uint8_t* m_pEnd = nullptr;
        uint64_t m_slotSize = 0;
        uint64_t m_alignment = 0; // as requested
        // What the slots are guaranteed: the requested alignment, or for 0
        // what the slot size gives on a 16-byte aligned slab.
        uint64_t m_slotAlignment = 0;
        uint32_t m_kind = 0; // 0 thread bucket, 4 shared
    };

    // Size tables are kept per alignment class: log2 of the alignment asked
    // (0 asks for 16).
    static uint32_t AlignmentClass(uint64_t alignment)
    {
        return static_cast<uint32_t>(__builtin_ctzll(alignment != 0 ? alignment : DEFAULT_ALIGNMENT));
    }

    Bucket();
    int Route(uint64_t size, uint64_t alignment) const;
    int Search(uint64_t size, uint64_t wanted) const;
    void SetTableEntry(uint32_t alignmentClass, uint64_t size, uint16_t bucketIndex);
    uint32_t AddBucket(uint64_t slotSize, uint64_t slotCount, uint64_t alignment);
    static void ReleaseThreadBuckets();
    static AllocationRecord AllocateShared(uint64_t size, uint64_t alignment, uint64_t sharedCount);
    static void* AllocateBlockSlow(uint64_t size, uint64_t alignment);
    static void FreeSlow(void* address, SimpleAllocator* pOwner);
    // Free(address), kept out of the sized release's inline code.
    static void FreeOutOfLine(void* address);

    // The shared buckets: made once, on the main thread, and kept for the
    // life of the process (their blocks may be freed by exit handlers on any
    // thread). Each is a LOCKED allocator.
    struct SharedRecord {
        SimpleAllocator* m_pAllocator;
        uint64_t m_slotSize;
        uint64_t m_alignment;
    };
    static SharedRecord m_safeBuckets[NUMBER_OF_BUCKETS];
    static std::atomic<uint64_t> m_safeBucketCount;

    Record m_buckets[NUMBER_OF_BUCKETS];
    uint64_t m_bucketCount = 0;
    uint64_t m_maxSlotSize = 0;
    uint16_t m_sizeTable[ALIGNMENT_CLASSES][MAX_TABLE_SIZE];
    // The same table as allocators, for the fast paths (through
    // t_bucketThread).
    SimpleAllocator* m_tableAllocators[ALIGNMENT_CLASSES][MAX_TABLE_SIZE];
};

namespace detail {
// The size table of a thread without buckets: every entry names an allocator
// that never serves, so both fast paths fall through to their slow paths.
union NoBucketAllocator {
    SimpleAllocator m_allocator;
    constexpr NoBucketAllocator()
        : m_allocator(SimpleAllocator::EmptyTag{})
    {
    }
    // Never destroyed: other threads' tables point at it until the end.
    ~NoBucketAllocator() {}
};
inline constinit NoBucketAllocator g_noBucketAllocator;
struct NoBucketTable {
    SimpleAllocator* m_entries[BUCKET_TABLE_ENTRIES];
    constexpr NoBucketTable()
        : m_entries{}
    {
        for (SimpleAllocator*& entry : m_entries) {
            entry = &g_noBucketAllocator.m_allocator;
        }
    }
};
inline constinit const NoBucketTable g_noBucketTable;

// What the allocation and release fast paths need of the calling thread,
// plain thread-local data reached without an initialisation guard.
struct BucketThreadState {
    // The allocator serving each (alignment class, size) of the size table;
    // an entry no bucket serves, or every entry on a thread without buckets,
    // names g_noBucketAllocator.
    SimpleAllocator* const* m_pTable = g_noBucketTable.m_entries;
    // The owner token of this thread's allocators; no allocator carries the
    // value of a thread without buckets.
    uint64_t m_ownerId = ~uint64_t(0);
};
inline constinit thread_local BucketThreadState t_bucketThread;
} // namespace detail

inline void* Bucket::AllocateBlock(uint64_t size, uint64_t alignment)
{
    const uint32_t alignmentClass = AlignmentClass(alignment);
    if (size - 1 < MAX_TABLE_SIZE && alignmentClass < ALIGNMENT_CLASSES) [[likely]] {
        SimpleAllocator* pAllocator = detail::t_bucketThread.m_pTable[alignmentClass * MAX_TABLE_SIZE + size - 1];
        if (pAllocator->HasCachedSlot()) [[likely]] {
            return pAllocator->PopCached();
        }
    }
    // An empty cache, sizes and alignments outside the table, threads
    // without buckets.
    return AllocateBlockSlow(size, alignment);
}

inline void Bucket::Free(void* address, uint64_t size, uint64_t alignment)
{
    // The block most likely sits in the bucket that served its size; the
    // range check of that allocator is the owner check. Unlike the page
    // lookup, it finds the allocator without reading anything at an address
    // worked out from the block's, so the cache updates (and the next
    // allocation, which reads them) do not wait for such reads.
    const uint32_t alignmentClass = AlignmentClass(alignment);
    if (size - 1 < MAX_TABLE_SIZE && alignmentClass < ALIGNMENT_CLASSES) [[likely]] {
        SimpleAllocator* pAllocator = detail::t_bucketThread.m_pTable[alignmentClass * MAX_TABLE_SIZE + size - 1];
        if (pAllocator->TryReleaseOwned(address)) [[likely]] {
            return;
        }
    }
    FreeOutOfLine(address);
}

inline void Bucket::Free(void* address)
{
    // A slot of one of the calling thread's own buckets goes straight back
    // to its cache, a heap block straight to the heap; everything else
    // (overflow blocks, other threads' slots, double releases) takes the
    // full path.
    SimpleAllocator* pOwner = slabregistry::Find(address);
    if (pOwner != nullptr) {
        if (pOwner->IsOwnedBy(detail::t_bucketThread.m_ownerId) && pOwner->TryReleaseOwned(address)) [[likely]] {
            return;
        }
    } else if (!SimpleAllocator::AnyOverflowLive()) {
        // A heap block (or null), the whole story on a thread without buckets.
        zun::HeapFreeAligned(address);
        return;
    }
    FreeSlow(address, pOwner);
}

} // namespace vmk
