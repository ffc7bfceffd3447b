// The drawing resources of components: graphics with their effects,
// graphics fetched by URL, fonts, inventory slot backgrounds, lit models
// and graphic masks, each from a least-recently-used cache shared by every
// component.
//
// Cache keys: the caches take 64-bit keys, but what makes a graphic (id,
// outline, both flips, shadow colour) or a URL picture (the text and the
// effects) does not fit in 64 bits. Each key is therefore a hash of the
// whole tuple, and each entry keeps the tuple it was made for: a hit whose
// tuple differs is a miss, so two resources never share an entry
// (docs/interface-drawing.md).

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/HttpSpriteData.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>
#include <cstdio>

namespace zun::tidemark {

namespace {

constexpr int32_t MODEL_TYPE_FILE = 1;
constexpr int32_t MODEL_TYPE_NPC_HEAD = 2;
constexpr int32_t MODEL_TYPE_PLAYER_HEAD = 3;
constexpr int32_t MODEL_TYPE_PLAYER = 5;
// Object models are shown as a stack of ten.
constexpr int32_t OBJECT_MODEL_COUNT = 10;
constexpr int32_t COMPONENT_AMBIENT = 64;
constexpr int32_t COMPONENT_CONTRAST = 768;
constexpr int32_t COMPONENT_LIGHT_X = -50;
constexpr int32_t COMPONENT_LIGHT_Y = -10;
constexpr int32_t COMPONENT_LIGHT_Z = -50;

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

struct ModelEntry {
    int32_t m_type = 0;
    int32_t m_id = -1;
    vmk::shared_ptr<ModelLit> m_pModel;
};

struct MaskEntry {
    GraphicRecipe m_recipe;
    vmk::shared_ptr<GraphicMask> m_pMask;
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
    vmk::LRUHashCache<MaskEntry> m_masks{IfType::MASK_CACHE_SIZE};
    vmk::LRUHashCache<ModelEntry> m_models{IfType::MODEL_CACHE_SIZE};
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

// The lit model of one (type, id) pair, from the cache or built.
vmk::shared_ptr<ModelLit> GetCachedModel(int32_t type, int32_t id, const ComponentHeadSource* pAppearance,
                                         bool* pMissing)
{
    *pMissing = false;
    if (type < MODEL_TYPE_FILE || type > MODEL_TYPE_PLAYER || type == MODEL_TYPE_PLAYER ||
        (type == MODEL_TYPE_FILE && id < 0)) {
        *pMissing = true;
        return nullptr;
    }
    ResourceCaches& caches = Caches();
    const uint64_t key = MixResourceKey(MixResourceKey(0, uint32_t(type)), uint32_t(id));
    if (const auto* pEntry = caches.m_models.Find(key);
        pEntry != nullptr && *pEntry != nullptr && (*pEntry)->m_type == type && (*pEntry)->m_id == id) {
        return (*pEntry)->m_pModel;
    }
    vmk::shared_ptr<ModelUnlit> pUnlit;
    int32_t ambient = COMPONENT_AMBIENT;
    int32_t contrast = COMPONENT_CONTRAST;
    if (type == MODEL_TYPE_FILE) {
        Xr4* pArchive = IfType::GetModelArchive();
        if (pArchive == nullptr) {
            return nullptr;
        }
        bool pending = false;
        pUnlit = ConfigModelFiles::Load(pArchive, id, pending);
        *pMissing = pUnlit == nullptr && !pending;
    } else if (type == MODEL_TYPE_NPC_HEAD) {
        pUnlit = NpcType::Get(id)->GetComponentModel();
    } else if (type == MODEL_TYPE_PLAYER_HEAD) {
        pUnlit = pAppearance != nullptr ? pAppearance->GetComponentHead() : nullptr;
    } else {
        const vmk::shared_ptr<ObjType> pObject = ObjType::Get(id);
        pUnlit = pObject->GetUnlitModel(OBJECT_MODEL_COUNT);
        ambient += pObject->ambient;
        contrast += pObject->contrast;
    }
    if (pUnlit == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<ModelLit> pModel =
        pUnlit->Light(ambient, contrast, COMPONENT_LIGHT_X, COMPONENT_LIGHT_Y, COMPONENT_LIGHT_Z);
    auto pEntry = vmk::make_shared<ModelEntry>();
    pEntry->m_type = type;
    pEntry->m_id = id;
    pEntry->m_pModel = pModel;
    caches.m_models.Put(key, std::move(pEntry), 1);
    return pModel;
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
    caches.m_masks.Clear();
    caches.m_models.Clear();
}

vmk::shared_ptr<ModelLit> IfType::GetModel(const IfType& component, const SeqType* pSequence, int32_t frame,
                                           bool second, const ComponentHeadSource* pAppearance, bool* pMissing)
{
    bool missing = false;
    vmk::shared_ptr<ModelLit> pModel = GetCachedModel(second ? component.m_secondModelType : component.m_modelType,
                                                      second ? component.m_secondModelId : component.m_modelId,
                                                      pAppearance, &missing);
    if (pMissing != nullptr) {
        *pMissing = missing;
    }
    if (pModel == nullptr || pSequence == nullptr) {
        return pModel;
    }
    return pSequence->AnimateInterfaceModel(*pModel, frame);
}

vmk::shared_ptr<GraphicMask> IfType::GetGraphicMask(const IfType& component, bool second, bool* pMissing)
{
    if (pMissing != nullptr) {
        *pMissing = false;
    }
    // A component without a second graphic masks by its first one; the
    // key and the sprite are always the same graphic's.
    const int32_t graphic =
        second && component.m_secondGraphic >= 0 ? component.m_secondGraphic : component.m_graphic;
    if (graphic < 0) {
        if (pMissing != nullptr) {
            *pMissing = true;
        }
        return nullptr;
    }
    const GraphicRecipe recipe = RecipeOf(component, graphic);
    ResourceCaches& caches = Caches();
    const uint64_t key = GraphicKeyOf(recipe);
    if (const auto* pEntry = caches.m_masks.Find(key);
        pEntry != nullptr && *pEntry != nullptr && (*pEntry)->m_recipe == recipe) {
        return (*pEntry)->m_pMask;
    }
    bool missing = false;
    const vmk::shared_ptr<Sprite32> pSprite = GetGraphic(component, second && component.m_secondGraphic >= 0, &missing);
    if (pSprite == nullptr) {
        if (pMissing != nullptr) {
            *pMissing = missing;
        }
        return nullptr;
    }
    const vmk::shared_ptr<Sprite32> pFull = pSprite->Copy();
    pFull->ToFullSize();
    auto pMask = vmk::make_shared<GraphicMask>();
    pMask->m_graphic = graphic;
    pMask->m_width = pFull->GetWidth();
    pMask->m_height = pFull->GetHeight();
    pMask->m_rowStarts.resize(size_t(std::max(pMask->m_height, 0)));
    pMask->m_rowWidths.resize(size_t(std::max(pMask->m_height, 0)));
    const uint32_t* pPixels = pFull->GetPixels();
    const int32_t width = pMask->m_width;
    for (int32_t row = 0; row < pMask->m_height; ++row) {
        const uint32_t* pRow = pPixels != nullptr ? pPixels + size_t(row) * size_t(width) : nullptr;
        int32_t start = 0;
        int32_t end = width;
        if (pRow != nullptr) {
            int32_t first = -1;
            for (int32_t x = 0; x < width; ++x) {
                if (pRow[x] == 0) {
                    first = x;
                    break;
                }
            }
            if (first >= 0) {
                start = first;
                int32_t last = -1;
                for (int32_t x = width - 1; x >= start; --x) {
                    if (pRow[x] == 0) {
                        last = x;
                        break;
                    }
                }
                end = last + 1;
            }
        }
        pMask->m_rowStarts[size_t(row)] = start;
        pMask->m_rowWidths[size_t(row)] = end - start;
    }
    auto pEntry = vmk::make_shared<MaskEntry>();
    pEntry->m_recipe = recipe;
    pEntry->m_pMask = pMask;
    caches.m_masks.Put(key, std::move(pEntry), 1);
    return pMask;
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

namespace {

bool IsCrmView(const IfType& component, const char* pOperation)
{
    if (component.m_type == IfTypes::CRMVIEW) {
        return true;
    }
    // Scripts reach these with any component: refused, not fatal.
    WarnInterface("%s on component %d of type %d, not a CRM view", pOperation, component.m_id, component.m_type);
    return false;
}

int32_t FractionOf(float fraction, int32_t size)
{
    const double value = double(fraction) * double(size);
    if (!(value > double(INT32_MIN)) || !(value < double(INT32_MAX))) {
        return value > 0.0 ? INT32_MAX : (value < 0.0 ? INT32_MIN : 0);
    }
    return int32_t(value);
}

} // namespace

void IfType::CreateCrmView(IfType& component, const vmk::vector<uint8_t>& data, CRMUrlBuilder* pBuilder)
{
    if (!IsCrmView(component, "CreateCrmView")) {
        return;
    }
    // The old view goes first; its requests end on their own.
    component.m_pCrmView = vmk::make_unique<CRMViewHandler>();
    if (!component.m_pCrmView->Load(data, pBuilder)) {
        component.m_pCrmView = nullptr;
    }
}

bool IfType::UpdateCrmView(IfType& component)
{
    if (!IsCrmView(component, "UpdateCrmView") || component.m_pCrmView == nullptr ||
        !component.m_pCrmView->Poll()) {
        return false;
    }
    RebuildCrmChildren(component);
    return true;
}

void IfType::RebuildCrmChildren(IfType& component)
{
    if (!IsCrmView(component, "RebuildCrmChildren")) {
        return;
    }
    component.m_noClickThrough = true;
    component.m_dynamicChildren.clear();
    const CRMViewHandler* pView = component.m_pCrmView.get();
    if (pView == nullptr) {
        return;
    }
    const vmk::vector<CRMImage>& images = pView->GetImages();
    const vmk::vector<CRMLabel>& labels = pView->GetLabels();
    component.m_dynamicChildren.reserve(images.size() + labels.size());
    ResourceCaches& caches = Caches();
    int32_t subId = 0;
    for (const CRMImage& image : images) {
        Ptr pChild = CreateCrmChild(IfTypes::GRAPHIC, component, subId++, image.m_placement);
        pChild->m_spriteUrl = image.m_src;
        if (image.IsUsable()) {
            // The view fetched the picture already: it serves the URL.
            auto pEntry = vmk::make_shared<UrlEntry>();
            pEntry->m_url = image.m_src;
            pEntry->m_pData = vmk::make_shared<HttpSpriteData>(*image.m_pRequest);
            caches.m_urls.Put(TextKeyOf(image.m_src), std::move(pEntry), 1);
        }
        component.m_dynamicChildren.push_back(std::move(pChild));
    }
    for (const CRMLabel& label : labels) {
        Ptr pChild = CreateCrmChild(IfTypes::TEXT, component, subId++, label.m_placement);
        pChild->m_text = label.m_text;
        pChild->m_font = pView->GetFont(label.m_font);
        pChild->m_xAlignment = label.m_alignX;
        pChild->m_yAlignment = label.m_alignY;
        component.m_dynamicChildren.push_back(std::move(pChild));
    }
}

IfType::Ptr IfType::CreateCrmChild(int32_t type, const IfType& parent, int32_t subId,
                                   const std::array<float, 4>& rectangle)
{
    Ptr pChild = vmk::make_shared<IfType>(parent.m_id);
    IfType& child = *pChild;
    child.m_type = type;
    child.m_subId = subId;
    child.m_isNewFormat = true;
    child.m_layer = parent.m_id;
    child.m_xMode = 0;
    child.m_yMode = 0;
    child.m_widthMode = 0;
    child.m_heightMode = 0;
    const int32_t width = parent.m_resolvedWidth;
    const int32_t height = parent.m_resolvedHeight;
    child.m_x = FractionOf(rectangle[0], width);
    child.m_y = FractionOf(rectangle[1], height);
    child.m_width = FractionOf(rectangle[2], width);
    child.m_height = FractionOf(rectangle[3], height);
    // Modes 0: the layout's answer is the record's.
    child.m_resolvedX = child.m_x;
    child.m_resolvedY = child.m_y;
    child.m_resolvedWidth = child.m_width;
    child.m_resolvedHeight = child.m_height;
    return pChild;
}

bool IfType::CrmViewContains(const IfType& component, int32_t x, int32_t y)
{
    if (!IsCrmView(component, "CrmViewContains") || component.m_pCrmView == nullptr) {
        return false;
    }
    const CRMPlacement& area = component.m_pCrmView->GetClickBounds();
    const int32_t width = component.m_resolvedWidth;
    const int32_t height = component.m_resolvedHeight;
    const int64_t left = FractionOf(area[0], width);
    const int64_t top = FractionOf(area[1], height);
    const int64_t areaWidth = FractionOf(area[2], width);
    const int64_t areaHeight = FractionOf(area[3], height);
    return x >= left && x < left + areaWidth && y >= top && y < top + areaHeight;
}

} // namespace zun::tidemark
