#include "libs/tidemark/sv2lib/configdecoder/ObjPictureCache.h"

#include "libs/tidemark/quorl3/graphics/Sprite32.h"

namespace zun::tidemark {

uint32_t ObjPictureCache::Fnv1(std::string_view bytes)
{
    uint32_t hash = 0x811C9DC5u;
    for (char c : bytes) {
        hash *= 16777619u;
        hash ^= uint8_t(c);
    }
    return hash;
}

size_t ObjPictureKeyHash::operator()(const ObjPictureKey& key) const
{
    const uint32_t packed = uint32_t(key.m_id) + (uint32_t(key.m_outline) << 16) + (uint32_t(key.m_textMode) << 24);
    return size_t(packed + uint32_t(key.m_count) + key.m_shadowColour + ObjPictureCache::Fnv1(key.m_label));
}

vmk::shared_ptr<Sprite32> ObjPictureCache::Find(const ObjPictureKey& key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return nullptr;
    }
    m_recency.splice(m_recency.begin(), m_recency, found->second);
    return found->second->m_picture;
}

void ObjPictureCache::Put(const ObjPictureKey& key, vmk::shared_ptr<Sprite32> picture)
{
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        found->second->m_picture = std::move(picture);
        m_recency.splice(m_recency.begin(), m_recency, found->second);
        return;
    }
    m_recency.push_front(Entry{key, std::move(picture)});
    m_entries.emplace(key, m_recency.begin());
    while (m_entries.size() > m_capacity && !m_recency.empty()) {
        m_entries.erase(m_recency.back().m_key);
        m_recency.pop_back();
    }
}

void ObjPictureCache::Clear()
{
    m_entries.clear();
    m_recency.clear();
}

} // namespace zun::tidemark
