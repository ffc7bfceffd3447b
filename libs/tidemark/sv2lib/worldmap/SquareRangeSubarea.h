#pragma once
// A rectangle of world map squares shown as a rectangle of map squares
// (kind 0). Fields: world square min x, min z, max x, max z, then map square
// min x, min z, max x, max z (u16 each).

#include "libs/tidemark/sv2lib/worldmap/WorldmapSubarea.h"

namespace zun::tidemark {

class SquareRangeSubarea : public WorldmapSubarea {
public:
    WorldmapSubareaType GetType() const override { return WorldmapSubareaType::SQUARE_RANGE; }
    // One entry per map square, x outer and z inner; none (warned) for a
    // rectangle over WorldMapLimits::MAX_AREA_SQUARES. The entries share
    // blocks of up to 256 squares; a block is freed with the last of its
    // entries.
    void MakeSquareEntries(vmk::vector<vmk::shared_ptr<MapSquareData>>& out) const override;
    void ExtendBounds(MapSquareBounds& bounds) const override;
    bool ContainsWorld(int32_t level, int32_t x, int32_t z) const override;
    bool ContainsMap(int32_t x, int32_t z) const override;
    std::optional<MapPosition> WorldToMap(int32_t level, int32_t x, int32_t z) const override;
    game::Coord MapToWorld(int32_t x, int32_t z) const override;

    int32_t m_worldSquareMinX = 0;
    int32_t m_worldSquareMinZ = 0;
    int32_t m_worldSquareMaxX = 0;
    int32_t m_worldSquareMaxZ = 0;
    int32_t m_mapSquareMinX = 0;
    int32_t m_mapSquareMinZ = 0;
    int32_t m_mapSquareMaxX = 0;
    int32_t m_mapSquareMaxZ = 0;
    int32_t m_mapTileMinX = 0;
    int32_t m_mapTileMinZ = 0;
    int32_t m_mapTileMaxX = 0;
    int32_t m_mapTileMaxZ = 0;

    // First level and level count set, the map-tile bounds derived.
    void Set(int32_t firstLevel, int32_t levelCount);

protected:
    void UnpackFields(zun::CheckedPacket& packet) override;
    void PackFields(zun::Packet& packet) const override;
};

} // namespace zun::tidemark
