#include "libs/framework/baseapp/MainThreadTaskList.h"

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
    while (m_pFree != nullptr) {
        Node* pNode = m_pFree;
        m_pFree = pNode->m_pNext;
        if (!pNode->m_inObject) {
            DeleteNode(pNode);
        }
    }
}

MainThreadTaskList::Node* MainThreadTaskList::NewNode()
{
    ++m_heapNodes;
    return new Node();
}

void MainThreadTaskList::DeleteNode(Node* pNode)
{
    delete pNode;
}

} // namespace zun
