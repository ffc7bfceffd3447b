#include "libs/vmk/allocator/Bucket.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/allocator/SimpleAllocator.h"
#include "libs/vmk/allocator/SlabRegistry.h"

#include <atomic>
#include <malloc.h>
#include <mutex>
#include <new>

namespace vmk {

Bucket::SharedRecord Bucket::m_safeBuckets[Bucket::NUMBER_OF_BUCKETS];
std::atomic<uint64_t> Bucket::m_safeBucketCount{0};

namespace {

// The thread's bucket set; its size table is published to the fast paths
// through detail::t_bucketThread.
thread_local Bucket* t_pBucket = nullptr;

constexpr uint64_t ROOT_SLOT_SIZE = 256;
constexpr uint32_t BUCKET_FLAGS = SimpleAllocator::SINGLE_THREAD | SimpleAllocator::REGISTERED;
constexpr uint32_t SHARED_BUCKET_FLAGS =
    SimpleAllocator::SINGLE_THREAD | SimpleAllocator::LOCKED | SimpleAllocator::REGISTERED;

std::mutex g_bucketMutex;

uint64_t SlotAlignment(uint64_t slotSize, uint64_t alignment)
{
    if (alignment != 0) {
        return alignment;
    }
    const uint64_t lowest = slotSize & (~slotSize + 1);
    return lowest < Bucket::DEFAULT_ALIGNMENT ? lowest : Bucket::DEFAULT_ALIGNMENT;
}

AllocationRecord HeapBlock(uint64_t size, uint64_t alignment)
{
    AllocationRecord record;
    record.m_kind = AllocationRecord::HEAP;
    record.m_address =
        zun::HeapAllocateAligned(size, alignment > Bucket::DEFAULT_ALIGNMENT ? alignment : Bucket::DEFAULT_ALIGNMENT);
    return record;
}

} // namespace

AllocationRecord Bucket::AllocateShared(uint64_t size, uint64_t alignment, uint64_t sharedCount)
{
    const uint64_t wanted = alignment != 0 ? alignment : DEFAULT_ALIGNMENT;
    int64_t best = -1;
    for (uint64_t i = 0; i < sharedCount; ++i) {
        const SharedRecord& bucket = m_safeBuckets[i];
        if (bucket.m_slotSize >= size && bucket.m_alignment >= wanted &&
            (best < 0 || bucket.m_slotSize < m_safeBuckets[best].m_slotSize)) {
            best = static_cast<int64_t>(i);
        }
    }
    if (best < 0) {
        return HeapBlock(size, alignment);
    }
    const uint64_t bucketIndex = static_cast<uint64_t>(best);
    ZUN_ASSERT_MSG(m_safeBuckets[bucketIndex].m_pAllocator->GetSlotSize() >= size,
                   "Selected bucket too small for allocation, ensure Bucket::Init() is called before creating buckets");
    AllocationRecord block = m_safeBuckets[bucketIndex].m_pAllocator->Allocate();
    ZUN_ASSERT(block.m_address);
    block.m_bucket = AllocationRecord::SHARED_BUCKET + static_cast<int32_t>(bucketIndex);
    return block;
}

// Retires the thread's slabs when the thread ends.
struct BucketThreadGuard {
    bool m_armed = false;
    ~BucketThreadGuard()
    {
        if (m_armed) {
            Bucket::ReleaseThreadBuckets();
        }
    }
};

namespace {
thread_local BucketThreadGuard t_bucketGuard;
} // namespace

Bucket::Bucket()
{
    for (auto& table : m_sizeTable) {
        for (uint16_t& entry : table) {
            entry = NO_BUCKET;
        }
    }
    for (auto& table : m_tableAllocators) {
        for (SimpleAllocator*& entry : table) {
            entry = &detail::g_noBucketAllocator.m_allocator;
        }
    }
}

void Bucket::SetTableEntry(uint32_t alignmentClass, uint64_t size, uint16_t bucketIndex)
{
    m_sizeTable[alignmentClass][size - 1] = bucketIndex;
    m_tableAllocators[alignmentClass][size - 1] = m_buckets[bucketIndex].m_pAllocator;
}

void Bucket::Init(uint64_t rootSlotCount, uint64_t sharedSlotCount)
{
    Bucket* pBucket = t_pBucket;
    ZUN_ASSERT(pBucket == nullptr || pBucket->m_bucketCount == 0);
    if (zun::this_thread::IsMainThread()) {
        ZUN_ASSERT(m_safeBucketCount.load(std::memory_order_acquire) == 0);
        std::lock_guard<std::mutex> lock(g_bucketMutex);
        auto* pShared = new SimpleAllocator(sharedSlotCount, ROOT_SLOT_SIZE, SHARED_BUCKET_FLAGS, DEFAULT_ALIGNMENT);
        m_safeBuckets[0] = SharedRecord{pShared, ROOT_SLOT_SIZE, DEFAULT_ALIGNMENT};
        m_safeBucketCount.store(1, std::memory_order_release);
    }
    pBucket = new (zun::HeapAllocateAligned(sizeof(Bucket), alignof(Bucket) > 16 ? alignof(Bucket) : 16)) Bucket();
    t_pBucket = pBucket;
    t_bucketGuard.m_armed = true;
    detail::t_bucketThread.m_ownerId = detail::CurrentAllocatorThread();
    detail::t_bucketThread.m_pTable = &pBucket->m_tableAllocators[0][0];
    pBucket->AddBucket(ROOT_SLOT_SIZE, rootSlotCount, DEFAULT_ALIGNMENT);
    // The root serves every size of the table that its alignment allows.
    for (uint32_t alignmentClass = 0; alignmentClass < ALIGNMENT_CLASSES; ++alignmentClass) {
        if ((uint64_t(1) << alignmentClass) <= DEFAULT_ALIGNMENT) {
            for (uint64_t size = 1; size <= MAX_TABLE_SIZE; ++size) {
                pBucket->SetTableEntry(alignmentClass, size, 0);
            }
        }
    }
}

uint32_t Bucket::CreateBucket(uint64_t slotSize, uint64_t slotCount, uint64_t alignment)
{
    ZUN_ASSERT(slotSize);
    ZUN_ASSERT(alignment == 0 || (alignment & (alignment - 1)) == 0);
    ZUN_ASSERT(alignment == 0 || slotSize % alignment == 0);
    Bucket* pBucket = t_pBucket;
    ZUN_ASSERT_MSG(pBucket != nullptr && pBucket->m_bucketCount > 0,
                   "Ensure that Bucket::Init() is called before calling CreateBucket()");
    const uint64_t entry = pBucket->m_bucketCount;
    ZUN_ASSERT_MSG(entry < NUMBER_OF_BUCKETS, "Bucket Capacity of: %u exceeded", NUMBER_OF_BUCKETS);
    const uint32_t index = pBucket->AddBucket(slotSize, slotCount, alignment);

    // Each size maps to the bucket with the smallest slot that holds it and
    // is aligned enough for the class; of equal slot sizes the later wins.
    if (slotSize < MAX_TABLE_SIZE) {
        const uint64_t slotAlignment = pBucket->m_buckets[index].m_slotAlignment;
        for (uint32_t alignmentClass = 0; alignmentClass < ALIGNMENT_CLASSES; ++alignmentClass) {
            if ((uint64_t(1) << alignmentClass) > slotAlignment) {
                break;
            }
            uint16_t* pTable = pBucket->m_sizeTable[alignmentClass];
            for (uint64_t size = slotSize; size >= 1; --size) {
                const uint16_t current = pTable[size - 1];
                if (current != NO_BUCKET && pBucket->m_buckets[current].m_slotSize < slotSize) {
                    break;
                }
                pBucket->SetTableEntry(alignmentClass, size, static_cast<uint16_t>(index));
            }
        }
    }
    return index;
}

uint32_t Bucket::AddBucket(uint64_t slotSize, uint64_t slotCount, uint64_t alignment)
{
    const uint64_t storeAlignment = alignment > DEFAULT_ALIGNMENT ? alignment : DEFAULT_ALIGNMENT;
    auto* pAllocator = new SimpleAllocator(slotCount, slotSize, BUCKET_FLAGS, storeAlignment);
    pAllocator->BindToCurrentThread();
    const auto index = static_cast<uint32_t>(m_bucketCount);
    Record& record = m_buckets[index];
    record.m_pAllocator = pAllocator;
    record.m_pFirst = static_cast<const uint8_t*>(pAllocator->GetFirstSlot());
    record.m_pEnd = record.m_pFirst + slotCount * slotSize;
    record.m_slotSize = pAllocator->GetSlotSize();
    record.m_alignment = alignment;
    record.m_slotAlignment = SlotAlignment(slotSize, alignment);
    record.m_kind = 0;
    ++m_bucketCount;
    if (slotSize > m_maxSlotSize) {
        m_maxSlotSize = slotSize;
    }
    return index;
}

inline int Bucket::Route(uint64_t size, uint64_t alignment) const
{
    const uint64_t wanted = alignment != 0 ? alignment : DEFAULT_ALIGNMENT;
    const auto alignmentClass = static_cast<uint32_t>(__builtin_ctzll(wanted));
    if (size - 1 < MAX_TABLE_SIZE && alignmentClass < ALIGNMENT_CLASSES) [[likely]] {
        const uint16_t entry = m_sizeTable[alignmentClass][size - 1];
        return entry != NO_BUCKET ? entry : -1;
    }
    return Search(size, wanted);
}

int Bucket::Search(uint64_t size, uint64_t wanted) const
{
    if (size > m_maxSlotSize) {
        return -1;
    }
    int best = -1;
    for (uint64_t i = 0; i < m_bucketCount; ++i) {
        const Record& record = m_buckets[i];
        if (record.m_slotSize >= size && record.m_slotAlignment >= wanted &&
            (best < 0 || record.m_slotSize < m_buckets[best].m_slotSize)) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

AllocationRecord Bucket::Allocate(uint64_t size, uint64_t alignment, uint32_t flags)
{
    ZUN_ASSERT(alignment == 0 || (alignment & (alignment - 1)) == 0);
    if (!(flags & SHARED)) {
        if (const Bucket* pBucket = t_pBucket) {
            const int bucketIndex = pBucket->Route(size, alignment);
            if (bucketIndex >= 0) {
                ZUN_ASSERT_MSG(pBucket->m_buckets[bucketIndex].m_slotSize >= size,
                               "Selected bucket too small for allocation, ensure Bucket::Init() is called before "
                               "creating buckets");
                AllocationRecord block = pBucket->m_buckets[bucketIndex].m_pAllocator->AllocateOwned();
                ZUN_ASSERT(block.m_address);
                block.m_bucket = bucketIndex;
                return block;
            }
        }
    } else if (const uint64_t sharedCount = m_safeBucketCount.load(std::memory_order_acquire); sharedCount > 0) {
        return AllocateShared(size, alignment, sharedCount);
    }
    return HeapBlock(size, alignment);
}

void* Bucket::AllocateBlockSlow(uint64_t size, uint64_t alignment)
{
    // A bucket whose cache is empty, sizes and alignment classes outside the
    // table, table entries without a bucket, threads without buckets.
    if (const Bucket* pBucket = t_pBucket) {
        if (const int bucketIndex = pBucket->Route(size, alignment); bucketIndex >= 0) {
            void* address = pBucket->m_buckets[bucketIndex].m_pAllocator->AllocateOwnedAddress();
            ZUN_ASSERT(address);
            return address;
        }
    }
    return zun::HeapAllocateAligned(size, alignment > DEFAULT_ALIGNMENT ? alignment : DEFAULT_ALIGNMENT);
}

void Bucket::FreeOutOfLine(void* address)
{
    Free(address);
}

void Bucket::FreeSlow(void* address, SimpleAllocator* pOwner)
{
    if (pOwner != nullptr) {
        pOwner->Free(address);
        return;
    }
    if (address == nullptr) {
        return;
    }
    if (SimpleAllocator::AnyOverflowLive() && SimpleAllocator::FreeOverflowBlock(address)) {
        return;
    }
    zun::HeapFreeAligned(address);
}

uint64_t Bucket::GetAllocationSize(const void* address)
{
    if (address == nullptr) {
        return 0;
    }
    if (const SimpleAllocator* pOwner = slabregistry::Find(address)) {
        return pOwner->GetSlotSize();
    }
    if (SimpleAllocator::AnyOverflowLive()) {
        if (const uint64_t slotSize = SimpleAllocator::GetOverflowSlotSize(address)) {
            return slotSize;
        }
    }
    return malloc_usable_size(const_cast<void*>(address));
}

void Bucket::ReportUsage()
{
    std::lock_guard<std::mutex> lock(g_bucketMutex);
}

uint64_t Bucket::GetBucketCount()
{
    const Bucket* pBucket = t_pBucket;
    return pBucket != nullptr ? pBucket->m_bucketCount : 0;
}

const SimpleAllocator* Bucket::GetBucketAllocator(uint32_t index)
{
    const Bucket* pBucket = t_pBucket;
    ZUN_ASSERT(pBucket != nullptr && index < pBucket->m_bucketCount);
    return pBucket->m_buckets[index].m_pAllocator;
}

void Bucket::ReleaseThreadBuckets()
{
    Bucket* pBucket = t_pBucket;
    if (pBucket == nullptr) {
        return;
    }
    // Later frees on this thread find the slabs through the page map, like
    // any other thread's; later allocations go to the heap.
    t_pBucket = nullptr;
    detail::t_bucketThread.m_pTable = detail::g_noBucketTable.m_entries;
    for (uint64_t i = 0; i < pBucket->m_bucketCount; ++i) {
        SimpleAllocator::Retire(pBucket->m_buckets[i].m_pAllocator);
    }
    pBucket->~Bucket();
    zun::HeapFreeAligned(pBucket);
}

} // namespace vmk
