#pragma once
// A pool of numbered slots whose numbers callers keep: a slot keeps its
// number while it is in use, and a freed number is handed out again. The
// first INLINE slots live inside the pool; beyond them the array grows on
// the heap and shrinks back (never below INLINE slots) when its last slots
// are freed. The search for a free slot starts at a hint left by the last
// allocation or free, so allocate-and-free cycles find a slot at once.
//
// T is default-constructible, has a `bool m_free` and a `Clear()` that drops
// what the slot held. Freeing a slot that is free, or a number outside the
// pool, is refused (false): the free count stays true. Logic thread only.

#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallContainers.h"

#include <cstddef>
#include <cstdint>

namespace zun {

template <class T, size_t INLINE>
class RandomAccessPool {
public:
    // A slot taken out of the pool (its m_free cleared); its number.
    int32_t Acquire()
    {
        if (m_freeCount == 0) {
            T& slot = m_slots.emplace_back();
            slot.m_free = false;
            return GetSize() - 1;
        }
        const int32_t size = GetSize();
        if (m_nextFreeIndex >= size) {
            m_nextFreeIndex = 0;
        }
        int32_t index = m_nextFreeIndex;
        while (!m_slots[size_t(index)].m_free) {
            index = index + 1 < size ? index + 1 : 0;
            // The free count says a slot is free: coming back empty-handed
            // is a broken pool.
            ZUN_ASSERT_MSG(index != m_nextFreeIndex, "currIndex != m_nextFreeIndex");
        }
        m_slots[size_t(index)].m_free = false;
        m_nextFreeIndex = index + 1;
        --m_freeCount;
        return index;
    }

    // Gives the slot back; false (nothing changes) when the number is
    // outside the pool or the slot is free already.
    bool Release(int32_t index)
    {
        if (!IsInUse(index)) {
            return false;
        }
        const int32_t size = GetSize();
        if (size <= int32_t(INLINE) || index != size - 1) {
            T& slot = m_slots[size_t(index)];
            slot.Clear();
            slot.m_free = true;
            ++m_freeCount;
            if (index < m_nextFreeIndex) {
                m_nextFreeIndex = index;
            }
            return true;
        }
        // The last slot of a grown pool: the free slots below it go too,
        // down to the highest slot in use (never below INLINE slots).
        int32_t newSize = index;
        while (newSize > int32_t(INLINE) && m_slots[size_t(newSize - 1)].m_free) {
            --newSize;
        }
        int32_t removedFree = 0;
        for (int32_t i = newSize; i < index; ++i) {
            removedFree += m_slots[size_t(i)].m_free ? 1 : 0;
        }
        m_slots.erase(m_slots.begin() + newSize, m_slots.end());
        m_freeCount = m_freeCount > removedFree ? m_freeCount - removedFree : 0;
        if (m_nextFreeIndex >= newSize) {
            m_nextFreeIndex = 0;
        }
        if (size_t(newSize) < m_slots.capacity() / 2) {
            m_slots.shrink_to_fit();
        }
        return true;
    }

    bool IsInUse(int32_t index) const { return index >= 0 && index < GetSize() && !m_slots[size_t(index)].m_free; }
    // The slot record (in use or free); null outside the pool.
    const T* Get(int32_t index) const { return index >= 0 && index < GetSize() ? &m_slots[size_t(index)] : nullptr; }
    T* Get(int32_t index) { return index >= 0 && index < GetSize() ? &m_slots[size_t(index)] : nullptr; }
    int32_t GetSize() const { return static_cast<int32_t>(m_slots.size()); }
    int32_t GetFreeCount() const { return m_freeCount; }
    size_t GetCapacity() const { return m_slots.capacity(); }

private:
    vmk::small_vector<T, INLINE> m_slots;
    int32_t m_freeCount = 0;
    int32_t m_nextFreeIndex = 0;
};

} // namespace zun
