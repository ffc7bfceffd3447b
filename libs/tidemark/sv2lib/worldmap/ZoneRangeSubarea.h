#pragma once
// A rectangle of zones inside one world map square shown as a rectangle
// inside one map square (kind 2). Fields: world square x (u16), world zone
// min x, max x (bytes), world square z (u16), world zone min z, max z, map
// square x (u16), map zone min x, max x, map square z (u16), map zone min z,
// max z.

#include "libs/tidemark/sv2lib/worldmap/WorldmapSubarea.h"

namespace zun::tidemark {

class ZoneRangeSubarea : public WorldmapSubarea {
public:
    WorldmapSubareaType GetType() const override { return WorldmapSubareaType::ZONE_RANGE; }
    // One entry per world zone, x outer and z inner, placed from the map
    // zone minimum on (the map zone maxima take no part). A zone whose world
    // or map zone falls outside 0-7 is left out: it names no zone of a
    // square.
    void MakeZoneEntries(vmk::vector<vmk::shared_ptr<MapZoneData>>& out) const override;
    void ExtendBounds(MapSquareBounds& bounds) const override;
    bool ContainsWorld(int32_t level, int32_t x, int32_t z) const override;
    bool ContainsMap(int32_t x, int32_t z) const override;
    std::optional<MapPosition> WorldToMap(int32_t level, int32_t x, int32_t z) const override;
    game::Coord MapToWorld(int32_t x, int32_t z) const override;

    // First level and level count set, the map-tile bounds derived.
    void Set(int32_t firstLevel, int32_t levelCount);

    int32_t m_worldSquareX = 0;
    int32_t m_worldSquareZ = 0;
    int32_t m_mapSquareX = 0;
    int32_t m_mapSquareZ = 0;
    int32_t m_worldZoneMinX = 0;
    int32_t m_worldZoneMinZ = 0;
    int32_t m_worldZoneMaxX = 0;
    int32_t m_worldZoneMaxZ = 0;
    int32_t m_mapZoneMinX = 0;
    int32_t m_mapZoneMinZ = 0;
    int32_t m_mapZoneMaxX = 0;
    int32_t m_mapZoneMaxZ = 0;
    int32_t m_mapTileMinX = 0;
    int32_t m_mapTileMinZ = 0;
    int32_t m_mapTileMaxX = 0;
    int32_t m_mapTileMaxZ = 0;

protected:
    void UnpackFields(zun::CheckedPacket& packet) override;
    void PackFields(zun::Packet& packet) const override;
};

} // namespace zun::tidemark
