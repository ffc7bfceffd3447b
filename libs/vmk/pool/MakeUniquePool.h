#pragma once
// A fixed-capacity pool of objects handed out as unique pointers. The
// pointer's release code is the pool's for every object it hands out, pooled
// or (when the pool is full) from the heap, so that heap objects are counted
// back too. Registers itself like MakeSharedPool.

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/pool/PoolStatics.h"
#include "libs/vmk/pool/SharedUniquePool.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace zun {

template <class T, int CAPACITY>
class MakeUniquePool {
public:
    static constexpr uint8_t NEW_FILL = 0xCD;
    static constexpr uint8_t FREED_FILL = 0xDD;
    static constexpr uint64_t POOL_ALIGNMENT = alignof(T) > 16 ? alignof(T) : 16;

    template <class... Args>
    static vmk::unique_ptr<T> Create(Args&&... args)
    {
        static_cast<void>(s_registered);
        Statics& statics = GetPoolStatics<Statics>();
        std::unique_lock<PoolMutex> lock(statics.m_mutex);
        EnsureCreated(statics);
        const uint16_t releaseCode = statics.m_releaseCode;
        const bool full = statics.m_pool.GetNumAllocated() == statics.m_pool.GetCapacity();
        void* pMemory = nullptr;
        if (full) {
            statics.NoteOverflow();
        } else {
            statics.NoteAllocation();
            pMemory = statics.m_pool.allocate();
        }
        lock.unlock();
        if (full) {
            pMemory = HeapAllocateAligned(sizeof(T), POOL_ALIGNMENT);
            SharedUniquePool::AddOverflowBytes(false, int64_t(sizeof(T)));
        } else {
            FillPoolMemory(pMemory, NEW_FILL, sizeof(T));
        }
        T* pObject;
        try {
            pObject = new (pMemory) T(std::forward<Args>(args)...);
        } catch (...) {
            GiveBack(pMemory, full);
            throw;
        }
        return vmk::unique_ptr<T>(pObject, releaseCode);
    }

    static int RegisterThisUniquePool()
    {
        Statics& statics = GetPoolStatics<Statics>();
        {
            std::lock_guard<PoolMutex> lock(statics.m_mutex);
            statics.m_pName = __PRETTY_FUNCTION__;
            statics.m_declaredCapacity = CAPACITY;
            if constexpr (!PoolStorageOnFirstUse<T, CAPACITY>::VALUE) {
                EnsureCreated(statics);
            }
        }
        SharedUniquePool::RegisterUniquePool(__PRETTY_FUNCTION__, &GetUniquePoolInfo);
        return 1;
    }

    static void GetUniquePoolInfo(shareduniquedebug::SharedPoolInfo& info, bool details)
    {
        Statics& statics = GetPoolStatics<Statics>();
        std::lock_guard<PoolMutex> lock(statics.m_mutex);
        statics.FillInfo(info, details);
    }

private:
    using Statics = PoolStatics<T>;

    static void EnsureCreated(Statics& statics)
    {
        if (statics.EnsureCreated(CAPACITY, POOL_ALIGNMENT, &DestroyAtExit)) {
            statics.m_releaseCode = vmk::RegisterUniqueReleaseFunction(&Release);
        }
    }

    static void Release(void* pObject)
    {
        Statics& statics = GetPoolStatics<Statics>();
        bool pooled;
        {
            std::lock_guard<PoolMutex> lock(statics.m_mutex);
            pooled = statics.m_pool.is_owner(pObject);
        }
        static_cast<T*>(pObject)->~T();
        GiveBack(pObject, !pooled);
    }

    // Memory whose object is gone (or was never built).
    static void GiveBack(void* pMemory, bool fromHeap)
    {
        Statics& statics = GetPoolStatics<Statics>();
        if (fromHeap) {
            HeapFreeAligned(pMemory);
            SharedUniquePool::AddOverflowBytes(false, -int64_t(sizeof(T)));
            std::lock_guard<PoolMutex> lock(statics.m_mutex);
            --statics.m_liveOverflow;
            return;
        }
        FillPoolMemory(pMemory, FREED_FILL, sizeof(T));
        std::lock_guard<PoolMutex> lock(statics.m_mutex);
        statics.m_pool.deallocate(pMemory);
    }

    static void DestroyAtExit()
    {
        Statics& statics = GetPoolStatics<Statics>();
        std::lock_guard<PoolMutex> lock(statics.m_mutex);
        statics.m_pool.Release();
    }

    static inline const int s_registered = RegisterThisUniquePool();
};

} // namespace zun
