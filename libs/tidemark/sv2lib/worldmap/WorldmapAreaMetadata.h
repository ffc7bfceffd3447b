#pragma once
// The record of one world-map area: one file of the world-map archive's
// "details" group, whose file id is the area id.
//
// Fields in file order: name (string, the area's key and the name of its
// "compositemap" file), display name (string), origin (int32 packed world
// coordinate the view centres on by default), background colour (int32
// RGB), a flag byte, the default-area byte, the zoom byte, the sub-area
// count (byte) and that many sub-area records (WorldmapSubarea). Flag bytes
// are true only when 1. The sub-areas widen the area's square bounds once
// the record is read.
//
// An area with no sub-area, or whose bounds hold more squares than
// WorldMapLimits::MAX_AREA_SQUARES, is refused with an error: its grid
// could not be laid out.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/tidemark/sv2lib/worldmap/MapPosition.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapSubarea.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <optional>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {

class WorldmapAreaMetadata {
public:
    WorldmapAreaMetadata() = default;
    WorldmapAreaMetadata(const WorldmapAreaMetadata&) = delete;
    WorldmapAreaMetadata& operator=(const WorldmapAreaMetadata&) = delete;

    // Reads the record; the error record says whether the area may be used.
    // Reading stops at the first sub-area that does not read, keeping the
    // ones before it.
    void Unpack(zun::CheckedPacket& packet, int32_t fileId, zun::ErrorInfo& error);
    // The record as Unpack reads it; false for more than 255 sub-areas,
    // which the count byte cannot hold.
    bool Pack(zun::Packet& packet) const;

    // Lookups over the sub-areas in order; the first that answers decides.
    bool ContainsWorld(int32_t level, int32_t x, int32_t z) const;
    bool ContainsMap(int32_t x, int32_t z) const;
    std::optional<MapPosition> WorldToMap(int32_t level, int32_t x, int32_t z) const;
    game::Coord MapToWorld(int32_t x, int32_t z) const;

    void AddSubarea(vmk::unique_ptr<WorldmapSubarea> pSubarea);

    int32_t m_id = -1;
    vmk::string m_name;
    vmk::string m_displayName;
    game::Coord m_origin;
    int32_t m_backgroundColour = -1;
    bool m_flag = true;
    bool m_isDefault = false;
    int32_t m_zoom = -1;
    MapSquareBounds m_bounds;
    vmk::vector<vmk::unique_ptr<WorldmapSubarea>> m_subareas;
};

} // namespace zun::tidemark
