#pragma once
// One render queue of one pass type: the entries that drawables appended this
// frame, and the key type their keys use. The scene owns the queues; a
// drawable reads the key type, packs its key with it and appends at the end.
//
// The queue owns every item appended to it: Clear (and the destructor) give
// each back through RenderItem::Release.

#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/RenderQueueEntry.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zun::graphics {

class RenderQueue {
public:
    explicit RenderQueue(int32_t keyType = SORT_KEY_TAG_DEPTH_NEAR_FIRST);
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;
    ~RenderQueue();

    int32_t GetKeyType() const { return m_keyType; }
    // The queue must be empty: entries already in it were packed for the old
    // type.
    void SetKeyType(int32_t keyType);

    // Takes ownership of the item. When the entry cannot be stored the item
    // is released before the failure goes on.
    void Append(DrawableSortKey key, RenderItem* pItem, Drawable* pDrawable);

    // Ascending by key; entries with equal keys keep the order they were
    // appended in, so a frame draws the same way every time.
    void Sort();

    // Releases every item and empties the queue; the storage is kept for the
    // next frame.
    void Clear();

    std::span<const RenderQueueEntry> GetEntries() const { return m_entries; }
    size_t GetSize() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    uint64_t m_reserved = 0;
    int32_t m_keyType;
    std::vector<RenderQueueEntry> m_entries;
    std::vector<RenderQueueEntry> m_sortScratch;
};

} // namespace zun::graphics
