#pragma once
// The painted images of world-map squares, one per square and scale, kept
// least recently used first within a byte budget (36 MiB by default) and
// shared with whoever draws them. Key of a square image:
// scale << 16 | map square x << 8 | map square z.
//
// A frame counter stamps each use; Trim (once per frame) drops images that
// have not been used for 5 frames, but only while the cache alone holds
// them. One process-wide cache (Instance), emptied whenever an area loads;
// tests may make their own. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class Sprite32;

class MapSquareImageCache {
public:
    static constexpr uint64_t DEFAULT_BUDGET = 37748736; // 36 MiB
    // An image untouched for this many frames may be trimmed.
    static constexpr uint32_t TRIM_AGE = 5;

    // A budget of 0 means unlimited.
    explicit MapSquareImageCache(uint64_t budget = DEFAULT_BUDGET);
    MapSquareImageCache(const MapSquareImageCache&) = delete;
    MapSquareImageCache& operator=(const MapSquareImageCache&) = delete;

    static MapSquareImageCache& Instance();
    static int32_t Key(int32_t scale, int32_t mapSquareX, int32_t mapSquareZ)
    {
        return (scale << 16) | ((mapSquareX & 0xff) << 8) | (mapSquareZ & 0xff);
    }

    // The image under the key (made the newest and stamped), or null; with
    // `pOpaque`, whether it was put as opaque.
    vmk::shared_ptr<Sprite32> Find(int32_t key, bool* pOpaque = nullptr);
    // Caches the image, replacing one under the same key and dropping the
    // oldest until it fits. An image bigger than the whole budget is not
    // cached (warned). `opaque`: every pixel has alpha 255 (a painted
    // square), so it may be copied to the screen as it is.
    void Put(int32_t key, vmk::shared_ptr<Sprite32> pImage, uint64_t size, bool opaque = false);
    // Advances the frame counter, then drops, oldest first, the images that
    // were last used TRIM_AGE or more frames ago and that only the cache
    // holds; stops at the first one used more recently.
    void Trim();
    // Drops every image.
    void Clear();

    uint64_t GetBudget() const { return m_cacheSize; }
    uint64_t GetFreeBytes() const { return m_free; }
    uint64_t GetCount() const { return m_entries.size(); }
    uint32_t GetFrame() const { return m_frame; }
    bool Contains(int32_t key) const { return m_entries.count(key) != 0; }

private:
    struct Entry {
        int32_t key;
        vmk::shared_ptr<Sprite32> pImage;
        uint64_t size;
        uint32_t lastUse;
        bool opaque;
    };
    using Recency = vmk::list<Entry>;

    void Remove(Recency::iterator it);

    uint64_t m_cacheSize;
    uint64_t m_free;
    // Oldest first.
    Recency m_recency;
    vmk::unordered_map<int32_t, Recency::iterator> m_entries;
    uint32_t m_frame = 0;
};

} // namespace zun::tidemark
