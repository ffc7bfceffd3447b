#pragma once
// A map element of a fixed type: the icons an area places and the elements
// of location types without variants. Its id is the element type's id; it
// owns its label and keeps the size of the type's normal sprite taken when
// it was made (0 x 0 without one).

#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapLabel.h"
#include "libs/vmk/managed_ptr/make_unique.h"

namespace zun::tidemark {

class MapIconElement : public MapElement {
public:
    MapIconElement(const game::Coord& mapCoord, const game::Coord& worldCoord, int32_t elementId,
                   vmk::unique_ptr<MapLabel> pLabel);

    void Refresh() override {}
    int32_t GetElementId() const override { return m_id; }
    const MapLabel* GetLabel() const override { return m_pLabel.get(); }
    int32_t GetSpriteWidth() const override { return m_spriteWidth; }
    int32_t GetSpriteHeight() const override { return m_spriteHeight; }

private:
    vmk::unique_ptr<MapLabel> m_pLabel;
    int32_t m_spriteWidth = 0;
    int32_t m_spriteHeight = 0;
};

} // namespace zun::tidemark
