#pragma once
// One piece of a world-map area: which part of the game world (levels, map
// squares or 8 x 8-tile zones) is shown where on the area's flat map. The
// four kinds answer whether a world or map position lies in them, convert
// between the two, widen the area's square bounds, list the square or zone
// entries they cover and write themselves back into a record.
//
// Record: kind byte (WorldmapSubareaType), first level (byte), level count
// (byte), then the kind's fields (docs/world-map-content.md). Records come
// from content: Unpack reads through a CheckedPacket and answers none for a
// record cut short or of an unknown kind, with the error recorded.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/tidemark/sv2lib/worldmap/MapPosition.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <optional>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {

class MapSquareData;
class MapZoneData;

enum class WorldmapSubareaType : uint8_t {
    SQUARE_RANGE = 0,
    SQUARE = 1,
    ZONE_RANGE = 2,
    ZONE = 3,
};

class WorldmapSubarea {
public:
    virtual ~WorldmapSubarea() = default;

    // Reads the kind byte and the record; none (error recorded) for an
    // unknown kind or a record that ends early.
    static vmk::unique_ptr<WorldmapSubarea> Unpack(zun::CheckedPacket& packet, zun::ErrorInfo& error);

    virtual WorldmapSubareaType GetType() const = 0;
    // Entries of the composite-map kinds this sub-area covers, appended in
    // map order; kinds that copy zones list no squares and the other way
    // round.
    virtual void MakeSquareEntries(vmk::vector<vmk::shared_ptr<MapSquareData>>& out) const;
    virtual void MakeZoneEntries(vmk::vector<vmk::shared_ptr<MapZoneData>>& out) const;
    virtual void ExtendBounds(MapSquareBounds& bounds) const = 0;
    virtual bool ContainsWorld(int32_t level, int32_t x, int32_t z) const = 0;
    virtual bool ContainsMap(int32_t x, int32_t z) const = 0;
    // The map position of a world position inside the sub-area, or none.
    virtual std::optional<MapPosition> WorldToMap(int32_t level, int32_t x, int32_t z) const = 0;
    // The world position shown at a map position, on the first level; the
    // invalid coordinate outside the sub-area.
    virtual game::Coord MapToWorld(int32_t x, int32_t z) const = 0;
    // The whole record, kind byte first.
    void Pack(zun::Packet& packet) const;

    int32_t GetFirstLevel() const { return m_firstLevel; }
    int32_t GetLevelCount() const { return m_levelCount; }

protected:
    // The fields after first level and level count, then the derived bounds.
    virtual void UnpackFields(zun::CheckedPacket& packet) = 0;
    virtual void PackFields(zun::Packet& packet) const = 0;
    bool ContainsLevel(int32_t level) const { return level >= m_firstLevel && level < m_firstLevel + m_levelCount; }

    int32_t m_firstLevel = 0;
    int32_t m_levelCount = 0;
};

} // namespace zun::tidemark
