#include "libs/game/kestrel5/assetbuilder/AssetBuilderJobQueue.h"

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::game {

AssetBuilderJobQueue::AssetBuilderJobQueue(uint64_t capacity, uint32_t blockNodes)
    : m_capacity(std::min(capacity, MAX_CAPACITY))
    , m_pBlock(blockNodes != 0 ? std::make_unique<Node[]>(blockNodes) : nullptr)
{
    // The free list threads through the block's nodes.
    for (uint32_t i = 0; i < blockNodes; ++i) {
        m_pBlock[i].fromBlock = true;
        m_pBlock[i].pNext = m_pFree;
        m_pFree = &m_pBlock[i];
    }
}

AssetBuilderJobQueue::~AssetBuilderJobQueue()
{
    while (m_pHead != nullptr) {
        Node* pNode = m_pHead;
        m_pHead = pNode->pNext;
        FreeNode(pNode);
    }
}

AssetBuilderJobQueue::Node* AssetBuilderJobQueue::NewNode()
{
    if (m_pFree != nullptr) {
        Node* pNode = m_pFree;
        m_pFree = pNode->pNext;
        pNode->pNext = nullptr;
        pNode->pPrev = nullptr;
        return pNode;
    }
    ++m_heapNodes;
    return new Node();
}

void AssetBuilderJobQueue::FreeNode(Node* pNode)
{
    pNode->job = nullptr;
    if (!pNode->fromBlock) {
        delete pNode;
        return;
    }
    pNode->pPrev = nullptr;
    pNode->pNext = m_pFree;
    m_pFree = pNode;
}

void AssetBuilderJobQueue::Unlink(Node* pNode)
{
    // Keep the priority's tail: the entry before it when of the same
    // priority, else none left.
    const auto tail = m_tails.find(pNode->priority);
    if (tail != m_tails.end() && tail->second == pNode) {
        if (pNode->pPrev != nullptr && pNode->pPrev->priority == pNode->priority) {
            tail->second = pNode->pPrev;
        } else {
            m_tails.erase(tail);
        }
    }
    (pNode->pPrev != nullptr ? pNode->pPrev->pNext : m_pHead) = pNode->pNext;
    (pNode->pNext != nullptr ? pNode->pNext->pPrev : m_pTail) = pNode->pPrev;
    --m_count;
}

bool AssetBuilderJobQueue::Insert(const vmk::shared_ptr<AssetBuilderMain>& job, int32_t priority)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(job != nullptr);
    // The new entry goes after every entry of equal or higher priority: after
    // the tail of the lowest such priority, or first when there is none.
    const auto higher = m_tails.lower_bound(priority);
    Node* pAfter = higher != m_tails.end() ? higher->second : nullptr;
    Node* pBefore = pAfter != nullptr ? pAfter->pNext : m_pHead;
    if (pBefore == nullptr && m_count >= m_capacity) {
        return false;
    }
    Node* pNode = NewNode();
    pNode->priority = priority;
    pNode->job = job;
    pNode->pPrev = pAfter;
    pNode->pNext = pBefore;
    (pAfter != nullptr ? pAfter->pNext : m_pHead) = pNode;
    (pBefore != nullptr ? pBefore->pPrev : m_pTail) = pNode;
    m_tails[priority] = pNode;
    ++m_count;
    if (m_count > m_capacity) {
        // Never the new entry: something of lower priority stands behind it.
        Node* pLast = m_pTail;
        Unlink(pLast);
        const vmk::shared_ptr<AssetBuilderMain> pushedOut = pLast->job;
        FreeNode(pLast);
        pushedOut->Cancel();
    }
    return true;
}

vmk::shared_ptr<AssetBuilderMain> AssetBuilderJobQueue::PopFront()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_pHead == nullptr) {
        return nullptr;
    }
    Node* pNode = m_pHead;
    Unlink(pNode);
    vmk::shared_ptr<AssetBuilderMain> job = pNode->job;
    FreeNode(pNode);
    return job;
}

} // namespace zun::game
