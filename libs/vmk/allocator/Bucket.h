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
//   and the owner takes it back; the owner alone touches its bitmap;
// - when a thread ends, its slabs are retired instead of destroyed: each one
//   lives until its last slot has come back, from whichever thread;
// - overflow blocks are heap blocks, found through a process-wide index.
// The allocator's own bookkeeping (slabs, bitmaps, caches, the overflow sets
// and index) comes from the heap directly and never re-enters the buckets.

#include "libs/vmk/allocator/AllocationRecord.h"

#include <atomic>
#include <cstdint>

namespace vmk {

class SimpleAllocator;

class Bucket {
public:
    static constexpr uint32_t NUMBER_OF_BUCKETS = 256;
    static constexpr uint64_t MAX_TABLE_SIZE = 256;
    // Allocate flag: use the process-wide shared buckets.
    static constexpr uint32_t SHARED = 4;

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
    // The slot size of a bucket block, else the heap block's usable size.
    static uint64_t GetAllocationSize(const void* address);
    static void ReportUsage();

    // The calling thread's buckets, for statistics and tests.
    static uint64_t GetBucketCount();
    static const SimpleAllocator* GetBucketAllocator(uint32_t index);

private:
    friend struct BucketThreadGuard;

    static constexpr uint32_t ALIGNMENT_CLASSES = 7; // 1 to 64 bytes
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

    Bucket();
    int Route(uint64_t size, uint64_t alignment) const;
    int Search(uint64_t size, uint64_t wanted) const;
    void SetTableEntry(uint32_t alignmentClass, uint64_t size, uint16_t bucketIndex);
    uint32_t AddBucket(uint64_t slotSize, uint64_t slotCount, uint64_t alignment);
    static void ReleaseThreadBuckets();
    static AllocationRecord AllocateShared(uint64_t size, uint64_t alignment, uint64_t sharedCount);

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
    // The same table as allocators, one load shorter for AllocateBlock.
    SimpleAllocator* m_tableAllocators[ALIGNMENT_CLASSES][MAX_TABLE_SIZE];
};

} // namespace vmk
