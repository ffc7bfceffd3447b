#include "libs/graphics/kestrel7/renderer/RenderQueue.h"

#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/vmk/Assert.h"

#include <array>

namespace zun::graphics {

RenderQueue::RenderQueue(int32_t keyType) : m_keyType(keyType)
{
    ZUN_ASSERT(keyType >= 0 && keyType < DRAWABLE_SORT_KEY_NTYPES);
}

RenderQueue::~RenderQueue()
{
    Clear();
}

void RenderQueue::SetKeyType(int32_t keyType)
{
    ZUN_ASSERT(keyType >= 0 && keyType < DRAWABLE_SORT_KEY_NTYPES);
    ZUN_ASSERT(m_entries.empty());
    m_keyType = keyType;
}

void RenderQueue::Append(DrawableSortKey key, RenderItem* pItem, Drawable* pDrawable)
{
    ZUN_ASSERT(pItem != nullptr);
    try {
        m_entries.push_back(RenderQueueEntry{key, pItem, pDrawable});
    } catch (...) {
        pItem->Release();
        throw;
    }
}

void RenderQueue::Clear()
{
    for (const RenderQueueEntry& entry : m_entries) {
        entry.pItem->Release();
    }
    m_entries.clear();
}

// A least-significant-byte-first radix sort: stable, and linear in the number
// of entries. The counts of all eight bytes are taken in one read, and a byte
// that every key shares (the tag of a queue that one kind fills, the high
// depth bytes of a near scene) costs no pass. Measured in
// bench/render/SortKeyBench.cpp against std::sort of the bare keys.
void RenderQueue::Sort()
{
    const size_t count = m_entries.size();
    if (count < 2) {
        return;
    }
    if (count <= 64) {
        // Insertion sort: stable, and cheaper than eight histograms for the
        // short queues most passes have.
        for (size_t i = 1; i < count; ++i) {
            const RenderQueueEntry entry = m_entries[i];
            size_t j = i;
            while (j > 0 && m_entries[j - 1].key > entry.key) {
                m_entries[j] = m_entries[j - 1];
                --j;
            }
            m_entries[j] = entry;
        }
        return;
    }

    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (const RenderQueueEntry& entry : m_entries) {
        const uint64_t key = entry.key;
        for (int b = 0; b < 8; ++b) {
            ++counts[b][(key >> (8 * b)) & 0xFF];
        }
    }

    m_sortScratch.resize(count);
    RenderQueueEntry* pFrom = m_entries.data();
    RenderQueueEntry* pTo = m_sortScratch.data();
    const uint64_t firstKey = m_entries[0].key;
    for (int b = 0; b < 8; ++b) {
        std::array<uint32_t, 256>& histogram = counts[b];
        if (histogram[(firstKey >> (8 * b)) & 0xFF] == count) {
            continue;
        }
        uint32_t offset = 0;
        for (uint32_t& bucket : histogram) {
            const uint32_t n = bucket;
            bucket = offset;
            offset += n;
        }
        const int shift = 8 * b;
        for (size_t i = 0; i < count; ++i) {
            const RenderQueueEntry& entry = pFrom[i];
            pTo[histogram[(entry.key >> shift) & 0xFF]++] = entry;
        }
        std::swap(pFrom, pTo);
    }
    if (pFrom != m_entries.data()) {
        m_entries.swap(m_sortScratch);
    }
}

} // namespace zun::graphics
