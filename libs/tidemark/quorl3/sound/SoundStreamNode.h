#pragma once
// A member of a SharedPtrList: the base of every sound stream and of the
// lists' sentinels. The list owns its members through the `next` chain;
// `prev` is set while the node is in a list.
//
// The list links change on the sound worker only; `prev` is atomic because
// other threads ask whether a stream is still linked (a client drops an
// area sound's stream once it finds it unlinked).

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>

namespace zun::tidemark::sound {

class SoundStreamNode {
public:
    SoundStreamNode() = default;
    virtual ~SoundStreamNode();
    SoundStreamNode(const SoundStreamNode&) = delete;
    SoundStreamNode& operator=(const SoundStreamNode&) = delete;

    bool IsLinked() const { return m_pPrev.load(std::memory_order_relaxed) != nullptr; }
    // Leaves the list that holds the node; nothing when it is in none. The
    // list may have held the last reference: a caller that goes on using
    // the node holds one of its own.
    void Unlink();

    SoundStreamNode* GetNext() const { return m_next.get(); }
    SoundStreamNode* GetPrev() const { return m_pPrev.load(std::memory_order_relaxed); }

private:
    friend class SharedPtrList;

    vmk::shared_ptr<SoundStreamNode> m_next;
    std::atomic<SoundStreamNode*> m_pPrev{nullptr};
};

} // namespace zun::tidemark::sound
