#pragma once
// The fixed pool that each kind of render item keeps, with the heap behind
// it. A frame queues the same few hundred items again and again, so they come
// from fixed slots; a frame that queues more than the pool holds still draws,
// with the rest taken from the heap. Release tells the two apart by address.
//
// Each item kind holds one pool as a function-local static, so the slots are
// made on first use. Items are queued and drawn on the main thread only.

#include "libs/vmk/pool/FastPool.h"

#include <cstdint>
#include <utility>

namespace zun::graphics {

template <class ITEM>
class RenderItemPool {
public:
    static constexpr uint64_t ITEM_ALIGNMENT = 16;

    explicit RenderItemPool(int32_t capacity) { m_pool.SetUp(capacity, ITEM_ALIGNMENT); }
    RenderItemPool(const RenderItemPool&) = delete;
    RenderItemPool& operator=(const RenderItemPool&) = delete;

    template <class... ARGS>
    ITEM* Create(ARGS&&... args)
    {
        if (m_pool.GetNumAllocated() < m_pool.GetCapacity()) {
            void* pSlot = m_pool.allocate();
            try {
                return new (pSlot) ITEM(std::forward<ARGS>(args)...);
            } catch (...) {
                m_pool.deallocate(pSlot);
                throw;
            }
        }
        return new ITEM(std::forward<ARGS>(args)...);
    }

    // Back into its slot when it lies in the pool, else deleted.
    void Release(ITEM* pItem)
    {
        if (m_pool.is_owner(pItem)) {
            pItem->~ITEM();
            m_pool.deallocate(pItem);
        } else {
            delete pItem;
        }
    }

    bool IsPooled(const ITEM* pItem) const { return m_pool.is_owner(pItem); }
    int32_t GetCapacity() const { return m_pool.GetCapacity(); }
    int32_t GetNumPooled() const { return m_pool.GetNumAllocated(); }

private:
    FastPool<ITEM> m_pool;
};

} // namespace zun::graphics
