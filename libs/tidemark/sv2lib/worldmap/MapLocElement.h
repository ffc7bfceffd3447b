#pragma once
// The map element of a location type with variants. Its id is the location
// type's; the element shown is the one of the variant the player's variables
// select, resolved again on Refresh (at creation and when the map refreshes
// its elements). A variant without an element leaves element id -1, which
// is neither drawn nor found.

#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapLabel.h"
#include "libs/vmk/managed_ptr/make_unique.h"

namespace zun::tidemark {

class RenderedMapSquare;

class MapLocElement : public MapElement {
public:
    // `square` made the element and outlives it (its fonts give the label).
    MapLocElement(const game::Coord& mapCoord, const game::Coord& worldCoord, int32_t locId,
                  const RenderedMapSquare& square);

    void Refresh() override;
    int32_t GetElementId() const override { return m_elementId; }
    const MapLabel* GetLabel() const override { return m_pLabel.get(); }
    int32_t GetSpriteWidth() const override { return m_spriteWidth; }
    int32_t GetSpriteHeight() const override { return m_spriteHeight; }

private:
    const RenderedMapSquare& m_square;
    int32_t m_elementId = -1;
    vmk::unique_ptr<MapLabel> m_pLabel;
    int32_t m_spriteWidth = 0;
    int32_t m_spriteHeight = 0;
};

} // namespace zun::tidemark
