#pragma once
// Fixed-capacity storage for entities of one type: constant-time allocation
// and release by keeping the slots in use at the front of an order array.
// The caller serialises every call (the pools hold their mutex).

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"

#include <cstdint>
#include <new>

namespace zun {

template <class ENTITY>
class FastPool {
public:
    static constexpr uint64_t NEW_ALIGNMENT = 16;
    static constexpr uint8_t FREED_FILL = 0xDD;

    constexpr FastPool() noexcept = default;
    FastPool(const FastPool&) = delete;
    FastPool& operator=(const FastPool&) = delete;
    ~FastPool() { Release(); }

    // Destroys the entities still in the pool and empties it; a new positive
    // capacity replaces the storage.
    void SetUp(int32_t capacity, uint64_t alignment)
    {
        DestroyAllocated();
        ResetOrder();
        if (capacity <= 0 || capacity == m_capacity) {
            return;
        }
        FreeStorage();
        ZUN_ASSERT_MSG(alignment >= __alignof(ENTITY), "Using less strict alignment than that of the entity?");
        ZUN_ASSERT_MSG(alignment >= NEW_ALIGNMENT, "Using less strict alignment than the global alignment");
        m_pStorage = static_cast<uint8_t*>(HeapAllocateAligned(uint64_t(capacity) * sizeof(ENTITY), alignment));
        m_pOrder = static_cast<int32_t*>(HeapAllocateAligned(uint64_t(capacity) * sizeof(int32_t), 16));
        m_pPositions = static_cast<int32_t*>(HeapAllocateAligned(uint64_t(capacity) * sizeof(int32_t), 16));
        m_capacity = capacity;
        ResetOrder();
    }

    // Destroys what is left and frees the storage.
    void Release()
    {
        DestroyAllocated();
        FreeStorage();
    }

    // Raw storage for one entity.
    void* allocate()
    {
        if (m_numAllocated >= m_capacity) {
            ZUN_FAIL("Run out of pool capacity for allocate()");
        }
        const int32_t slot = m_pOrder[m_numAllocated];
        m_pPositions[slot] = m_numAllocated;
        ++m_numAllocated;
        return m_pStorage + uint64_t(slot) * sizeof(ENTITY);
    }

    // Gives back an entry whose entity is already destroyed; the slot becomes
    // the next one handed out.
    void deallocate(const void* entity)
    {
        ZUN_ASSERT(is_owner(entity));
        const auto slot = static_cast<int32_t>((static_cast<const uint8_t*>(entity) - m_pStorage) / sizeof(ENTITY));
        const int32_t allocatedEntityIndex = m_pPositions[slot];
        ZUN_ASSERT(allocatedEntityIndex >= 0 && allocatedEntityIndex < m_capacity);
        ZUN_ASSERT(m_numAllocated > 0);
        // A slot already free sits behind the slots in use.
        ZUN_ASSERT(allocatedEntityIndex < m_numAllocated && m_pOrder[allocatedEntityIndex] == slot);
        const int32_t last = m_numAllocated - 1;
        const int32_t lastSlot = m_pOrder[last];
        m_pOrder[allocatedEntityIndex] = lastSlot;
        m_pPositions[lastSlot] = allocatedEntityIndex;
        m_pOrder[last] = slot;
        m_pPositions[slot] = last;
        --m_numAllocated;
    }

    bool is_owner(const void* entity) const
    {
        const auto* bytes = static_cast<const uint8_t*>(entity);
        return m_pStorage != nullptr && bytes >= m_pStorage &&
               bytes < m_pStorage + uint64_t(m_capacity) * sizeof(ENTITY) &&
               uint64_t(bytes - m_pStorage) % sizeof(ENTITY) == 0;
    }

    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetNumAllocated() const { return m_numAllocated; }
    bool IsCreated() const { return m_pStorage != nullptr; }
    ENTITY* GetEntity(int32_t slot) const
    {
        return std::launder(reinterpret_cast<ENTITY*>(m_pStorage + uint64_t(slot) * sizeof(ENTITY)));
    }
    // The slot of the i-th entity in use.
    int32_t GetAllocatedSlot(int32_t i) const { return m_pOrder[i]; }

private:
    void ResetOrder()
    {
        for (int32_t i = 0; i < m_capacity; ++i) {
            m_pOrder[i] = i;
            m_pPositions[i] = i;
        }
        m_numAllocated = 0;
    }
    void DestroyAllocated()
    {
        for (int32_t i = 0; i < m_numAllocated; ++i) {
            GetEntity(m_pOrder[i])->~ENTITY();
        }
        m_numAllocated = 0;
    }
    void FreeStorage()
    {
        HeapFreeAligned(m_pStorage);
        HeapFreeAligned(m_pOrder);
        HeapFreeAligned(m_pPositions);
        m_pStorage = nullptr;
        m_pOrder = nullptr;
        m_pPositions = nullptr;
        m_capacity = 0;
        m_numAllocated = 0;
    }

    uint8_t* m_pStorage = nullptr;
    int32_t m_capacity = 0;
    int32_t m_numAllocated = 0;
    int32_t* m_pOrder = nullptr;
    int32_t* m_pPositions = nullptr;
};

} // namespace zun
