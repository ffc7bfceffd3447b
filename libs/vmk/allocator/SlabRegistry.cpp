#include "libs/vmk/allocator/SlabRegistry.h"

#include "libs/vmk/Assert.h"

#include <mutex>
#include <sys/mman.h>

namespace vmk::slabregistry {

std::atomic<Leaf*> g_leaves[LEAF_COUNT];

namespace {

std::mutex g_leafMutex;

// Leaves come straight from the system as zero pages: only the pages of the
// table that name a slab are ever touched, and the table must not depend on
// the heap whose blocks it describes.
Leaf* GetOrCreateLeaf(uint64_t index)
{
    Leaf* pLeaf = g_leaves[index].load(std::memory_order_acquire);
    if (pLeaf != nullptr) {
        return pLeaf;
    }
    std::lock_guard<std::mutex> lock(g_leafMutex);
    pLeaf = g_leaves[index].load(std::memory_order_acquire);
    if (pLeaf == nullptr) {
        void* pMemory = mmap(nullptr, sizeof(Leaf), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ZUN_ASSERT_MSG(pMemory != MAP_FAILED, "Cannot map %zu bytes for the slab lookup", sizeof(Leaf));
        pLeaf = static_cast<Leaf*>(pMemory);
        g_leaves[index].store(pLeaf, std::memory_order_release);
    }
    return pLeaf;
}

void SetPages(const void* pBegin, uint64_t bytes, SimpleAllocator* pOwner)
{
    const auto begin = reinterpret_cast<uintptr_t>(pBegin);
    ZUN_ASSERT(begin % PAGE_SIZE == 0);
    ZUN_ASSERT(((begin + bytes) >> ADDRESS_BITS) == 0);
    for (uintptr_t page = begin; page < begin + bytes; page += PAGE_SIZE) {
        Leaf* pLeaf = GetOrCreateLeaf(page >> LEAF_SHIFT);
        auto& entry = (*pLeaf)[(page >> PAGE_SHIFT) & (PAGES_PER_LEAF - 1)];
        ZUN_ASSERT_MSG(pOwner == nullptr || entry.load(std::memory_order_relaxed) == nullptr,
                       "Slab page %p registered twice", reinterpret_cast<void*>(page));
        entry.store(pOwner, std::memory_order_release);
    }
}

} // namespace

void Register(const void* pBegin, uint64_t bytes, SimpleAllocator* pOwner)
{
    ZUN_ASSERT(pOwner != nullptr);
    SetPages(pBegin, bytes, pOwner);
}

void Unregister(const void* pBegin, uint64_t bytes)
{
    SetPages(pBegin, bytes, nullptr);
}

} // namespace vmk::slabregistry
