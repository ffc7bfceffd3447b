#pragma once
// An 8 x 8-tile zone of a world-map area, copied from a zone of a source
// square to a zone of a map square. Its tiles land at their map-zone place in
// the square's layers (map zone x * 8 + x, map zone z * 8 + z).
//
// Composite-map entry: kind 1 (byte), source level, level count (bytes),
// source square x, z (u16), source zone x, z (bytes), map square x, z (u16),
// map zone x, z (bytes), data group and file (2-or-4 smarts). Area entry:
// kind 1, map square x, z, map zone x, z (bytes, equal to the composite
// entry's), then 64 tile records. The writer takes the tiles from the
// source zone's place in the producer's layers.

#include "libs/tidemark/sv2lib/worldmap/MapData.h"

namespace zun::tidemark {

class MapZoneData : public MapData {
public:
    void UnpackCompositeMapEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error) override;
    void UnpackAreaEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error) override;
    int32_t GetSourceZoneX() const override { return m_sourceZoneX; }
    int32_t GetSourceZoneZ() const override { return m_sourceZoneZ; }
    bool PackCompositeMapEntry(zun::Packet& packet, uint32_t options = 0) const override;
    bool PackAreaEntry(zun::Packet& packet, MapLocTypeLookup lookup = GetMapLocTypeInfo) const override;
    void FillTileColours(const MapTileColourGrid& grid, TextureSet* pTextures = nullptr) const override;

    void SetZones(int32_t sourceZoneX, int32_t sourceZoneZ, int32_t mapZoneX, int32_t mapZoneZ)
    {
        m_sourceZoneX = sourceZoneX;
        m_sourceZoneZ = sourceZoneZ;
        m_mapZoneX = mapZoneX;
        m_mapZoneZ = mapZoneZ;
    }
    int32_t GetMapZoneX() const { return m_mapZoneX; }
    int32_t GetMapZoneZ() const { return m_mapZoneZ; }
    // Whether all four zone numbers name a zone of a square (0-7).
    bool HasValidZones() const;

private:
    int32_t m_sourceZoneX = 0;
    int32_t m_sourceZoneZ = 0;
    int32_t m_mapZoneX = 0;
    int32_t m_mapZoneZ = 0;
};

} // namespace zun::tidemark
