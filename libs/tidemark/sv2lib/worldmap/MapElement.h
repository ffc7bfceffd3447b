#pragma once
// Something the world map shows at a place: an icon of a map-element type
// placed by the area (MapIconElement), or the element of a location on a
// tile (MapIconElement for a plain location type, MapLocElement for one with
// variants, which follows the variant the player sees). Elements are held by
// shared pointers; they are drawn and hit-tested by their anchor, the screen
// position of their last drawing.

#include "libs/game/kestrel5/coord/Coord.h"

#include <cstdint>

namespace zun::tidemark {

struct MapLabel;

class MapElement {
public:
    MapElement(const game::Coord& mapCoord, const game::Coord& worldCoord, int32_t id)
        : m_mapCoord(mapCoord)
        , m_worldCoord(worldCoord)
        , m_id(id)
    {
    }
    virtual ~MapElement() = default;

    virtual void Refresh() = 0;
    // The map-element type shown; negative for none (neither drawn nor found).
    virtual int32_t GetElementId() const = 0;
    virtual const MapLabel* GetLabel() const = 0;
    bool HasLabel() const { return GetLabel() != nullptr; }
    virtual int32_t GetSpriteWidth() const = 0;
    virtual int32_t GetSpriteHeight() const = 0;

    const game::Coord& GetMapCoord() const { return m_mapCoord; }
    const game::Coord& GetWorldCoord() const { return m_worldCoord; }
    int32_t GetId() const { return m_id; }

    // Off every screen until the first drawing.
    int32_t m_anchorX = -2147483647 - 1;
    int32_t m_anchorY = -2147483647 - 1;

protected:
    game::Coord m_mapCoord;
    game::Coord m_worldCoord;
    int32_t m_id;
};

} // namespace zun::tidemark
