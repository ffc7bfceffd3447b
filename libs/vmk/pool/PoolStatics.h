#pragma once
// What each pool keeps beside its FastPool: the mutex that guards every pool
// operation, and the overflow statistics.

#include "libs/vmk/pool/FastPool.h"
#include "libs/vmk/pool/PoolMutex.h"
#include "libs/vmk/pool/SharedUniquePool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zun {

// The debug fill of pool memory. The barrier keeps the compiler from
// dropping a fill that a constructor runs over (it may treat the bytes of an
// object before its construction as dead).
inline void FillPoolMemory(void* pMemory, uint8_t value, size_t size)
{
    memset(pMemory, value, size);
    asm volatile("" : : "r"(pMemory) : "memory");
}

// Pools whose storage is made on first use instead of at registration: a
// program that registers them but never creates their objects reserves
// nothing. Specialise for the element type and capacity, in a header that
// every unit using the pool includes.
template <class T, int CAPACITY>
struct PoolStorageOnFirstUse {
    static constexpr bool VALUE = false;
};

template <class ENTITY>
struct PoolStatics {
    PoolMutex m_mutex;
    FastPool<ENTITY> m_pool;
    // Objects served from the heap because the pool was full, still alive.
    int32_t m_liveOverflow = 0;
    int32_t m_peak = 0;
    // The smallest multiple of 16 above the most objects ever alive at an
    // overflow: the capacity that would have sufficed.
    int32_t m_suggestedCapacity = 0;
    const char* m_pName = nullptr;
    uint16_t m_releaseCode = 0;
    // The capacity the pool registered with, reported while its storage is
    // not made yet.
    int32_t m_declaredCapacity = 0;

    // Under m_mutex. The pool is normally made at registration; a use from an
    // earlier static initialiser makes it here. It goes at exit, after every
    // static object made later (which may hold pooled objects).
    bool EnsureCreated(int32_t capacity, uint64_t alignment, void (*destroyAtExit)())
    {
        if (m_pool.IsCreated()) {
            return false;
        }
        m_pool.SetUp(capacity, alignment);
        SharedUniquePool::AddStorageBytes(int64_t(capacity) * int64_t(sizeof(ENTITY)));
        std::atexit(destroyAtExit);
        return true;
    }

    // Under m_mutex.
    void NoteOverflow()
    {
        ++m_liveOverflow;
        const int32_t live = m_pool.GetCapacity() + m_liveOverflow;
        const int32_t suggested = (live / 16 + 1) * 16;
        if (suggested > m_suggestedCapacity) {
            m_suggestedCapacity = suggested;
        }
    }

    // Under m_mutex.
    void NoteAllocation()
    {
        const int32_t count = m_pool.GetNumAllocated() + 1;
        if (count > m_peak) {
            m_peak = count;
        }
    }

    void FillInfo(shareduniquedebug::SharedPoolInfo& info, bool details)
    {
        info.m_numInPool = m_pool.GetNumAllocated();
        info.m_capacity = m_pool.IsCreated() ? m_pool.GetCapacity() : m_declaredCapacity;
        info.m_entryBytes = sizeof(ENTITY);
        info.m_storageCreated = m_pool.IsCreated();
        info.m_liveOverflow = m_liveOverflow;
        info.m_suggestedCapacity = m_suggestedCapacity;
        info.m_peak = m_peak;
        info.m_name = m_pName;
        if (details && m_pool.IsCreated()) {
            info.m_slotInUse.assign(uint64_t(m_pool.GetCapacity()), 0);
            info.m_slotWithoutStrong.assign(uint64_t(m_pool.GetCapacity()), 0);
            for (int32_t i = 0; i < m_pool.GetNumAllocated(); ++i) {
                info.m_slotInUse[uint64_t(m_pool.GetAllocatedSlot(i))] = 1;
            }
        }
    }
};

// Never destroyed: exit handlers and late static destructors may still
// release pooled objects; DestroyAtExit frees the storage itself.
template <class STATICS>
STATICS& GetPoolStatics()
{
    alignas(STATICS) static unsigned char s_storage[sizeof(STATICS)];
    static STATICS* s_pStatics = new (s_storage) STATICS();
    return *s_pStatics;
}

} // namespace zun
