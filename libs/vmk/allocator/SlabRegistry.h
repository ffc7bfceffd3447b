#pragma once
// Process-wide lookup from an address to the slot allocator whose slab holds
// it, so that a block can be given back to its owner from any thread.
//
// Registered slabs sit on whole pages of their own; the map records one entry
// per 4 KiB page in a two-level table (1 GiB per leaf), read without locks.
// An entry is set before the slab hands out its first slot and cleared only
// after its last slot has come back, so a thread that holds a live block
// always finds its owner.

#include <atomic>
#include <cstdint>

namespace vmk {

class SimpleAllocator;

namespace slabregistry {

constexpr uint64_t PAGE_SHIFT = 12;
constexpr uint64_t PAGE_SIZE = uint64_t(1) << PAGE_SHIFT;
constexpr uint64_t LEAF_SHIFT = 30;
constexpr uint64_t ADDRESS_BITS = 47;
constexpr uint64_t LEAF_COUNT = uint64_t(1) << (ADDRESS_BITS - LEAF_SHIFT);
constexpr uint64_t PAGES_PER_LEAF = uint64_t(1) << (LEAF_SHIFT - PAGE_SHIFT);

using Leaf = std::atomic<SimpleAllocator*>[PAGES_PER_LEAF];

extern std::atomic<Leaf*> g_leaves[LEAF_COUNT];

// Enters every page of [pBegin, pBegin + bytes); pBegin is page-aligned.
void Register(const void* pBegin, uint64_t bytes, SimpleAllocator* pOwner);
void Unregister(const void* pBegin, uint64_t bytes);

inline SimpleAllocator* Find(const void* pointer)
{
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    // Addresses at or above 2^ADDRESS_BITS give a leaf index out of range.
    const uintptr_t leafIndex = address >> LEAF_SHIFT;
    if (leafIndex >= LEAF_COUNT) [[unlikely]] {
        return nullptr;
    }
    Leaf* pLeaf = g_leaves[leafIndex].load(std::memory_order_acquire);
    if (pLeaf == nullptr) {
        return nullptr;
    }
    return (*pLeaf)[(address >> PAGE_SHIFT) & (PAGES_PER_LEAF - 1)].load(std::memory_order_acquire);
}

} // namespace slabregistry
} // namespace vmk
