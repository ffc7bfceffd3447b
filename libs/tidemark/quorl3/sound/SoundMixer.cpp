#include "libs/tidemark/quorl3/sound/SoundMixer.h"

#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/vmk/Assert.h"

namespace zun::tidemark::sound {

SoundMixer::SoundMixer() = default;

SoundMixer::~SoundMixer()
{
    FreeRequests(m_requests.exchange(nullptr, std::memory_order_acquire));
}

void SoundMixer::FreeRequests(MixerRequest* pRequest)
{
    while (pRequest != nullptr) {
        MixerRequest* pNext = pRequest->m_pNext;
        delete pRequest;
        pRequest = pNext;
    }
}

void SoundMixer::RemoveStream(const vmk::shared_ptr<SoundStream>& stream)
{
    if (stream == nullptr) {
        g_soundWarnings.Warn("RemoveStream without a stream ignored");
        return;
    }
    Push(REMOVE, stream);
}

void SoundMixer::AddStream(const vmk::shared_ptr<SoundStream>& stream)
{
    if (stream == nullptr) {
        g_soundWarnings.Warn("AddStream without a stream ignored");
        return;
    }
    Push(ADD, stream);
}

void SoundMixer::Push(int32_t kind, const vmk::shared_ptr<SoundStream>& stream)
{
    auto* pRequest = new MixerRequest;
    pRequest->m_kind = kind;
    pRequest->m_stream = stream;
    MixerRequest* pHead = m_requests.load(std::memory_order_relaxed);
    do {
        pRequest->m_pNext = pHead;
    } while (!m_requests.compare_exchange_weak(pHead, pRequest, std::memory_order_release,
                                               std::memory_order_relaxed));
}

void SoundMixer::ProcessRequests()
{
    ZUN_SOUND_ASSERT_WORKER();
    if (m_requests.load(std::memory_order_relaxed) == nullptr) {
        return;
    }
    MixerRequest* pTaken = m_requests.exchange(nullptr, std::memory_order_acquire);
    // The stack holds the newest first; apply them in the order pushed.
    MixerRequest* pOrdered = nullptr;
    while (pTaken != nullptr) {
        MixerRequest* pNext = pTaken->m_pNext;
        pTaken->m_pNext = pOrdered;
        pOrdered = pTaken;
        pTaken = pNext;
    }
    while (pOrdered != nullptr) {
        MixerRequest* pNext = pOrdered->m_pNext;
        ZUN_ASSERT(pOrdered->m_stream != nullptr);
        if (pOrdered->m_kind == ADD) {
            AddStreamNow(pOrdered->m_stream);
        } else if (pOrdered->m_kind == REMOVE) {
            RemoveStreamNow(pOrdered->m_stream);
        }
        delete pOrdered;
        pOrdered = pNext;
    }
}

void SoundMixer::AddStreamNow(const vmk::shared_ptr<SoundStream>& stream)
{
    ZUN_SOUND_ASSERT_WORKER();
    m_children.PushFront(stream);
}

void SoundMixer::RemoveStreamNow(const vmk::shared_ptr<SoundStream>& stream)
{
    ZUN_SOUND_ASSERT_WORKER();
    ZUN_ASSERT(stream != nullptr);
    SharedPtrList::Remove(*stream);
}

vmk::shared_ptr<SoundStream> SoundMixer::FirstSubStream()
{
    ZUN_SOUND_ASSERT_WORKER();
    if (m_children.IsEmpty()) {
        return nullptr;
    }
    SoundStreamNode* pFirst = m_children.GetFirst();
    m_pCursor = pFirst->GetNext();
    return vmk::static_pointer_cast<SoundStream>(SharedPtrList::GetOwningLink(*pFirst));
}

vmk::shared_ptr<SoundStream> SoundMixer::NextSubStream()
{
    ZUN_SOUND_ASSERT_WORKER();
    if (m_children.IsEmpty() || m_pCursor == nullptr || m_pCursor == m_children.GetSentinel()) {
        return nullptr;
    }
    SoundStreamNode* pNode = m_pCursor;
    m_pCursor = pNode->GetNext();
    return vmk::static_pointer_cast<SoundStream>(SharedPtrList::GetOwningLink(*pNode));
}

void SoundMixer::Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    ProcessRequests();
    SoundStreamNode* pSentinel = m_children.GetSentinel();
    SoundStreamNode* pNode = pSentinel->GetNext();
    while (pNode != pSentinel) {
        SoundStreamNode* pNext = pNode->GetNext();
        auto* pChild = static_cast<SoundStream*>(pNode);
        if (pChild->m_active) {
            pChild->Fill(block, offset, count);
        } else {
            pChild->Skip(count);
        }
        pNode = pNext;
    }
}

void SoundMixer::Skip(int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    ProcessRequests();
    SoundStreamNode* pSentinel = m_children.GetSentinel();
    SoundStreamNode* pNode = pSentinel->GetNext();
    while (pNode != pSentinel) {
        SoundStreamNode* pNext = pNode->GetNext();
        static_cast<SoundStream*>(pNode)->Skip(count);
        pNode = pNext;
    }
}

} // namespace zun::tidemark::sound
