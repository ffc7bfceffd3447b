#pragma once
// The two process-wide pools behind every scene-graph node: fixed slots for
// the nodes themselves and one-byte slots for their dirty-flag bytes.
//
// Both are made on first use and live until exit. The node pool overflows to
// the heap when its slots run out, so a node is never refused; the flag-byte
// pool never overflows: with every byte in use a node keeps its flags in a
// byte of its own (GraphNode's inline byte), which costs nothing but cache
// locality. Scene entities are built on build workers and dropped on the main
// thread, so every call takes the pool's mutex.

#include "libs/vmk/allocator/SimpleAllocator.h"

#include <cstdint>
#include <mutex>

namespace zun::graphics {

class GraphNodePool {
public:
    // Room for the nodes of a busy scene (every entity owns one, combined
    // locations one more per placed model) without touching the heap.
    static constexpr uint64_t NODE_CAPACITY = 2048;
    static constexpr uint64_t FLAG_BYTE_CAPACITY = 4096;

    static GraphNodePool& Get();

    // Memory for one node of `size` bytes (at most the slot size).
    void* AllocateNode(uint64_t size);
    // Gives a node's memory back: the only release path of a node (see
    // GraphNode::operator delete).
    void FreeNode(void* pNode);

    // A flag byte of the shared pool, or null when every byte is in use.
    uint8_t* AllocateFlagByte();
    void FreeFlagByte(uint8_t* pByte);

    // Slots of each pool in use now, and nodes served from the heap because
    // the node slots were full (still alive). For tests and statistics.
    uint64_t GetNodesInUse() const;
    uint64_t GetNodeOverflowLive() const;
    uint64_t GetFlagBytesInUse() const;

private:
    GraphNodePool();

    mutable std::mutex m_mutex;
    vmk::SimpleAllocator m_nodes;
    vmk::SimpleAllocator m_flagBytes;
    // Counted here rather than asked of the allocator: the flag pool must
    // never overflow, so a full pool is answered before allocating.
    uint64_t m_flagBytesInUse = 0;
};

} // namespace zun::graphics
