// MapLabelSize, MapIconElement and MapLocElement: the element kinds share
// their sprite lookup.
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapLocElement.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"

namespace zun::tidemark {

namespace {

void TakeElementSpriteSize(int32_t elementId, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    const MapElementType* pType = MapElementType::Get(elementId);
    if (pType == nullptr) {
        return;
    }
    const vmk::shared_ptr<Sprite32> pSprite = MapElementType::GetSprite(*pType);
    if (pSprite) {
        width = pSprite->GetWidth();
        height = pSprite->GetHeight();
    }
}

} // namespace

MapLabelSize MapLabelSize::ForTextSize(int32_t textSize)
{
    switch (textSize) {
    case 0:
        return MapLabelSize{0, 4};
    case 1:
        return MapLabelSize{1, 2};
    case 2:
        return MapLabelSize{2, 0};
    default:
        return MapLabelSize{};
    }
}

MapIconElement::MapIconElement(const game::Coord& mapCoord, const game::Coord& worldCoord, int32_t elementId,
                               vmk::unique_ptr<MapLabel> pLabel)
    : MapElement(mapCoord, worldCoord, elementId)
    , m_pLabel(std::move(pLabel))
{
    TakeElementSpriteSize(elementId, m_spriteWidth, m_spriteHeight);
}

MapLocElement::MapLocElement(const game::Coord& mapCoord, const game::Coord& worldCoord, int32_t locId,
                             const RenderedMapSquare& square)
    : MapElement(mapCoord, worldCoord, locId)
    , m_square(square)
{
}

void MapLocElement::Refresh()
{
    const vmk::shared_ptr<LocType> pVariant = LocType::Get(m_id)->GetMultiLoc();
    m_elementId = pVariant ? pVariant->mapElement : -1;
    const MapElementType* pType = MapElementType::Get(m_elementId);
    if (pType == nullptr) {
        m_elementId = -1;
        m_pLabel.reset();
        m_spriteWidth = 0;
        m_spriteHeight = 0;
        return;
    }
    m_pLabel = m_square.CreateLabel(*pType);
    TakeElementSpriteSize(m_elementId, m_spriteWidth, m_spriteHeight);
}

} // namespace zun::tidemark
