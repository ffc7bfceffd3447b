#include "libs/tidemark/sv2lib/configdecoder/ConfigGraphicsCache.h"

#include "libs/vmk/Assert.h"

namespace zun::tidemark {

namespace {

uint64_t GraphicsKey(int32_t id)
{
    return uint64_t(int64_t(id));
}

// Cost 1 against a capacity of at least 1 always fits.
template <class T>
void KeepGraphics(vmk::LRUHashCache<T>& cache, int32_t id, const vmk::shared_ptr<T>& value)
{
    const bool stored = cache.Put(GraphicsKey(id), value, 1);
    ZUN_ASSERT(stored);
}

} // namespace

void ConfigSpriteCache::SetArchive(vmk::shared_ptr<Xr4> sprites)
{
    m_pSprites = std::move(sprites);
    m_cache.Clear();
}

vmk::shared_ptr<Sprite32> ConfigSpriteCache::Get(int32_t id)
{
    if (id < 0 || !m_pSprites) {
        return nullptr;
    }
    if (const vmk::shared_ptr<Sprite32>* pHit = m_cache.Find(GraphicsKey(id))) {
        return *pHit;
    }
    vmk::shared_ptr<Sprite32> sprite = Sprite32::Load(*m_pSprites, id, 0);
    if (sprite) {
        KeepGraphics(m_cache, id, sprite);
    }
    return sprite;
}

void ConfigFontCache::SetArchives(vmk::shared_ptr<Xr4> sprites, vmk::shared_ptr<Xr4> metrics)
{
    m_pSprites = std::move(sprites);
    m_pMetrics = std::move(metrics);
    m_cache.Clear();
}

vmk::shared_ptr<PixFont> ConfigFontCache::Get(int32_t id)
{
    if (id == -1 || !m_pSprites || !m_pMetrics) {
        return nullptr;
    }
    if (const vmk::shared_ptr<PixFont>* pHit = m_cache.Find(GraphicsKey(id))) {
        return *pHit;
    }
    vmk::shared_ptr<PixFont> font = PixFont::Load(*m_pSprites, *m_pMetrics, id, 0);
    if (font) {
        KeepGraphics(m_cache, id, font);
    }
    return font;
}

} // namespace zun::tidemark
