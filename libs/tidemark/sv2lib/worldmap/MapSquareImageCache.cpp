#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"

#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"

namespace zun::tidemark {

MapSquareImageCache::MapSquareImageCache(uint64_t budget) : m_cacheSize(budget), m_free(budget) {}

MapSquareImageCache& MapSquareImageCache::Instance()
{
    static MapSquareImageCache s_cache;
    return s_cache;
}

vmk::shared_ptr<Sprite32> MapSquareImageCache::Find(int32_t key, bool* pOpaque)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return nullptr;
    }
    if (pOpaque != nullptr) {
        *pOpaque = found->second->opaque;
    }
    m_recency.splice(m_recency.end(), m_recency, found->second);
    found->second->lastUse = m_frame;
    return found->second->pImage;
}

void MapSquareImageCache::Remove(Recency::iterator it)
{
    if (m_cacheSize != 0) {
        m_free += it->size;
    }
    m_entries.erase(it->key);
    m_recency.erase(it);
}

void MapSquareImageCache::Put(int32_t key, vmk::shared_ptr<Sprite32> pImage, uint64_t size, bool opaque)
{
    const auto existing = m_entries.find(key);
    if (existing != m_entries.end()) {
        Remove(existing->second);
    }
    if (m_cacheSize != 0) {
        // Every image fits an empty cache, so the loop below always ends
        // with room.
        if (size > m_cacheSize) {
            WorldMapWarn("square image of %llu bytes exceeds the image budget of %llu; not cached",
                         static_cast<unsigned long long>(size), static_cast<unsigned long long>(m_cacheSize));
            return;
        }
        while (m_free < size && !m_recency.empty()) {
            Remove(m_recency.begin());
        }
        m_free -= size;
    }
    m_recency.push_back(Entry{key, std::move(pImage), size, m_frame, opaque});
    m_entries[key] = std::prev(m_recency.end());
}

void MapSquareImageCache::Trim()
{
    ++m_frame;
    auto it = m_recency.begin();
    while (it != m_recency.end() && m_frame - it->lastUse >= TRIM_AGE) {
        const auto next = std::next(it);
        if (it->pImage.use_count() <= 1) {
            Remove(it);
        }
        it = next;
    }
}

void MapSquareImageCache::Clear()
{
    m_recency.clear();
    m_entries.clear();
    m_free = m_cacheSize;
}

} // namespace zun::tidemark
