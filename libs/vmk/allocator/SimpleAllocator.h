#pragma once
// One slab of equal slots with in-use flags; when every slot is taken, the
// next requests overflow to the heap (unless NO_OVERFLOW).
//
// Threads: an allocator without LOCKED belongs to the first thread that
// allocates from it, and only that thread touches its flags, counts and
// free-slot cache. Any thread may free a slot: a slot freed on another thread
// is filled, then pushed on the allocator's remote list (lock-free, linked
// through a side array of slot indexes) and taken back by the owner the next
// time its cache runs dry. Retire() hands an allocator over to its blocks
// when the owner stops using it (thread exit): it is destroyed at once when
// empty, otherwise when the last slot comes back, so blocks may outlive the
// thread that allocated them. Overflow blocks are ordinary heap blocks; a
// process-wide index maps each live one to its allocator for the frees that
// do not know the owner.
//
// Allocation: every released slot goes onto the free-slot cache, a stack of
// slot addresses, so the slot freed last is the next one handed out. Slots
// are otherwise handed out in address order, so when the cache is empty every
// slot below m_fresh is in use (or on the remote list, taken back first) and
// m_fresh is the lowest free slot: no search is needed.
//
// Which slots are in use is recorded in one flag byte per granule of the slab
// (the largest power of two that divides the slot size, so one granule per
// slot for the usual power-of-two sizes; a slot's flag is that of its first
// granule). It catches bad and repeated releases. Bytes rather than a bitmap:
// setting and clearing bits of a shared word is a read-modify-write that
// chains each allocation and release to the one before (it made the owner's
// allocate/release pair a third slower), and the granule index of an address
// is a shift where a slot index needs a division.

#include "libs/vmk/Assert.h"
#include "libs/vmk/allocator/AllocationRecord.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Fills a released slot with the freed pattern. Slots of 16 to 512 bytes
// (every container block: their slots are multiples of 16) take a few
// overlapping vector stores inline, where a call to memset would cost more
// than the rest of the release; other sizes go out of line.
void FillBytesOutOfLine(uint8_t* pBytes, uint64_t size, uint8_t value);
inline void FillBytes(void* address, uint64_t size, uint8_t value)
{
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    // One unaligned 16-byte store: slots need not be 16-aligned, and a vector
    // type keeps its 16-byte alignment under some compilers whatever the
    // typedef says, so the store goes through memcpy.
    const auto store = [](uint8_t* p, const Bytes16& bytes) { std::memcpy(p, &bytes, 16); };
    auto* pBytes = static_cast<uint8_t*>(address);
    const Bytes16 pattern = Bytes16{} + value;
    // Where the last 16 bytes start: addressed from pBytes, the common case
    // needs no end pointer.
    const uint64_t tail = size - 16;
    if (tail <= 16) [[likely]] {
        store(pBytes, pattern);
        // A second store to the same 16 bytes would cost more than the test.
        if (tail != 0) {
            store(pBytes + tail, pattern);
        }
        return;
    }
    uint8_t* pEnd = pBytes + size;
    if (size - 33 < 32) {
        store(pBytes, pattern);
        store(pBytes + 16, pattern);
        store(pEnd - 32, pattern);
        store(pEnd - 16, pattern);
    } else if (size - 65 < 512 - 64) {
        // 64 bytes a round, the last round overlapping the one before.
        for (uint8_t* p = pBytes; p < pEnd - 64; p += 64) {
            store(p, pattern);
            store(p + 16, pattern);
            store(p + 32, pattern);
            store(p + 48, pattern);
        }
        store(pEnd - 64, pattern);
        store(pEnd - 48, pattern);
        store(pEnd - 32, pattern);
        store(pEnd - 16, pattern);
    } else {
        FillBytesOutOfLine(pBytes, size, value);
    }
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

    static constexpr uint8_t FREED_FILL = 0xDD;

    SimpleAllocator(uint64_t slotCount, uint64_t slotSize, uint32_t flags, uint64_t alignment);
    // An allocator without slots, whose owner's paths always refuse: it
    // stands for "no bucket" in the bucket size tables, so that their fast
    // paths need no null test.
    struct EmptyTag {};
    constexpr explicit SimpleAllocator(EmptyTag)
        : m_granuleShift(0)
        , m_granuleCount(0)
        , m_slotSize(0)
        , m_flags(0)
        , m_storeSize(0)
        , m_storeBytes(0)
        , m_divisorMagic(0)
        , m_alignment(0)
    {
    }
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
    // The owner's path for callers that only want the address.
    void* AllocateOwnedAddress()
    {
        if (HasCachedSlot()) [[likely]] {
            return PopCached();
        }
        return AllocateUncached().m_address;
    }
    bool HasCachedSlot() const { return m_pFreeTop != m_pFreeSlots; }
    // The last freed slot; the cache must not be empty. Owner only.
    void* PopCached()
    {
        FreeSlot* pEntry = m_pFreeTop - 1;
        m_pFreeTop = pEntry;
        const FreeSlot& entry = *pEntry;
        *entry.m_pFlag = SlotState::IN_USE;
        return entry.m_pSlot;
    }
    // Whether `ownerId` (a CurrentAllocatorThread() value) may release on the
    // owner's path.
    bool IsOwnedBy(uint64_t ownerId) const { return m_ownerToken.load(std::memory_order_relaxed) == ownerId; }
    // The owner's release of a slot in use; false (and nothing done) for
    // anything else, which the full release then sorts out or reports.
    bool TryReleaseOwned(void* address)
    {
        const uint64_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_aligned);
        // The granule index; an offset inside a granule rotates its low bits
        // to the top, so one comparison rejects it along with offsets outside
        // the slab.
        const uint64_t granule = std::rotr(offset, static_cast<int>(m_granuleShift));
        if (granule >= m_granuleCount) [[unlikely]] {
            return false;
        }
        // A granule inside a slot never carries the flag, so this also
        // rejects addresses that do not start a slot.
        SlotState& flag = m_allocationFlags[granule];
        if (flag != SlotState::IN_USE) [[unlikely]] {
            return false;
        }
        flag = SlotState::FREE;
        FreeSlot* pEntry = m_pFreeTop;
        *pEntry = FreeSlot{static_cast<uint8_t*>(address), &flag};
        m_pFreeTop = pEntry + 1;
        FillFreed(address);
        return true;
    }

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
    uint64_t GetSlotsInUse() const { return m_fresh - static_cast<uint64_t>(m_pFreeTop - m_pFreeSlots); }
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
    struct Lock;
    // A type of its own rather than a byte: stores through a byte pointer
    // may alias anything, and every flag store would then make the compiler
    // reload the cache top, the table and the allocator's fields.
    enum class SlotState : uint8_t { FREE = 0, IN_USE = 1 };
    struct FreeSlot {
        uint8_t* m_pSlot;
        SlotState* m_pFlag;
    };

    // The slot that starts at or holds `address`, or NOT_A_SLOT.
    uint64_t SlotOf(const void* address) const
    {
        const uint64_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_aligned);
        return offset < m_storeBytes ? SlotIndex(offset) : NOT_A_SLOT;
    }
    // offset / slot size by multiplication, exact for offsets below 2^32
    // (slabs are smaller); one-byte slots have no multiplier.
    uint64_t SlotIndex(uint64_t offset) const
    {
        if (m_divisorMagic == 0) {
            return offset;
        }
        return static_cast<uint64_t>((static_cast<unsigned __int128>(m_divisorMagic) * offset) >> 64);
    }
    uint8_t* SlotAddress(uint64_t slot) const { return m_aligned + slot * m_slotSize; }
    SlotState& SlotFlag(uint64_t slot) const { return m_allocationFlags[(slot * m_slotSize) >> m_granuleShift]; }
    void NotePeak()
    {
        const uint64_t live = GetSlotsInUse() + m_liveOverflow.load(std::memory_order_relaxed);
        if (live > m_peak) {
            m_peak = live;
        }
    }
    void FillFreed(void* address) const { detail::FillBytes(address, m_slotSize, FREED_FILL); }
    // Clears the slot's flag and caches it; the slot must be in use.
    void ReleaseSlot(uint64_t slot, const void* address);

    AllocationRecord AllocateUncached();
    AllocationRecord AllocateOverflow();
    void FreeSlow(void* address);
    void FreeLocked(void* address);
    void FreeNonSlot(void* address);
    void FreeRemote(void* address, uint64_t slot);
    void FreeOrphaned(void* address, uint64_t slot);
    void DrainRemote(uint64_t head);
    void ReleaseOverflowBlock(void* address);

    // What the owner's allocation and release touch comes first, in one
    // cache line.
    //
    // The free-slot cache, a stack from m_pFreeSlots up to m_pFreeTop. Each
    // entry carries the slot's flag too, so that taking a slot back works
    // nothing out from its address.
    FreeSlot* m_pFreeTop = nullptr;
    FreeSlot* m_pFreeSlots = nullptr;
    SlotState* m_allocationFlags = nullptr;
    uint8_t* m_aligned = nullptr;
    uint64_t m_granuleShift;
    // Slab bytes >> m_granuleShift.
    uint64_t m_granuleCount;
    uint64_t m_slotSize;

    // The owner's id while it may release on the fast path; 0 before binding,
    // for LOCKED allocators and once retired.
    std::atomic<uint64_t> m_ownerToken{0};
    // Slots below this one have been handed out at least once.
    uint64_t m_fresh = 0;
    uint64_t m_peak = 0;
    std::atomic<uint64_t> m_liveOverflow{0};
    uint32_t m_flags;
    uint64_t m_storeSize;
    uint64_t m_overflowCount = 0;
    uint64_t m_storeBytes;
    // ceil(2^64 / slot size), 0 for one-byte slots.
    uint64_t m_divisorMagic;
    void* m_store = nullptr;
    // Holds m_pFreeSlots, m_allocationFlags and m_pRemoteNext.
    void* m_pBookkeeping = nullptr;
    // Not used: overflow blocks are indexed by address alone (see the .cpp).
    OverflowSet* m_pOverflowSet = nullptr;
    uint64_t m_thread = 0;
    bool m_bound = false;
    bool m_retired = false;
    Lock* m_pLock = nullptr;
    uint64_t m_alignment;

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
    if (m_pFreeTop != m_pFreeSlots) [[likely]] {
        AllocationRecord record;
        record.m_kind = AllocationRecord::SLOT;
        record.m_address = PopCached();
        record.m_slot = SlotIndex(static_cast<uint64_t>(static_cast<uint8_t*>(record.m_address) - m_aligned));
        return record;
    }
    return AllocateUncached();
}

inline void SimpleAllocator::Free(void* address)
{
    if (IsOwnedBy(detail::CurrentAllocatorThread()) && TryReleaseOwned(address)) [[likely]] {
        return;
    }
    FreeSlow(address);
}

} // namespace vmk
