#pragma once
// One zone of a world map square shown at one zone of a map square (kind 3).
// Fields: world square x (u16), world zone x (byte), world square z (u16),
// world zone z, map square x (u16), map zone x, map square z (u16), map zone
// z.

#include "libs/tidemark/sv2lib/worldmap/WorldmapSubarea.h"

namespace zun::tidemark {

class ZoneSubarea : public WorldmapSubarea {
public:
    WorldmapSubareaType GetType() const override { return WorldmapSubareaType::ZONE; }
    // One entry; none when a zone number lies outside 0-7.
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
    int32_t m_worldZoneX = 0;
    int32_t m_worldZoneZ = 0;
    int32_t m_mapZoneX = 0;
    int32_t m_mapZoneZ = 0;
    int32_t m_mapTileMinX = 0;
    int32_t m_mapTileMinZ = 0;
    int32_t m_mapTileMaxX = 0;
    int32_t m_mapTileMaxZ = 0;

protected:
    void UnpackFields(zun::CheckedPacket& packet) override;
    void PackFields(zun::Packet& packet) const override;
};

} // namespace zun::tidemark
