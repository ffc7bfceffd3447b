#pragma once
// One slab of equal slots with a usage bitmap; when every slot is taken, the
// next requests overflow to the heap (unless NO_OVERFLOW).
//
// Threads: an allocator without LOCKED belongs to the first thread that
// allocates from it, and only that thread touches its bitmap, counts and
// free-slot cache. Any thread may free a slot: a slot freed on another thread
// is filled, then pushed on the allocator's remote list (lock-free, linked
// through a side array of slot indexes) and taken back by the owner the next
// time its cache runs dry. Retire() hands an allocator over to its blocks
// when the owner stops using it (thread exit): it is destroyed at once when
// empty, otherwise when the last slot comes back, so blocks may outlive the
// thread that allocated them. Overflow blocks are ordinary heap blocks; a
// process-wide index maps each live one to its allocator for the frees that
// do not know the owner.

#include "libs/vmk/Assert.h"
#include "libs/vmk/allocator/AllocationRecord.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <mutex>

namespace vmk {

namespace detail {
inline thread_local uint64_t t_allocatorThreadId = 0;
uint64_t AssignAllocatorThreadId();
// Overflow blocks live in the whole process, so frees of unknown blocks can
// skip the overflow index while there are none.
extern std::atomic<uint64_t> g_liveOverflowBlocks;

// A process-unique id of the calling thread (never reused, unlike system ids).
inline uint64_t CurrentAllocatorThread()
{
    uint64_t id = t_allocatorThreadId;
    if (id == 0) [[unlikely]] {
        id = AssignAllocatorThreadId();
    }
    return id;
}
} // namespace detail

class SimpleAllocator {
public:
    enum : uint32_t {
        // Meant for one thread; no behaviour of its own.
        SINGLE_THREAD = 1,
        // Every allocation and release under the allocator's mutex; no owner.
        LOCKED = 4,
        // A full allocator is fatal instead of overflowing.
        NO_OVERFLOW = 8,
        // Overflow blocks are unaligned heap blocks.
        UNALIGNED_OVERFLOW = 0x10,
        // The slots sit on whole pages of their own, entered in the
        // process-wide slab lookup (buckets use this).
        REGISTERED = 0x100,
    };

    static constexpr uint32_t FLAG_UINT = 5;
    static constexpr uint32_t FLAG_MASK = 31;
    static constexpr uint8_t FREED_FILL = 0xDD;

    SimpleAllocator(uint64_t slotCount, uint64_t slotSize, uint32_t flags, uint64_t alignment);
    ~SimpleAllocator();
    SimpleAllocator(const SimpleAllocator&) = delete;
    SimpleAllocator& operator=(const SimpleAllocator&) = delete;

    AllocationRecord Allocate();
    // Any thread; a null or unknown address is fatal.
    void Free(void* address);

    // The owner's path without the thread check, for callers that keep the
    // allocator in thread-local state.
    void BindToCurrentThread();
    AllocationRecord AllocateOwned();

    // Hands an allocator made with new over to its live slots (see above).
    // Called by the owning thread, which must not allocate from it again.
    static void Retire(SimpleAllocator* pAllocator);

    bool ContainsSlotAddress(const void* address) const
    {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_aligned)) <
               m_storeBytes;
    }
    uint64_t GetSlotSize() const { return m_slotSize; }
    uint64_t GetSlotCount() const { return m_storeSize; }
    uint64_t GetAlignment() const { return m_alignment; }
    uint32_t GetFlags() const { return m_flags; }
    void* GetFirstSlot() const { return m_aligned; }
    // Owner's view: slots freed on other threads count until the owner takes
    // them back.
    uint64_t GetSlotsInUse() const { return m_inUse; }
    uint64_t GetPeak() const { return m_peak; }
    uint64_t GetOverflowCount() const { return m_overflowCount; }
    uint64_t GetLiveOverflowCount() const { return m_liveOverflow.load(std::memory_order_relaxed); }
    bool IsOverflowBlock(const void* address) const;

    // Releases an overflow block of whichever allocator made it; false when
    // the address is not a live overflow block.
    static bool FreeOverflowBlock(void* address);
    // The slot size of the allocator that made a live overflow block, or 0.
    static uint64_t GetOverflowSlotSize(const void* address);
    static bool AnyOverflowLive() { return detail::g_liveOverflowBlocks.load(std::memory_order_relaxed) != 0; }
    // Retired allocators still waiting for slots to come back.
    static uint64_t GetRetiredCount();

private:
    static constexpr uint64_t NOT_A_SLOT = ~uint64_t(0);
    static constexpr uint64_t REMOTE_EMPTY = 0xFFFFFFFFu;
    static constexpr uint64_t REMOTE_ORPHANED = uint64_t(1) << 32;

    struct OverflowSet;

    uint64_t SlotOf(const void* address) const
    {
        const uint64_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_aligned);
        if (offset >= m_storeBytes) {
            return NOT_A_SLOT;
        }
        // offset / slot size by multiplication; exact for offsets below 2^32.
        return static_cast<uint64_t>((static_cast<unsigned __int128>(m_divisorMagic) * offset) >> 64);
    }
    AllocationRecord TakeSlot(uint64_t slot)
    {
        m_allocationFlags[slot >> FLAG_UINT] |= 1u << (slot & FLAG_MASK);
        ++m_inUse;
        NotePeak();
        AllocationRecord record;
        record.m_kind = AllocationRecord::SLOT;
        record.m_address = m_aligned + slot * m_slotSize;
        record.m_slot = slot;
        return record;
    }
    void NotePeak()
    {
        const uint64_t live = m_inUse + m_liveOverflow.load(std::memory_order_relaxed);
        if (live > m_peak) {
            m_peak = live;
        }
    }
    void FillFreed(void* address) const
    {
        // Small slots with plain vector stores: a call to memset, or the
        // string instruction a compiler turns a fill loop into, costs more
        // than the whole release.
        const uint64_t size = m_slotSize;
        auto* pBytes = static_cast<uint8_t*>(address);
        if (size % 16 == 0 && size <= 256) {
            const __m128i pattern = _mm_set1_epi8(static_cast<char>(FREED_FILL));
            for (uint64_t offset = 0; offset < size; offset += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pBytes + offset), pattern);
                asm("" : "+r"(offset)); // keeps the loop a loop
            }
        } else if (size == 8) {
            constexpr uint64_t WORD = 0x0101010101010101ull * FREED_FILL;
            memcpy(pBytes, &WORD, 8);
        } else {
            memset(address, FREED_FILL, size);
        }
    }
    // Clears the slot's bit and caches it; the slot must be in use.
    void ReleaseSlot(uint64_t slot, const void* address)
    {
        ZUN_ASSERT_MSG(m_store && slot < m_storeSize && m_allocationFlags[slot >> FLAG_UINT] & (1u << (slot & FLAG_MASK)) &&
                           static_cast<const uint8_t*>(address) == m_aligned + slot * m_slotSize,
                       "Attempting to free up an invalid slot");
        m_allocationFlags[slot >> FLAG_UINT] &= ~(1u << (slot & FLAG_MASK));
        --m_inUse;
        m_pFreeSlots[m_freeSlotCount++] = static_cast<uint32_t>(slot);
    }

    AllocationRecord AllocateUncached();
    AllocationRecord AllocateOverflow();
    void FreeSlow(void* address);
    void FreeLocked(void* address);
    void FreeNonSlot(void* address);
    void FreeRemote(void* address, uint64_t slot);
    void FreeOrphaned(void* address, uint64_t slot);
    void DrainRemote(uint64_t head);
    void ReleaseOverflowBlock(void* address);

    // What every allocation and release touches comes first, in one cache line.
    uint8_t* m_aligned = nullptr;
    uint64_t m_storeBytes;
    uint64_t m_divisorMagic;
    uint64_t m_slotSize;
    // Free slots, handed out last freed first. The counts sit apart: the
    // compiler merges updates of neighbouring words into one wide access,
    // which then waits for the two narrow stores of the other path.
    uint64_t m_freeSlotCount = 0;
    uint32_t* m_allocationFlags = nullptr;
    uint64_t m_inUse = 0;
    uint32_t* m_pFreeSlots = nullptr;

    // The owner's id while it may release on the fast path; 0 before binding,
    // for LOCKED allocators and once retired.
    std::atomic<uint64_t> m_ownerToken{0};
    uint64_t m_peak = 0;
    std::atomic<uint64_t> m_liveOverflow{0};
    uint32_t m_flags;
    uint64_t m_storeSize;
    uint64_t m_overflowCount = 0;
    uint64_t m_searchPos = 0;
    uint64_t m_wordCount;
    void* m_store = nullptr;
    // Guarded by the process-wide overflow mutex; created on first overflow.
    OverflowSet* m_pOverflowSet = nullptr;
    uint64_t m_thread = 0;
    bool m_bound = false;
    bool m_retired = false;
    std::mutex* m_pMutex = nullptr;
    uint64_t m_alignment;

    // Valid bits of the last bitmap word: the slot count less 32 per earlier word.
    uint32_t m_lastWordMask;
    // Slots freed on other threads: the newest slot index in the low 32 bits
    // (REMOTE_EMPTY for none), REMOTE_ORPHANED once retired; each slot's
    // successor in m_pRemoteNext.
    std::atomic<uint64_t> m_remoteHead{REMOTE_EMPTY};
    uint32_t* m_pRemoteNext = nullptr;
    SimpleAllocator* m_pRetiredPrev = nullptr;
    SimpleAllocator* m_pRetiredNext = nullptr;
};

inline AllocationRecord SimpleAllocator::AllocateOwned()
{
    if (m_freeSlotCount != 0) [[likely]] {
        return TakeSlot(m_pFreeSlots[--m_freeSlotCount]);
    }
    return AllocateUncached();
}

inline void SimpleAllocator::Free(void* address)
{
    if (m_ownerToken.load(std::memory_order_relaxed) == detail::CurrentAllocatorThread()) [[likely]] {
        const uint64_t slot = SlotOf(address);
        if (slot != NOT_A_SLOT) [[likely]] {
            ReleaseSlot(slot, address);
            FillFreed(address);
            return;
        }
    }
    FreeSlow(address);
}

} // namespace vmk
