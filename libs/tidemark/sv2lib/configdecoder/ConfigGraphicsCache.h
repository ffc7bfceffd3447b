#pragma once
// The sprites and fonts that record types draw with (a hit mark's box and
// number font, a head bar's two sprites), by id, in a least-recently-used
// cache of each type. Sprite id N is sprite 0 of file 0 of group N of the
// sprite archive; font id N is file 0 of group N of the sprite archive
// (glyphs) and of the font-metrics archive.
//
// Only what loaded is cached: a sprite or font whose group is not in yet,
// or that is missing, gives null and is asked for again on the next call,
// so it appears once its group arrives. Logic thread only.

#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ConfigSpriteCache {
public:
    explicit ConfigSpriteCache(uint32_t capacity) : m_cache(capacity) {}
    ConfigSpriteCache(const ConfigSpriteCache&) = delete;
    ConfigSpriteCache& operator=(const ConfigSpriteCache&) = delete;

    // A new archive drops the sprites of the old one.
    void SetArchive(vmk::shared_ptr<Xr4> sprites);
    // Null for an id below 0 (the cache is not touched), without an
    // archive, or while the sprite cannot be loaded.
    vmk::shared_ptr<Sprite32> Get(int32_t id);

    const vmk::LRUHashCache<Sprite32>& GetCache() const { return m_cache; }

private:
    vmk::shared_ptr<Xr4> m_pSprites;
    vmk::LRUHashCache<Sprite32> m_cache;
};

class ConfigFontCache {
public:
    explicit ConfigFontCache(uint32_t capacity) : m_cache(capacity) {}
    ConfigFontCache(const ConfigFontCache&) = delete;
    ConfigFontCache& operator=(const ConfigFontCache&) = delete;

    void SetArchives(vmk::shared_ptr<Xr4> sprites, vmk::shared_ptr<Xr4> metrics);
    // Null for id -1 (no font; the cache is not touched), without the
    // archives, or while the font cannot be loaded. Other negative ids are
    // looked up like any other and are not found.
    vmk::shared_ptr<PixFont> Get(int32_t id);

    const vmk::LRUHashCache<PixFont>& GetCache() const { return m_cache; }

private:
    vmk::shared_ptr<Xr4> m_pSprites;
    vmk::shared_ptr<Xr4> m_pMetrics;
    vmk::LRUHashCache<PixFont> m_cache;
};

} // namespace zun::tidemark
