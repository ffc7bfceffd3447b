#pragma once
// The cache of object pictures: the last 200 pictures by everything that
// decides their pixels (object id, outline mode, text mode, stack count,
// shadow colour, label), least recently used evicted first. The fields are
// kept apart rather than packed, so ids past 65,535 and modes past 255
// never alias. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class Sprite32;

struct ObjPictureKey {
    int32_t m_id = 0;
    int32_t m_outline = 0;
    int32_t m_textMode = 0;
    int32_t m_count = 0;
    uint32_t m_shadowColour = 0;
    vmk::string m_label;

    bool operator==(const ObjPictureKey& other) const = default;
};

struct ObjPictureKeyHash {
    // The numbers summed as unsigned 32-bit values, plus the label's 32-bit
    // FNV-1 hash.
    size_t operator()(const ObjPictureKey& key) const;
};

class ObjPictureCache {
public:
    explicit ObjPictureCache(uint32_t capacity) : m_capacity(capacity) {}

    // The picture, made the most recently used; null when absent.
    vmk::shared_ptr<Sprite32> Find(const ObjPictureKey& key);
    // Replaces an entry under an equal key; evicts the least recently used
    // beyond the capacity.
    void Put(const ObjPictureKey& key, vmk::shared_ptr<Sprite32> picture);
    void Clear();
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }

    static uint32_t Fnv1(std::string_view bytes);

private:
    struct Entry {
        ObjPictureKey m_key;
        vmk::shared_ptr<Sprite32> m_picture;
    };
    using Recency = vmk::list<Entry>;

    uint32_t m_capacity;
    // Most recently used first.
    Recency m_recency;
    boost::unordered_flat_map<ObjPictureKey, Recency::iterator, ObjPictureKeyHash> m_entries;
};

} // namespace zun::tidemark
