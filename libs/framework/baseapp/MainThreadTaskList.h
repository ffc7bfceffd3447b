#pragma once
// The main-thread task queue's storage: a first-in first-out list whose first
// IN_OBJECT_NODES nodes live inside the object, so a short queue never
// allocates; longer queues take their nodes from the heap. Not locked: the
// application guards it with its task mutex.

#include "libs/framework/baseapp/MainThreadTask.h"

#include <cstdint>
#include <new>

namespace zun {

class MainThreadTaskList {
public:
    static constexpr uint32_t IN_OBJECT_NODES = 4;

    MainThreadTaskList();
    // Destroys the tasks left without running them.
    ~MainThreadTaskList();

    MainThreadTaskList(const MainThreadTaskList&) = delete;
    MainThreadTaskList& operator=(const MainThreadTaskList&) = delete;

    void PushBack(MainThreadTask&& task, MainThreadTaskWaiter* pWaiter = nullptr);
    // Moves the oldest task out and returns its node; false when empty.
    bool PopFront(MainThreadTask& task, MainThreadTaskWaiter*& pWaiter);

    bool IsEmpty() const { return m_pHead == nullptr; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetHeapNodeCount() const { return m_heapNodes; }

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

    Node* TakeNode();
    void ReturnNode(Node* pNode);

    Node m_inObject[IN_OBJECT_NODES];
    Node* m_pFree = nullptr;
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    uint32_t m_count = 0;
    uint32_t m_heapNodes = 0;
};

} // namespace zun
