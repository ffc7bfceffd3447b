#pragma once
// A fixed-capacity pool of objects handed out as shared pointers whose
// control block sits in the pool entry beside the object. A full pool serves
// further objects from the heap and counts them. The pool registers itself
// from a static initialiser of every unit that creates its objects, so only
// programs that use it reserve its storage.

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/vmk/pool/PoolStatics.h"
#include "libs/vmk/pool/SharedUniquePool.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace zun {

template <class T, int CAPACITY>
class MakeSharedPool {
public:
    static constexpr uint8_t NEW_FILL = 0xCD;
    static constexpr uint8_t FREED_FILL = 0xDD;
    static constexpr uint64_t POOL_ALIGNMENT = alignof(T) > 16 ? alignof(T) : 16;

    template <class... Args>
    static vmk::shared_ptr<T> Create(Args&&... args)
    {
        static_cast<void>(s_registered);
        Statics& statics = GetPoolStatics<Statics>();
        std::unique_lock<PoolMutex> lock(statics.m_mutex);
        statics.EnsureCreated(CAPACITY, POOL_ALIGNMENT, &DestroyAtExit);
        if (statics.m_pool.GetNumAllocated() == statics.m_pool.GetCapacity()) {
            statics.NoteOverflow();
            lock.unlock();
            return CreateOnHeap(std::forward<Args>(args)...);
        }
        statics.NoteAllocation();
        void* pMemory = statics.m_pool.allocate();
        lock.unlock();
        FillPoolMemory(pMemory, NEW_FILL, sizeof(Entry));
        Entry* pEntry;
        try {
            pEntry = new (pMemory) Entry(std::forward<Args>(args)...);
        } catch (...) {
            GiveBack(pMemory);
            throw;
        }
        return vmk::shared_ptr<T>::Adopt(pEntry->Object(), pEntry);
    }

    static int RegisterThisSharedPool()
    {
        Statics& statics = GetPoolStatics<Statics>();
        {
            std::lock_guard<PoolMutex> lock(statics.m_mutex);
            statics.m_pName = __PRETTY_FUNCTION__;
            statics.m_declaredCapacity = CAPACITY;
            if constexpr (!PoolStorageOnFirstUse<T, CAPACITY>::VALUE) {
                statics.EnsureCreated(CAPACITY, POOL_ALIGNMENT, &DestroyAtExit);
            }
        }
        SharedUniquePool::RegisterSharedPool(__PRETTY_FUNCTION__, &GetSharedPoolInfo);
        return 1;
    }

    // Calls `visit` with every pooled object that is alive, under the
    // pool's lock (objects served from the heap are not visited).
    template <class VISIT>
    static void ForEachPooled(VISIT&& visit)
    {
        Statics& statics = GetPoolStatics<Statics>();
        std::lock_guard<PoolMutex> lock(statics.m_mutex);
        for (int32_t i = 0; i < statics.m_pool.GetNumAllocated(); ++i) {
            Entry* pEntry = statics.m_pool.GetEntity(statics.m_pool.GetAllocatedSlot(i));
            if (pEntry->StrongCount() > 0) {
                visit(*pEntry->Object());
            }
        }
    }

    static void GetSharedPoolInfo(shareduniquedebug::SharedPoolInfo& info, bool details)
    {
        Statics& statics = GetPoolStatics<Statics>();
        std::lock_guard<PoolMutex> lock(statics.m_mutex);
        statics.FillInfo(info, details);
        for (int32_t i = 0; i < statics.m_pool.GetNumAllocated(); ++i) {
            const int32_t slot = statics.m_pool.GetAllocatedSlot(i);
            if (statics.m_pool.GetEntity(slot)->StrongCount() == 0) {
                ++info.m_numWithoutStrong;
                if (details) {
                    info.m_slotWithoutStrong[uint64_t(slot)] = 1;
                }
            }
        }
    }

private:
    // The control block and the object in one pool entry.
    class Entry final : public vmk::ControlBlockBase {
    public:
        template <class... Args>
        explicit Entry(Args&&... args)
        {
            new (m_storage) T(std::forward<Args>(args)...);
        }
        // Runs when the entry goes back, or at exit for entries still in use.
        ~Entry() override
        {
            if (StrongCount() > 0) {
                Object()->~T();
            }
        }
        T* Object() noexcept { return std::launder(reinterpret_cast<T*>(m_storage)); }

    private:
        void DestroyObject() noexcept override { Object()->~T(); }
        void ReleaseBlock() noexcept override
        {
            this->~Entry();
            GiveBack(this);
        }

        alignas(T) unsigned char m_storage[sizeof(T)];
    };

    // The control block of an object served from the heap.
    class OverflowBlock final : public vmk::ControlBlockBase {
    public:
        explicit OverflowBlock(T* pObject) : m_pObject(pObject) {}

    private:
        void DestroyObject() noexcept override
        {
            m_pObject->~T();
            HeapFreeAligned(m_pObject);
            Statics& statics = GetPoolStatics<Statics>();
            {
                std::lock_guard<PoolMutex> lock(statics.m_mutex);
                --statics.m_liveOverflow;
            }
            SharedUniquePool::AddOverflowBytes(true, -int64_t(sizeof(T) + sizeof(OverflowBlock)));
        }
        void ReleaseBlock() noexcept override { delete this; }

        T* m_pObject;
    };

    using Statics = PoolStatics<Entry>;

    template <class... Args>
    static vmk::shared_ptr<T> CreateOnHeap(Args&&... args)
    {
        void* pMemory = HeapAllocateAligned(sizeof(T), POOL_ALIGNMENT);
        T* pObject;
        try {
            pObject = new (pMemory) T(std::forward<Args>(args)...);
        } catch (...) {
            HeapFreeAligned(pMemory);
            Statics& statics = GetPoolStatics<Statics>();
            std::lock_guard<PoolMutex> lock(statics.m_mutex);
            --statics.m_liveOverflow;
            throw;
        }
        auto* pBlock = new OverflowBlock(pObject);
        SharedUniquePool::AddOverflowBytes(true, int64_t(sizeof(T) + sizeof(OverflowBlock)));
        return vmk::shared_ptr<T>::Adopt(pObject, pBlock);
    }

    static void GiveBack(void* pEntry)
    {
        FillPoolMemory(pEntry, FREED_FILL, sizeof(Entry));
        Statics& statics = GetPoolStatics<Statics>();
        std::lock_guard<PoolMutex> lock(statics.m_mutex);
        statics.m_pool.deallocate(pEntry);
    }

    static void DestroyAtExit()
    {
        Statics& statics = GetPoolStatics<Statics>();
        std::lock_guard<PoolMutex> lock(statics.m_mutex);
        statics.m_pool.Release();
    }

    static inline const int s_registered = RegisterThisSharedPool();
};

} // namespace zun
