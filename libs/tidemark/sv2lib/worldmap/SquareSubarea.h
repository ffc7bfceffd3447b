#pragma once
// One world map square shown at one map square (kind 1). Fields: world
// square x, z, map square x, z (u16 each).

#include "libs/tidemark/sv2lib/worldmap/WorldmapSubarea.h"

namespace zun::tidemark {

class SquareSubarea : public WorldmapSubarea {
public:
    WorldmapSubareaType GetType() const override { return WorldmapSubareaType::SQUARE; }
    void MakeSquareEntries(vmk::vector<vmk::shared_ptr<MapSquareData>>& out) const override;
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
    int32_t m_mapTileMinX = 0;
    int32_t m_mapTileMinZ = 0;
    int32_t m_mapTileMaxX = 0;
    int32_t m_mapTileMaxZ = 0;

protected:
    void UnpackFields(zun::CheckedPacket& packet) override;
    void PackFields(zun::Packet& packet) const override;
};

} // namespace zun::tidemark
