#pragma once
// A circular list of sound stream nodes through a sentinel: the sentinel's
// `next` owns the first member, each member's `next` owns the following one,
// and the last member's `next` points back at the sentinel. An empty list's
// sentinel owns itself. A node is in at most one list.
//
// Sound worker only (or while no worker step runs).

#include "libs/tidemark/quorl3/sound/SoundStreamNode.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::tidemark::sound {

class SharedPtrList {
public:
    SharedPtrList();
    // Releases every member (iteratively: a long chain of owning links
    // would otherwise unwind recursively) and the sentinel.
    ~SharedPtrList();
    SharedPtrList(const SharedPtrList&) = delete;
    SharedPtrList& operator=(const SharedPtrList&) = delete;

    // Makes the node the first member, unlinking it first from whatever
    // list holds it. A null node is fatal.
    void PushFront(const vmk::shared_ptr<SoundStreamNode>& node);
    // The same at the other end: the node becomes the last member (lists
    // walked oldest first).
    void PushBack(const vmk::shared_ptr<SoundStreamNode>& node);
    // Unlinks the node from its list; nothing when it is in none.
    static void Remove(SoundStreamNode& node);

    bool IsEmpty() const { return m_sentinel->m_next.get() == m_sentinel.get(); }
    SoundStreamNode* GetSentinel() const { return m_sentinel.get(); }
    // The first member; the sentinel when empty.
    SoundStreamNode* GetFirst() const { return m_sentinel->m_next.get(); }
    // A new reference to the member that `node` follows in the chain (the
    // owning link that holds `node`); null when `node` is in no list.
    static vmk::shared_ptr<SoundStreamNode> GetOwningLink(const SoundStreamNode& node);

private:
    vmk::shared_ptr<SoundStreamNode> m_sentinel;
};

} // namespace zun::tidemark::sound
