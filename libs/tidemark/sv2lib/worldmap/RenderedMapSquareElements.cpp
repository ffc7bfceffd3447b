// A square's elements over its image: placed from the zoom of each drawing,
// so that they keep their pixel size at every zoom, flashed and picked at
// the anchors of their last drawing.
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapLabel.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapFunctions.h"

namespace zun::tidemark {

namespace {

// An element as the hit test sees it: its anchor and its sprite's size.
class PlacedElement final : public PlacedMapElement {
public:
    explicit PlacedElement(const MapElement& element) : m_element(element)
    {
        m_x = element.m_anchorX;
        m_y = element.m_anchorY;
    }
    int32_t GetElementTypeId() const override { return m_element.GetElementId(); }
    int32_t GetWidth() const override { return m_element.GetSpriteWidth(); }
    int32_t GetHeight() const override { return m_element.GetSpriteHeight(); }

private:
    const MapElement& m_element;
};

bool IsUnderPoint(const MapElement& element, int32_t px, int32_t py)
{
    if (MapElementHitTest(PlacedElement(element), px, py)) {
        return true;
    }
    const MapLabel* pLabel = element.GetLabel();
    if (pLabel == nullptr) {
        return false;
    }
    const int64_t ax = element.m_anchorX;
    const int64_t ay = element.m_anchorY;
    return ax - pLabel->width / 2 <= px && px <= ax + pLabel->width / 2 && ay <= py && py <= ay + pLabel->height;
}

void DrawFlash(const MapElement& element, int32_t counter, int32_t period, Pix2D& pix)
{
    const MapElementType* pType = MapElementType::Get(element.GetElementId());
    const vmk::shared_ptr<Sprite32> pSprite = pType ? MapElementType::GetSprite(*pType) : nullptr;
    if (!pSprite) {
        return;
    }
    const int32_t x = element.m_anchorX;
    const int32_t y = element.m_anchorY;
    pix.DrawSprite(*pSprite, x - pSprite->GetWidth() / 2, y - pSprite->GetHeight() / 2);
    if (period > 0 && counter % period < period / 2) {
        pix.FillCircleAlpha(x, y, 15, 0xffff00, 128);
        pix.FillCircle(x, y, 7, 0xffffff);
    }
}

} // namespace

void RenderedMapSquare::DrawElement(const MapElement& element, float zoom, Pix2D& pix) const
{
    const MapElementType* pType = MapElementType::Get(element.GetElementId());
    if (pType == nullptr) {
        return;
    }
    const int32_t x = element.m_anchorX;
    const int32_t y = element.m_anchorY;
    if (const vmk::shared_ptr<Sprite32> pSprite = MapElementType::GetSprite(*pType)) {
        pix.DrawSprite(*pSprite, x + pType->GetIconOffsetX(pSprite->GetWidth()),
                       y + pType->GetIconOffsetY(pSprite->GetHeight()));
    }
    const MapLabel* pLabel = element.GetLabel();
    if (pLabel == nullptr || zoom < float(pLabel->size.minimumZoom) || !m_pFonts) {
        return;
    }
    const auto font = m_pFonts->find(pLabel->size.fontKey);
    if (font == m_pFonts->end() || !font->second) {
        return;
    }
    font->second->DrawStringWrapped(pLabel->text, x - pLabel->width / 2, y, pLabel->width, pLabel->height,
                                    uint32_t(pType->textColour) | 0xff000000u, -1, 1, 0,
                                    font->second->GetLineHeight() / 2, pix);
}

void RenderedMapSquare::DrawLocElements(int32_t x0, int32_t y0, const MapElementIdSet& hidden, int32_t d, Pix2D& pix)
{
    const float s = float(d) / 64.0f;
    for (const auto& [key, pElement] : m_locElements) {
        if (pElement->GetElementId() < 0) {
            continue;
        }
        const int32_t x = key >> 14;
        const int32_t z = key & 0x3fff;
        pElement->m_anchorX = int32_t(float(x0) + s * float(x) - float(d) / 128.0f);
        pElement->m_anchorY = int32_t(float(y0) + float(d) - float(d) / 128.0f - s * float(z));
        if (hidden.count(pElement->GetElementId()) == 0) {
            DrawElement(*pElement, s, pix);
        }
    }
}

void RenderedMapSquare::DrawIconElements(int32_t x0, int32_t y0, const MapElementIdSet& hidden, int32_t d,
                                         Pix2D& pix)
{
    const float s = float(d) / 64.0f;
    for (const vmk::shared_ptr<MapIconElement>& pElement : m_iconElements) {
        if (pElement->GetElementId() < 0) {
            continue;
        }
        const game::Coord& coord = pElement->GetMapCoord();
        pElement->m_anchorX = int32_t(float(x0) + s * float(coord.x & 63));
        pElement->m_anchorY = int32_t(float(y0) + s * float(63 - (coord.z & 63)));
        if (hidden.count(pElement->GetElementId()) == 0) {
            DrawElement(*pElement, s, pix);
        }
    }
}

void RenderedMapSquare::DrawFlashingElements(const MapElementIdSet& flash, int32_t counter, int32_t period,
                                             Pix2D& pix)
{
    for (const auto& entry : m_locElements) {
        const int32_t id = entry.second->GetElementId();
        if (id >= 0 && flash.count(id) != 0) {
            DrawFlash(*entry.second, counter, period, pix);
        }
    }
    for (const vmk::shared_ptr<MapIconElement>& pElement : m_iconElements) {
        const int32_t id = pElement->GetElementId();
        if (id >= 0 && flash.count(id) != 0) {
            DrawFlash(*pElement, counter, period, pix);
        }
    }
}

vmk::vector<vmk::shared_ptr<MapElement>> RenderedMapSquare::GetElementsAt(int32_t x0, int32_t y0, int32_t d,
                                                                          int32_t px, int32_t py) const
{
    vmk::vector<vmk::shared_ptr<MapElement>> found;
    if (int64_t(px) < x0 || int64_t(px) >= int64_t(x0) + d || int64_t(py) < y0 || int64_t(py) >= int64_t(y0) + d) {
        return found;
    }
    for (const auto& entry : m_locElements) {
        if (entry.second->GetElementId() >= 0 && IsUnderPoint(*entry.second, px, py)) {
            found.push_back(entry.second);
        }
    }
    for (const vmk::shared_ptr<MapIconElement>& pElement : m_iconElements) {
        if (pElement->GetElementId() >= 0 && IsUnderPoint(*pElement, px, py)) {
            found.push_back(pElement);
        }
    }
    return found;
}

vmk::vector<vmk::shared_ptr<MapElement>> RenderedMapSquare::GetElements() const
{
    vmk::vector<vmk::shared_ptr<MapElement>> all;
    all.reserve(m_iconElements.size() + m_locElements.size());
    for (const vmk::shared_ptr<MapIconElement>& pElement : m_iconElements) {
        all.push_back(pElement);
    }
    for (const auto& entry : m_locElements) {
        all.push_back(entry.second);
    }
    return all;
}

} // namespace zun::tidemark
