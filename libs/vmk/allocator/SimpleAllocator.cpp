#include "libs/vmk/allocator/SimpleAllocator.h"

#include "libs/heap/HeapInterface.h"
#include "libs/vmk/allocator/HeapDirectAllocator.h"
#include "libs/vmk/allocator/SlabRegistry.h"

#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>

namespace vmk {

namespace detail {

std::atomic<uint64_t> g_liveOverflowBlocks{0};

namespace {
std::atomic<uint64_t> g_nextAllocatorThreadId{1};
} // namespace

uint64_t AssignAllocatorThreadId()
{
    t_allocatorThreadId = g_nextAllocatorThreadId.fetch_add(1, std::memory_order_relaxed);
    return t_allocatorThreadId;
}

void FillBytesOutOfLine(uint8_t* pBytes, uint64_t size, uint8_t value)
{
    // Below 16 bytes, two overlapping words; the rest is memset's.
    uint8_t* pEnd = pBytes + size;
    if (size - 8 < 8) {
        const uint64_t word = 0x0101010101010101ull * value;
        memcpy(pBytes, &word, 8);
        memcpy(pEnd - 8, &word, 8);
    } else if (size - 4 < 4) {
        const uint32_t word = 0x01010101u * value;
        memcpy(pBytes, &word, 4);
        memcpy(pEnd - 4, &word, 4);
    } else {
        memset(pBytes, value, size);
    }
}

} // namespace detail

struct SimpleAllocator::Lock {
    std::mutex m_mutex;
};

namespace {

using OverflowIndex = std::unordered_map<void*, SimpleAllocator*, std::hash<void*>, std::equal_to<void*>,
                                         HeapDirectAllocator<std::pair<void* const, SimpleAllocator*>>>;

// Which allocator made each live overflow block, split by address into
// shards with a lock each. While any overflow block is live, every free of a
// block that is not a slot looks here, on every thread; one lock for the
// process would make the threads that free large blocks wait on each other.
struct alignas(64) OverflowShard {
    std::mutex m_mutex;
    OverflowIndex m_index;
};

constexpr uint32_t OVERFLOW_SHARD_BITS = 6;
constexpr uint32_t OVERFLOW_SHARD_COUNT = 1u << OVERFLOW_SHARD_BITS;

// Never destroyed: blocks may be freed by exit handlers that run after every
// static destructor.
OverflowShard* GetOverflowShards()
{
    alignas(OverflowShard) static unsigned char s_storage[sizeof(OverflowShard) * OVERFLOW_SHARD_COUNT];
    static OverflowShard* s_pShards = [] {
        auto* pShards = reinterpret_cast<OverflowShard*>(s_storage);
        for (uint32_t i = 0; i < OVERFLOW_SHARD_COUNT; ++i) {
            new (&pShards[i]) OverflowShard();
        }
        return pShards;
    }();
    return s_pShards;
}

OverflowShard& ShardOf(const void* address)
{
    // Heap blocks are 16-byte aligned at least; the multiply spreads the rest.
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) >> 4;
    return GetOverflowShards()[(key * 0x9E3779B97F4A7C15ull) >> (64 - OVERFLOW_SHARD_BITS)];
}

// Retired allocators with live slots. The list keeps them reachable from
// static data (the slab lookup lives outside the heap), and its mutex
// serialises their frees, since they no longer have an owner.
std::mutex g_orphanMutex;
SimpleAllocator* g_pRetiredHead = nullptr;
uint64_t g_retiredCount = 0;

// Where the flags and the free-slot cache start in a page, relative to the
// first slot. A load that shares the low 12 address bits with an older store
// still in flight waits for it; lined up with each other (as page-aligned
// heap blocks would be), the loads of taking a slot wait on the release that
// has just filled the slot, cleared its flag and pushed it, which is the
// pattern of a block allocated and released over and over.
constexpr uint64_t FLAGS_PAGE_OFFSET = 0x440;
constexpr uint64_t CACHE_PAGE_OFFSET = 0x840;

// The first address from `from` on whose offset in its page is that of
// `anchor` plus `offset`.
uintptr_t AtPageOffset(uintptr_t from, const void* anchor, uint64_t offset)
{
    return from + ((reinterpret_cast<uintptr_t>(anchor) + offset - from) & (slabregistry::PAGE_SIZE - 1));
}

// Overflow blocks go back to the heap by the rule they were taken with.
void ReleaseHeapBlock(void* address, bool unaligned)
{
    if (unaligned) {
        zun::GetHeapInterface()->Free(address);
    } else {
        zun::GetHeapInterface()->FreeAligned(address);
    }
}

uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

SimpleAllocator::SimpleAllocator(uint64_t slotCount, uint64_t slotSize, uint32_t flags, uint64_t alignment)
    : m_granuleShift(slotSize != 0 ? static_cast<uint64_t>(__builtin_ctzll(slotSize)) : 0)
    , m_granuleCount((slotCount * slotSize) >> m_granuleShift)
    , m_slotSize(slotSize)
    , m_flags(flags)
    , m_storeSize(slotCount)
    , m_storeBytes(slotCount * slotSize)
    , m_alignment(alignment)
{
    ZUN_ASSERT(slotSize > 0);
    ZUN_ASSERT(alignment == 0 || (alignment & (alignment - 1)) == 0);
    ZUN_ASSERT_MSG(slotCount == 0 || (m_storeBytes / slotCount == slotSize && m_storeBytes <= 0xFFFFFFFFu),
                   "Slab of %llu slots of %llu bytes is too large", static_cast<unsigned long long>(slotCount),
                   static_cast<unsigned long long>(slotSize));
    // Wraps to 0 for one-byte slots, which SlotIndex treats apart.
    m_divisorMagic = ~uint64_t(0) / slotSize + 1;

    if (flags & REGISTERED) {
        // Whole pages of its own, so the page lookup can name this allocator.
        const uint64_t bytes = RoundUp(m_storeBytes, slabregistry::PAGE_SIZE);
        const uint64_t storeAlignment = alignment > slabregistry::PAGE_SIZE ? alignment : slabregistry::PAGE_SIZE;
        m_store = zun::HeapAllocateAligned(bytes > 0 ? bytes : slabregistry::PAGE_SIZE, storeAlignment);
        m_aligned = static_cast<uint8_t*>(m_store);
    } else if (alignment != 0) {
        m_store = zun::HeapAllocateAligned(m_storeBytes + alignment, 16);
        const auto raw = reinterpret_cast<uintptr_t>(m_store);
        m_aligned = reinterpret_cast<uint8_t*>((raw / alignment + 1) * alignment);
        ZUN_ASSERT(reinterpret_cast<uintptr_t>(m_aligned) % alignment == 0);
    } else {
        m_store = zun::HeapAllocateAligned(m_storeBytes > 0 ? m_storeBytes : 1, 16);
        m_aligned = static_cast<uint8_t*>(m_store);
    }

    // The flags, the cache and the remote links in one block, placed off
    // the slab's page offsets and off each other's (see CACHE_PAGE_OFFSET).
    const uint64_t flagBytes = RoundUp(m_granuleCount, sizeof(uint8_t*));
    const uint64_t cacheBytes = slotCount * sizeof(FreeSlot);
    const uint64_t remoteBytes = (flags & LOCKED) ? 0 : slotCount * sizeof(uint32_t);
    const uint64_t blockBytes = 2 * slabregistry::PAGE_SIZE + flagBytes + cacheBytes + remoteBytes;
    m_pBookkeeping = zun::HeapAllocateAligned(blockBytes, 16);
    const uintptr_t flagArray = AtPageOffset(reinterpret_cast<uintptr_t>(m_pBookkeeping), m_aligned, FLAGS_PAGE_OFFSET);
    const uintptr_t cache = AtPageOffset(flagArray + flagBytes, m_aligned, CACHE_PAGE_OFFSET);
    // Only the flags need a start value; the padding is never touched.
    m_allocationFlags = reinterpret_cast<SlotState*>(flagArray);
    memset(m_allocationFlags, 0, flagBytes);
    m_pFreeSlots = reinterpret_cast<FreeSlot*>(cache);
    m_pFreeTop = m_pFreeSlots;
    if (flags & LOCKED) {
        m_pLock = new (zun::HeapAllocateAligned(sizeof(Lock), alignof(Lock) > 16 ? alignof(Lock) : 16)) Lock();
    } else {
        m_pRemoteNext = reinterpret_cast<uint32_t*>(cache + cacheBytes);
    }
    if ((flags & REGISTERED) && m_storeBytes > 0) {
        slabregistry::Register(m_aligned, RoundUp(m_storeBytes, slabregistry::PAGE_SIZE), this);
    }
}

SimpleAllocator::~SimpleAllocator()
{
    if ((m_flags & REGISTERED) && m_storeBytes > 0) {
        slabregistry::Unregister(m_aligned, RoundUp(m_storeBytes, slabregistry::PAGE_SIZE));
    }
    // A free on another thread drops its count only once it no longer
    // reads this allocator, so at 0 nothing else can reach it. Otherwise every
    // shard is searched; taking each shard's lock also waits out a free that
    // is still reading this allocator there.
    if (m_liveOverflow.load(std::memory_order_acquire) != 0) {
        OverflowShard* pShards = GetOverflowShards();
        for (uint32_t i = 0; i < OVERFLOW_SHARD_COUNT; ++i) {
            std::lock_guard<std::mutex> lock(pShards[i].m_mutex);
            OverflowIndex& index = pShards[i].m_index;
            for (auto it = index.begin(); it != index.end();) {
                if (it->second != this) {
                    ++it;
                    continue;
                }
                void* address = it->first;
                it = index.erase(it);
                m_liveOverflow.fetch_sub(1, std::memory_order_relaxed);
                detail::g_liveOverflowBlocks.fetch_sub(1, std::memory_order_relaxed);
                // A retired allocator's overflow blocks belong to whoever
                // still holds them; they go back to the heap as plain blocks.
                if (!m_retired) {
                    ReleaseOverflowBlock(address);
                }
            }
        }
    }
    zun::HeapFreeAligned(m_store);
    zun::HeapFreeAligned(m_pBookkeeping);
    if (m_pLock != nullptr) {
        m_pLock->~Lock();
        zun::HeapFreeAligned(m_pLock);
    }
}

void SimpleAllocator::BindToCurrentThread()
{
    m_thread = detail::CurrentAllocatorThread();
    m_bound = true;
    if (!(m_flags & LOCKED)) {
        m_ownerToken.store(m_thread, std::memory_order_relaxed);
    }
}

AllocationRecord SimpleAllocator::Allocate()
{
    if (m_flags & LOCKED) {
        std::lock_guard<std::mutex> lock(m_pLock->m_mutex);
        return AllocateOwned();
    }
    const uint64_t currentThread = detail::CurrentAllocatorThread();
    if (!m_bound) {
        BindToCurrentThread();
    }
    ZUN_ASSERT_MSG(m_thread == currentThread, "Unsafe allocator: %p accessed from multiple threads: BlockSize:%zu !",
                   static_cast<void*>(this), static_cast<size_t>(m_slotSize));
    return AllocateOwned();
}

AllocationRecord SimpleAllocator::AllocateUncached()
{
    if (m_pRemoteNext != nullptr) {
        const uint64_t head = m_remoteHead.load(std::memory_order_relaxed);
        if ((head & REMOTE_EMPTY) != REMOTE_EMPTY) {
            DrainRemote(m_remoteHead.exchange(REMOTE_EMPTY, std::memory_order_acquire));
            if (m_pFreeTop != m_pFreeSlots) {
                return AllocateOwned();
            }
        }
    }
    if (m_fresh < m_storeSize) {
        // The cache is empty, so every slot below m_fresh is in use.
        const uint64_t slot = m_fresh++;
        SlotFlag(slot) = SlotState::IN_USE;
        NotePeak();
        AllocationRecord record;
        record.m_kind = AllocationRecord::SLOT;
        record.m_address = SlotAddress(slot);
        record.m_slot = slot;
        return record;
    }
    return AllocateOverflow();
}

AllocationRecord SimpleAllocator::AllocateOverflow()
{
    ZUN_ASSERT(!(m_flags & NO_OVERFLOW));
    zun::HeapInterface* pHeap = zun::GetHeapInterface();
    void* newSlotAddress = (m_alignment == 0 || (m_flags & UNALIGNED_OVERFLOW)) ? pHeap->Allocate(m_slotSize)
                                                                                 : pHeap->AllocateAligned(m_slotSize, m_alignment);
    ZUN_ASSERT_MSG(newSlotAddress, "Cannot allocate %i bytes from heap for overflow", static_cast<int>(m_slotSize));
    uint64_t liveBefore;
    {
        OverflowShard& shard = ShardOf(newSlotAddress);
        std::lock_guard<std::mutex> lock(shard.m_mutex);
        shard.m_index[newSlotAddress] = this;
        liveBefore = m_liveOverflow.fetch_add(1, std::memory_order_relaxed);
        detail::g_liveOverflowBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    // The owner's (or, for LOCKED, under the allocator's lock).
    ++m_overflowCount;
    NotePeak();
    AllocationRecord record;
    record.m_kind = AllocationRecord::HEAP;
    record.m_address = newSlotAddress;
    record.m_slot = m_storeSize + liveBefore;
    return record;
}

void SimpleAllocator::ReleaseOverflowBlock(void* address)
{
    ReleaseHeapBlock(address, m_alignment == 0 || (m_flags & UNALIGNED_OVERFLOW));
}

void SimpleAllocator::ReleaseSlot(uint64_t slot, const void* address)
{
    ZUN_ASSERT_MSG(m_store && slot < m_storeSize && SlotFlag(slot) == SlotState::IN_USE &&
                       static_cast<const uint8_t*>(address) == SlotAddress(slot),
                   "Attempting to free up an invalid slot");
    SlotFlag(slot) = SlotState::FREE;
    *m_pFreeTop++ = FreeSlot{SlotAddress(slot), &SlotFlag(slot)};
}

void SimpleAllocator::FreeSlow(void* address)
{
    if (m_flags & LOCKED) {
        FreeLocked(address);
        return;
    }
    const uint64_t slot = SlotOf(address);
    if (slot == NOT_A_SLOT) {
        FreeNonSlot(address);
        return;
    }
    if (IsOwnedBy(detail::CurrentAllocatorThread())) {
        // The owner, with an address the fast path refused: a slot that is
        // not in use or not the start of a slot.
        ReleaseSlot(slot, address);
        FillFreed(address);
        return;
    }
    // Another thread, or the owner after retiring.
    FreeRemote(address, slot);
}

void SimpleAllocator::FreeLocked(void* address)
{
    std::lock_guard<std::mutex> lock(m_pLock->m_mutex);
    const uint64_t slot = SlotOf(address);
    if (slot == NOT_A_SLOT) {
        FreeNonSlot(address);
        return;
    }
    ReleaseSlot(slot, address);
    FillFreed(address);
}

void SimpleAllocator::FreeNonSlot(void* address)
{
    if (address != nullptr && m_liveOverflow.load(std::memory_order_relaxed) != 0) {
        OverflowShard& shard = ShardOf(address);
        std::unique_lock<std::mutex> lock(shard.m_mutex);
        auto found = shard.m_index.find(address);
        if (found != shard.m_index.end() && found->second == this) {
            shard.m_index.erase(found);
            m_liveOverflow.fetch_sub(1, std::memory_order_relaxed);
            detail::g_liveOverflowBlocks.fetch_sub(1, std::memory_order_relaxed);
            lock.unlock();
            ReleaseOverflowBlock(address);
            return;
        }
    }
    // Neither a slot nor one of our overflow blocks: the empty record.
    ZUN_FAIL("Attempting to free up an invalid slot");
}

void SimpleAllocator::FreeRemote(void* address, uint64_t slot)
{
    // The flags belong to the owner; what can be checked here is that the
    // address starts a slot of an allocator that has handed slots out.
    ZUN_ASSERT_MSG(m_bound && static_cast<uint8_t*>(address) == SlotAddress(slot),
                   "Attempting to free up an invalid slot");
    FillFreed(address);
    uint64_t head = m_remoteHead.load(std::memory_order_relaxed);
    for (;;) {
        if (head & REMOTE_ORPHANED) {
            FreeOrphaned(address, slot);
            return;
        }
        m_pRemoteNext[slot] = static_cast<uint32_t>(head);
        if (m_remoteHead.compare_exchange_weak(head, slot, std::memory_order_release, std::memory_order_relaxed)) {
            return;
        }
    }
}

void SimpleAllocator::DrainRemote(uint64_t head)
{
    // A slot freed twice shows up as a slot already clear (the list may then
    // loop back on itself, but the check stops it first).
    for (uint64_t slot = head & REMOTE_EMPTY; slot != REMOTE_EMPTY; slot = m_pRemoteNext[slot]) {
        ReleaseSlot(slot, SlotAddress(slot));
    }
}

void SimpleAllocator::FreeOrphaned(void* address, uint64_t slot)
{
    bool destroy = false;
    {
        std::lock_guard<std::mutex> lock(g_orphanMutex);
        ReleaseSlot(slot, address);
        if (GetSlotsInUse() == 0) {
            destroy = true;
            if (m_pRetiredPrev != nullptr) {
                m_pRetiredPrev->m_pRetiredNext = m_pRetiredNext;
            } else {
                g_pRetiredHead = m_pRetiredNext;
            }
            if (m_pRetiredNext != nullptr) {
                m_pRetiredNext->m_pRetiredPrev = m_pRetiredPrev;
            }
            --g_retiredCount;
        }
    }
    if (destroy) {
        delete this;
    }
}

void SimpleAllocator::Retire(SimpleAllocator* pAllocator)
{
    ZUN_ASSERT(pAllocator != nullptr && !(pAllocator->m_flags & LOCKED));
    pAllocator->m_retired = true;
    pAllocator->m_ownerToken.store(0, std::memory_order_relaxed);
    bool destroy = false;
    {
        std::lock_guard<std::mutex> lock(g_orphanMutex);
        // From here on, frees from other threads take the orphan path (under
        // the lock); those that made it onto the list before are taken now.
        pAllocator->DrainRemote(pAllocator->m_remoteHead.exchange(REMOTE_ORPHANED | REMOTE_EMPTY, std::memory_order_acq_rel));
        if (pAllocator->GetSlotsInUse() == 0) {
            destroy = true;
        } else {
            pAllocator->m_pRetiredNext = g_pRetiredHead;
            if (g_pRetiredHead != nullptr) {
                g_pRetiredHead->m_pRetiredPrev = pAllocator;
            }
            g_pRetiredHead = pAllocator;
            ++g_retiredCount;
        }
    }
    if (destroy) {
        delete pAllocator;
    }
}

bool SimpleAllocator::IsOverflowBlock(const void* address) const
{
    OverflowShard& shard = ShardOf(address);
    std::lock_guard<std::mutex> lock(shard.m_mutex);
    auto found = shard.m_index.find(const_cast<void*>(address));
    return found != shard.m_index.end() && found->second == this;
}

bool SimpleAllocator::FreeOverflowBlock(void* address)
{
    bool unaligned;
    {
        OverflowShard& shard = ShardOf(address);
        std::lock_guard<std::mutex> lock(shard.m_mutex);
        auto found = shard.m_index.find(address);
        if (found == shard.m_index.end()) {
            return false;
        }
        SimpleAllocator* pOwner = found->second;
        shard.m_index.erase(found);
        // Read the owner's rule before its count drops: from then on the owner
        // may be destroyed (see the destructor).
        unaligned = pOwner->m_alignment == 0 || (pOwner->m_flags & UNALIGNED_OVERFLOW);
        detail::g_liveOverflowBlocks.fetch_sub(1, std::memory_order_relaxed);
        pOwner->m_liveOverflow.fetch_sub(1, std::memory_order_release);
    }
    ReleaseHeapBlock(address, unaligned);
    return true;
}

uint64_t SimpleAllocator::GetOverflowSlotSize(const void* address)
{
    // The owner cannot finish its destructor while this shard's lock is held
    // and the block is still in it.
    OverflowShard& shard = ShardOf(address);
    std::lock_guard<std::mutex> lock(shard.m_mutex);
    auto found = shard.m_index.find(const_cast<void*>(address));
    return found != shard.m_index.end() ? found->second->m_slotSize : 0;
}

uint64_t SimpleAllocator::GetRetiredCount()
{
    std::lock_guard<std::mutex> lock(g_orphanMutex);
    return g_retiredCount;
}

} // namespace vmk
