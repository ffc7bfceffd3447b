#pragma once
// The main-thread task queue's storage: a first-in first-out list whose first
// IN_OBJECT_NODES nodes live inside the object, so a short queue never
// allocates; longer queues take their nodes from the heap. Released heap nodes
// are kept for the next burst (up to MAX_SPARE_HEAP_NODES; the rest go back to
// the heap), so that a queue that often grows past the in-object nodes stops
// allocating. Not locked: the application guards it with its task mutex.

#include "libs/framework/baseapp/MainThreadTask.h"

#include <cstdint>
#include <new>
#include <utility>

namespace zun {

class MainThreadTaskList {
public:
    static constexpr uint32_t IN_OBJECT_NODES = 4;
    static constexpr uint32_t MAX_SPARE_HEAP_NODES = 60;

    MainThreadTaskList();
    // Destroys the tasks left without running them and frees the heap nodes.
    ~MainThreadTaskList();

    MainThreadTaskList(const MainThreadTaskList&) = delete;
    MainThreadTaskList& operator=(const MainThreadTaskList&) = delete;

    // Both inline: the application queues and takes each task under its
    // mutex, and a call each way cost as much as the list work.
    void PushBack(MainThreadTask&& task, MainThreadTaskWaiter* pWaiter = nullptr)
    {
        Node* pNode = TakeNode();
        new (pNode->m_taskStorage) MainThreadTask(std::move(task));
        pNode->m_pWaiter = pWaiter;
        if (m_pTail != nullptr) {
            m_pTail->m_pNext = pNode;
        } else {
            m_pHead = pNode;
        }
        m_pTail = pNode;
        ++m_count;
    }
    // Moves the oldest task out and returns its node; false when empty.
    bool PopFront(MainThreadTask& task, MainThreadTaskWaiter*& pWaiter)
    {
        Node* pNode = m_pHead;
        if (pNode == nullptr) {
            return false;
        }
        m_pHead = pNode->m_pNext;
        if (m_pHead == nullptr) {
            m_pTail = nullptr;
        }
        --m_count;
        MainThreadTask& queued = pNode->Task();
        task.swap(queued);
        queued.~MainThreadTask();
        pWaiter = pNode->m_pWaiter;
        ReturnNode(pNode);
        return true;
    }

    bool IsEmpty() const { return m_pHead == nullptr; }
    uint32_t GetCount() const { return m_count; }
    // Heap nodes that hold tasks, and released ones kept for reuse.
    uint32_t GetHeapNodeCount() const { return m_heapNodes; }
    uint32_t GetSpareHeapNodeCount() const { return m_spareHeapNodes; }

private:
    // The task is built in place when the node is queued and moved out when
    // it is taken, so a free node holds no callable.
    struct Node {
        MainThreadTask& Task() { return *std::launder(reinterpret_cast<MainThreadTask*>(m_taskStorage)); }

        alignas(MainThreadTask) unsigned char m_taskStorage[sizeof(MainThreadTask)];
        MainThreadTaskWaiter* m_pWaiter = nullptr;
        Node* m_pNext = nullptr;
        bool m_inObject = false;
    };

    Node* TakeNode()
    {
        Node* pNode = m_pFree;
        if (pNode == nullptr) {
            return NewNode();
        }
        m_pFree = pNode->m_pNext;
        pNode->m_pNext = nullptr;
        if (!pNode->m_inObject) {
            --m_spareHeapNodes;
            ++m_heapNodes;
        }
        return pNode;
    }
    void ReturnNode(Node* pNode)
    {
        if (!pNode->m_inObject) {
            --m_heapNodes;
            if (m_spareHeapNodes == MAX_SPARE_HEAP_NODES) {
                DeleteNode(pNode);
                return;
            }
            ++m_spareHeapNodes;
        }
        pNode->m_pWaiter = nullptr;
        pNode->m_pNext = m_pFree;
        m_pFree = pNode;
    }
    // A heap node, counted as holding a task.
    Node* NewNode();
    static void DeleteNode(Node* pNode);

    Node m_inObject[IN_OBJECT_NODES];
    // Free nodes: the in-object ones and the spare heap ones.
    Node* m_pFree = nullptr;
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    uint32_t m_count = 0;
    uint32_t m_heapNodes = 0;
    uint32_t m_spareHeapNodes = 0;
};

} // namespace zun
