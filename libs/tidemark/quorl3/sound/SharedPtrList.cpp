#include "libs/tidemark/quorl3/sound/SharedPtrList.h"

#include "libs/vmk/Assert.h"

#include <utility>

namespace zun::tidemark::sound {

SoundStreamNode::~SoundStreamNode() = default;

void SoundStreamNode::Unlink()
{
    SharedPtrList::Remove(*this);
}

SharedPtrList::SharedPtrList() : m_sentinel(vmk::make_shared<SoundStreamNode>())
{
    m_sentinel->m_next = m_sentinel;
    m_sentinel->m_pPrev.store(m_sentinel.get(), std::memory_order_relaxed);
}

SharedPtrList::~SharedPtrList()
{
    SoundStreamNode* pSentinel = m_sentinel.get();
    vmk::shared_ptr<SoundStreamNode> current = std::move(pSentinel->m_next);
    while (current.get() != pSentinel) {
        vmk::shared_ptr<SoundStreamNode> following = std::move(current->m_next);
        current->m_pPrev.store(nullptr, std::memory_order_relaxed);
        current = std::move(following);
    }
    // `current` holds the sentinel's self-link; the member holds the other.
    pSentinel->m_pPrev.store(nullptr, std::memory_order_relaxed);
}

void SharedPtrList::PushFront(const vmk::shared_ptr<SoundStreamNode>& node)
{
    ZUN_ASSERT(node != nullptr);
    SoundStreamNode* pNode = node.get();
    Remove(*pNode);
    SoundStreamNode* pSentinel = m_sentinel.get();
    SoundStreamNode* pOldFirst = pSentinel->m_next.get();
    pNode->m_next = std::move(pSentinel->m_next);
    pSentinel->m_next = node;
    pNode->m_pPrev.store(pSentinel, std::memory_order_relaxed);
    pOldFirst->m_pPrev.store(pNode, std::memory_order_relaxed);
}

void SharedPtrList::PushBack(const vmk::shared_ptr<SoundStreamNode>& node)
{
    ZUN_ASSERT(node != nullptr);
    SoundStreamNode* pNode = node.get();
    Remove(*pNode);
    SoundStreamNode* pSentinel = m_sentinel.get();
    SoundStreamNode* pOldLast = pSentinel->m_pPrev.load(std::memory_order_relaxed);
    pNode->m_next = std::move(pOldLast->m_next);
    pOldLast->m_next = node;
    pNode->m_pPrev.store(pOldLast, std::memory_order_relaxed);
    pSentinel->m_pPrev.store(pNode, std::memory_order_relaxed);
}

void SharedPtrList::Remove(SoundStreamNode& node)
{
    SoundStreamNode* pPrev = node.m_pPrev.load(std::memory_order_relaxed);
    if (pPrev == nullptr) {
        return;
    }
    node.m_pPrev.store(nullptr, std::memory_order_relaxed);
    node.m_next->m_pPrev.store(pPrev, std::memory_order_relaxed);
    // The predecessor's link to the node goes last: it may be the node's
    // last reference.
    vmk::shared_ptr<SoundStreamNode> link = std::move(pPrev->m_next);
    pPrev->m_next = std::move(node.m_next);
}

vmk::shared_ptr<SoundStreamNode> SharedPtrList::GetOwningLink(const SoundStreamNode& node)
{
    SoundStreamNode* pPrev = node.m_pPrev.load(std::memory_order_relaxed);
    return pPrev != nullptr ? pPrev->m_next : nullptr;
}

} // namespace zun::tidemark::sound
