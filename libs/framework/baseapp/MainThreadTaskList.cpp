#include "libs/framework/baseapp/MainThreadTaskList.h"

#include <utility>

namespace zun {

MainThreadTaskList::MainThreadTaskList()
{
    for (uint32_t i = 0; i < IN_OBJECT_NODES; ++i) {
        m_inObject[i].m_inObject = true;
        m_inObject[i].m_pNext = m_pFree;
        m_pFree = &m_inObject[i];
    }
}

MainThreadTaskList::~MainThreadTaskList()
{
    MainThreadTask task;
    MainThreadTaskWaiter* pWaiter = nullptr;
    while (PopFront(task, pWaiter)) {
        task = nullptr;
    }
}

MainThreadTaskList::Node* MainThreadTaskList::TakeNode()
{
    if (m_pFree != nullptr) {
        Node* pNode = m_pFree;
        m_pFree = pNode->m_pNext;
        pNode->m_pNext = nullptr;
        return pNode;
    }
    ++m_heapNodes;
    return new Node();
}

void MainThreadTaskList::ReturnNode(Node* pNode)
{
    if (pNode->m_inObject) {
        pNode->m_pWaiter = nullptr;
        pNode->m_pNext = m_pFree;
        m_pFree = pNode;
        return;
    }
    --m_heapNodes;
    delete pNode;
}

void MainThreadTaskList::PushBack(MainThreadTask&& task, MainThreadTaskWaiter* pWaiter)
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

bool MainThreadTaskList::PopFront(MainThreadTask& task, MainThreadTaskWaiter*& pWaiter)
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

} // namespace zun
