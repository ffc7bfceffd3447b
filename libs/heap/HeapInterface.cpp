#include "libs/heap/HeapInterface.h"

#include "libs/systemheap/CRTHeapAllocatorProxy.h"
#include "libs/vmk/Assert.h"

#include <cstdlib>
#include <new>

namespace zun {

HeapInterface* g_pHeapInterface = nullptr;

namespace {

// Constructed by this unit's ordinary static initialisation, after most of the
// program's static constructors. From then on a missing interface is a fault.
// The empty asm keeps a compiler from turning this into static data set at
// load, which would make every allocation of an early constructor fatal.
struct StaticInitTest {
    StaticInitTest()
    {
        asm volatile("" ::: "memory");
        m_initialised = true;
    }
    bool m_initialised;
};
StaticInitTest g_staticInitTest;

} // namespace

HeapInterface::HeapInterface(HeapAllocator* pDefaultAllocator, uint64_t defaultSecondValue)
    : m_heapTag(1)
    , m_secondValue(defaultSecondValue)
    , m_allocator(pDefaultAllocator)
    , m_flags(0)
    , m_pSystemAllocator(dynamic_cast<CRTHeapAllocatorProxy*>(pDefaultAllocator))
{
}

HeapInterface* InstallDefaultHeapInterface()
{
    // Neither object can come from the heap it sets up.
    void* pProxyMemory = malloc(sizeof(CRTHeapAllocatorProxy));
    void* pInterfaceMemory = malloc(sizeof(HeapInterface));
    ZUN_ASSERT(pProxyMemory != nullptr && pInterfaceMemory != nullptr);
    auto* pProxy = new (pProxyMemory) CRTHeapAllocatorProxy();
    auto* pInterface = new (pInterfaceMemory) HeapInterface(pProxy, 16);
    return SetHeapInterface(pInterface);
}

HeapInterface* SetHeapInterface(HeapInterface* pInterface)
{
    ZUN_ASSERT_MSG(g_pHeapInterface == nullptr, "g_pHeapInterface should only be initialized once!");
    g_pHeapInterface = pInterface;
    return pInterface;
}

HeapInterface* GetHeapInterface()
{
    ZUN_ASSERT_MSG(g_pHeapInterface, "We should initialise the g_pHeapInterface first!");
    return g_pHeapInterface;
}

namespace detail {

void* HeapAllocateAlignedWith(HeapInterface* pInterface, bool staticInitDone, uint64_t size, uint64_t alignment)
{
    ZUN_ASSERT_MSG(!staticInitDone || pInterface,
                   "HeapInterface (%p) not initialised before static constructors", static_cast<void*>(pInterface));
    void* pMem = nullptr;
    if (pInterface != nullptr) {
        pMem = pInterface->AllocateAligned(size, alignment);
    } else if (posix_memalign(&pMem, alignment, size) != 0) {
        pMem = nullptr;
    }
    ZUN_ASSERT_MSG(pMem, "Failed to allocate %llu bytes with alignment %llu",
                   static_cast<unsigned long long>(size), static_cast<unsigned long long>(alignment));
    return pMem;
}

void HeapFreeAlignedWith(HeapInterface* pInterface, bool staticInitDone, void* pointer)
{
    if (pointer == nullptr) {
        return;
    }
    ZUN_ASSERT_MSG(!staticInitDone || pInterface,
                   "HeapInterface (%p) not initialised before static constructors", static_cast<void*>(pInterface));
    if (pInterface != nullptr) {
        pInterface->FreeAligned(pointer);
    } else {
        free(pointer);
    }
}

bool IsStaticInitMarkSet()
{
    return g_staticInitTest.m_initialised;
}

} // namespace detail

void* HeapAllocateAligned(uint64_t size, uint64_t alignment)
{
    HeapInterface* pInterface = g_pHeapInterface;
    if (pInterface != nullptr) [[likely]] {
        void* pMem = pInterface->AllocateAligned(size, alignment);
        ZUN_ASSERT_MSG(pMem, "Failed to allocate %llu bytes with alignment %llu",
                       static_cast<unsigned long long>(size), static_cast<unsigned long long>(alignment));
        return pMem;
    }
    return detail::HeapAllocateAlignedWith(pInterface, g_staticInitTest.m_initialised, size, alignment);
}

void HeapFreeAligned(void* pointer)
{
    HeapInterface* pInterface = g_pHeapInterface;
    if (pInterface != nullptr && pointer != nullptr) [[likely]] {
        pInterface->FreeAligned(pointer);
        return;
    }
    detail::HeapFreeAlignedWith(pInterface, g_staticInitTest.m_initialised, pointer);
}

} // namespace zun
