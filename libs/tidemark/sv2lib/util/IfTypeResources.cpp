// The drawing resources of components: graphics with their effects,
// graphics fetched by URL, fonts and inventory slot backgrounds, each from a
// least-recently-used cache shared by every component.
//
// Cache keys: the caches take 64-bit keys, but what makes a graphic (id,
// outline, both flips, shadow colour) or a URL picture (the text and the
// effects) does not fit in 64 bits. Each key is therefore a hash of the
// whole tuple, and each entry keeps the tuple it was made for: a hit whose
// tuple differs is a miss, so two resources never share an entry
// (docs/interface-drawing.md).

#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/HttpSpriteData.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>
#include <cstdio>

namespace zun::tidemark {

namespace {

// What makes one effect-applied graphic.
struct GraphicRecipe {
    int32_t m_graphic = -1;
    int32_t m_outline = 0;
    bool m_verticalFlip = false;
    bool m_horizontalFlip = false;
    int32_t m_shadowColour = 0;

    bool operator==(const GraphicRecipe&) const = default;
    bool HasEffects() const { return m_outline > 0 || m_verticalFlip || m_horizontalFlip || m_shadowColour != 0; }
};

struct GraphicEntry {
    GraphicRecipe m_recipe;
    vmk::shared_ptr<Sprite32> m_pSprite;
};

struct FontEntry {
    int32_t m_font = -1;
    vmk::shared_ptr<PixFont> m_pFont;
};

struct UrlEntry {
    vmk::string m_url;
    vmk::shared_ptr<HttpSpriteData> m_pData;
};

struct UrlEffectEntry {
    vmk::string m_key;
    vmk::shared_ptr<Sprite32> m_pSprite;
};

uint64_t MixResourceKey(uint64_t hash, uint64_t value)
{
    // splitmix64 over the running value.
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    hash ^= hash >> 30;
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 27;
    hash *= 0x94D049BB133111EBull;
    return hash ^ (hash >> 31);
}

uint64_t GraphicKeyOf(const GraphicRecipe& recipe)
{
    uint64_t hash = MixResourceKey(0, uint32_t(recipe.m_graphic));
    hash = MixResourceKey(hash, uint32_t(recipe.m_outline));
    hash = MixResourceKey(hash, (recipe.m_verticalFlip ? 1u : 0u) | (recipe.m_horizontalFlip ? 2u : 0u));
    return MixResourceKey(hash, uint32_t(recipe.m_shadowColour));
}

// 64-bit FNV-1a.
uint64_t TextKeyOf(std::string_view text)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : text) {
        hash ^= uint8_t(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

struct ResourceCaches {
    vmk::LRUHashCache<GraphicEntry> m_graphics{IfType::GRAPHIC_CACHE_SIZE};
    vmk::LRUHashCache<FontEntry> m_fonts{IfType::FONT_CACHE_SIZE};
    vmk::LRUHashCache<UrlEntry> m_urls{IfType::URL_GRAPHIC_CACHE_SIZE};
    vmk::LRUHashCache<UrlEffectEntry> m_urlEffects{IfType::URL_GRAPHIC_CACHE_SIZE};
};

ResourceCaches& Caches()
{
    static ResourceCaches* s_pCaches = new ResourceCaches();
    return *s_pCaches;
}

// Flips, outline and shadow, in that order.
void ApplyGraphicEffects(Sprite32& sprite, const GraphicRecipe& recipe)
{
    if (recipe.m_verticalFlip) {
        sprite.FlipVertical();
    }
    if (recipe.m_horizontalFlip) {
        sprite.FlipHorizontal();
    }
    if (recipe.m_outline > 0) {
        // Room for the outline inside the full frame, no more than it asks.
        const int32_t room = std::min({recipe.m_outline, sprite.GetXOffset(), sprite.GetYOffset(),
                                       sprite.GetFullWidth() - sprite.GetWidth() - sprite.GetXOffset(),
                                       sprite.GetFullHeight() - sprite.GetHeight() - sprite.GetYOffset()});
        if (room > 0) {
            const int32_t x = sprite.GetXOffset();
            const int32_t y = sprite.GetYOffset();
            sprite.Expand(room);
            // Expand grows the frame too; here the pixels grow into it.
            sprite.SetFullSize(sprite.GetFullWidth() - 2 * room, sprite.GetFullHeight() - 2 * room);
            sprite.SetOffsets(x - room, y - room);
        }
        sprite.AddOutline(1);
        if (recipe.m_outline > 1) {
            sprite.AddOutline(0xFFFFFF);
        }
    }
    if (recipe.m_shadowColour != 0) {
        sprite.AddShadow(uint32_t(recipe.m_shadowColour));
    }
}

// Whether a group that gave no sprite is one the archive will never give.
bool IsGroupMissing(Xr4& archive, int32_t group)
{
    return archive.RequestGroup(group) == DataStatus::MISSING;
}

vmk::shared_ptr<Sprite32> GetNumberedGraphic(const GraphicRecipe& recipe, bool* pMissing)
{
    *pMissing = false;
    if (recipe.m_graphic < 0) {
        *pMissing = true;
        return nullptr;
    }
    ResourceCaches& caches = Caches();
    const uint64_t key = GraphicKeyOf(recipe);
    if (const auto* pEntry = caches.m_graphics.Find(key);
        pEntry != nullptr && *pEntry != nullptr && (*pEntry)->m_recipe == recipe) {
        return (*pEntry)->m_pSprite;
    }
    Xr4* pArchive = IfType::GetSpriteArchive();
    if (pArchive == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<Sprite32> pSprite = Sprite32::Load(*pArchive, recipe.m_graphic, 0);
    if (pSprite == nullptr) {
        *pMissing = IsGroupMissing(*pArchive, recipe.m_graphic);
        return nullptr;
    }
    if (recipe.HasEffects()) {
        ApplyGraphicEffects(*pSprite, recipe);
    }
    auto pEntry = vmk::make_shared<GraphicEntry>();
    pEntry->m_recipe = recipe;
    pEntry->m_pSprite = pSprite;
    caches.m_graphics.Put(key, std::move(pEntry), 1);
    return pSprite;
}

vmk::shared_ptr<Sprite32> GetPlainUrlGraphic(std::string_view url)
{
    ResourceCaches& caches = Caches();
    const uint64_t key = TextKeyOf(url);
    if (const auto* pEntry = caches.m_urls.Find(key);
        pEntry != nullptr && *pEntry != nullptr && (*pEntry)->m_url == url) {
        HttpSpriteData& data = *(*pEntry)->m_pData;
        return data.GetStatus() == DataStatus::READY ? data.GetSprite() : nullptr;
    }
    auto pEntry = vmk::make_shared<UrlEntry>();
    pEntry->m_url = vmk::string(url);
    pEntry->m_pData = vmk::make_shared<HttpSpriteData>(url);
    caches.m_urls.Put(key, std::move(pEntry), 1);
    return nullptr;
}

vmk::shared_ptr<Sprite32> GetUrlGraphic(std::string_view url, const GraphicRecipe& recipe)
{
    if (!recipe.HasEffects()) {
        return GetPlainUrlGraphic(url);
    }
    char effects[64];
    std::snprintf(effects, sizeof effects, "%d%d%d%d", recipe.m_verticalFlip ? 1 : 0,
                  recipe.m_horizontalFlip ? 1 : 0, recipe.m_outline, recipe.m_shadowColour);
    // The URL's length leads, so that no URL and effects run into another's.
    vmk::string text = std::to_string(url.size()).c_str();
    text += ':';
    text += url;
    text += effects;
    ResourceCaches& caches = Caches();
    const uint64_t key = TextKeyOf(text);
    if (const auto* pEntry = caches.m_urlEffects.Find(key);
        pEntry != nullptr && *pEntry != nullptr && (*pEntry)->m_key == text) {
        return (*pEntry)->m_pSprite;
    }
    const vmk::shared_ptr<Sprite32> pPlain = GetPlainUrlGraphic(url);
    if (pPlain == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<Sprite32> pCopy = pPlain->Copy();
    ApplyGraphicEffects(*pCopy, recipe);
    auto pEntry = vmk::make_shared<UrlEffectEntry>();
    pEntry->m_key = std::move(text);
    pEntry->m_pSprite = pCopy;
    caches.m_urlEffects.Put(key, std::move(pEntry), 1);
    return pCopy;
}

GraphicRecipe RecipeOf(const IfType& component, int32_t graphic)
{
    GraphicRecipe recipe;
    recipe.m_graphic = graphic;
    recipe.m_outline = component.m_outline;
    recipe.m_verticalFlip = component.m_verticalFlip;
    recipe.m_horizontalFlip = component.m_horizontalFlip;
    recipe.m_shadowColour = component.m_shadowColour;
    return recipe;
}

} // namespace

vmk::shared_ptr<Sprite32> IfType::GetGraphic(const IfType& component, bool second, bool* pMissing)
{
    bool missing = false;
    const GraphicRecipe recipe = RecipeOf(component, second ? component.m_secondGraphic : component.m_graphic);
    if (!component.m_spriteUrl.empty()) {
        if (vmk::shared_ptr<Sprite32> pSprite = GetUrlGraphic(component.m_spriteUrl, recipe)) {
            if (pMissing != nullptr) {
                *pMissing = false;
            }
            return pSprite;
        }
    }
    vmk::shared_ptr<Sprite32> pSprite = GetNumberedGraphic(recipe, &missing);
    if (pMissing != nullptr) {
        *pMissing = missing;
    }
    return pSprite;
}

vmk::shared_ptr<Sprite32> IfType::GetSlotGraphic(const IfType& component, int32_t slot, bool* pMissing)
{
    bool missing = true;
    vmk::shared_ptr<Sprite32> pSprite;
    if (slot >= 0 && size_t(slot) < component.m_slotGraphics.size() && component.m_slotGraphics[size_t(slot)] >= 0) {
        GraphicRecipe recipe;
        recipe.m_graphic = component.m_slotGraphics[size_t(slot)];
        pSprite = GetNumberedGraphic(recipe, &missing);
    }
    if (pMissing != nullptr) {
        *pMissing = missing;
    }
    return pSprite;
}

vmk::shared_ptr<PixFont> IfType::GetFont(const IfType& component, bool* pMissing)
{
    if (pMissing != nullptr) {
        *pMissing = false;
    }
    const int32_t font = component.m_font;
    if (font < 0) {
        if (pMissing != nullptr) {
            *pMissing = true;
        }
        return nullptr;
    }
    ResourceCaches& caches = Caches();
    if (const auto* pEntry = caches.m_fonts.Find(uint32_t(font));
        pEntry != nullptr && *pEntry != nullptr && (*pEntry)->m_font == font) {
        return (*pEntry)->m_pFont;
    }
    Xr4* pSprites = GetSpriteArchive();
    Xr4* pMetrics = GetFontArchive();
    if (pSprites == nullptr || pMetrics == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<PixFont> pFont = PixFont::Load(*pSprites, *pMetrics, font, 0);
    if (pFont == nullptr) {
        if (pMissing != nullptr) {
            *pMissing = IsGroupMissing(*pSprites, font) || IsGroupMissing(*pMetrics, font);
        }
        return nullptr;
    }
    auto pEntry = vmk::make_shared<FontEntry>();
    pEntry->m_font = font;
    pEntry->m_pFont = pFont;
    caches.m_fonts.Put(uint32_t(font), std::move(pEntry), 1);
    return pFont;
}

void IfType::ClearResourceCaches()
{
    ResourceCaches& caches = Caches();
    caches.m_graphics.Clear();
    caches.m_fonts.Clear();
    caches.m_urls.Clear();
    caches.m_urlEffects.Clear();
}

bool IfType::SetOp(IfType& component, int32_t index, std::string_view text)
{
    if (index < 0 || index >= MAX_OPTIONS) {
        WarnInterface("option %d of component %d refused: options run 0 to %d", index, component.m_id,
                      MAX_OPTIONS - 1);
        return false;
    }
    if (size_t(index) >= component.m_options.size()) {
        component.m_options.resize(size_t(index) + 1);
    }
    component.m_options[size_t(index)] = vmk::string(text);
    return true;
}

} // namespace zun::tidemark
