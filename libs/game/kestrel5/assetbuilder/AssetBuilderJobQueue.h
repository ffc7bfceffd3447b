#pragma once
// The asset builder's queue of jobs waiting to run: a doubly linked list in
// descending priority, earlier submissions first among equals. A job that
// outranks the last entry of a full queue pushes that entry out (its job is
// cancelled); one that would land last in a full queue is refused. Nodes
// come from a block inside the queue, then from the heap.
//
// The capacity is always bounded: "unbounded" (all bits set) and anything
// above MAX_CAPACITY mean MAX_CAPACITY, as many jobs as there are job ids,
// so that no two queued jobs share one (docs/asset-builder-jobs.md).
//
// Insertion finds its place through the tail entry of each priority present
// (a small sorted map) instead of walking the list, with the same order.
// Main thread only (asserted): no lock.

#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <memory>

namespace zun::game {

class AssetBuilderMain;

class AssetBuilderJobQueue {
public:
    static constexpr uint64_t UNBOUNDED = ~uint64_t(0);
    static constexpr uint64_t MAX_CAPACITY = 65536;

    AssetBuilderJobQueue(uint64_t capacity, uint32_t blockNodes);
    ~AssetBuilderJobQueue();
    AssetBuilderJobQueue(const AssetBuilderJobQueue&) = delete;
    AssetBuilderJobQueue& operator=(const AssetBuilderJobQueue&) = delete;

    // True when the job is now queued; false (queue unchanged) when refused.
    // The job must not be null.
    bool Insert(const vmk::shared_ptr<AssetBuilderMain>& job, int32_t priority);
    // The front job (highest priority), removed; null when empty.
    vmk::shared_ptr<AssetBuilderMain> PopFront();

    uint64_t GetCount() const { return m_count; }
    uint64_t GetCapacity() const { return m_capacity; }
    // The queued jobs with their priorities, front first (tests, tools).
    template <class F>
    void ForEach(F&& visit) const
    {
        for (const Node* pNode = m_pHead; pNode != nullptr; pNode = pNode->pNext) {
            visit(pNode->priority, pNode->job);
        }
    }
    // Nodes taken from the heap so far (the block was full).
    uint64_t GetHeapNodeCount() const { return m_heapNodes; }

private:
    struct Node {
        Node* pPrev = nullptr;
        Node* pNext = nullptr;
        int32_t priority = 0;
        bool fromBlock = false;
        vmk::shared_ptr<AssetBuilderMain> job;
    };

    Node* NewNode();
    void FreeNode(Node* pNode);
    void Unlink(Node* pNode);

    uint64_t m_count = 0;
    uint64_t m_capacity;
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    // The last entry of each priority present.
    vmk::flat_map<int32_t, Node*> m_tails;
    std::unique_ptr<Node[]> m_pBlock;
    Node* m_pFree = nullptr;
    uint64_t m_heapNodes = 0;
};

} // namespace zun::game
