#pragma once
// A whole map square of a world-map area (64 x 64 tiles).
//
// Composite-map entry: kind 0 (byte), source level, level count (bytes),
// source square x, z, map square x, z (u16 each), data group and file in
// the map-data archive (big smarts). Area entry: kind 0, map square x and z
// (bytes, equal to the composite entry's), then 4096 tile records.

#include "libs/tidemark/sv2lib/worldmap/MapData.h"

namespace zun::tidemark {

class MapSquareData : public MapData {
public:
    void UnpackCompositeMapEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error) override;
    void UnpackAreaEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error) override;
    bool PackCompositeMapEntry(zun::Packet& packet, uint32_t options = 0) const override;
    // False too for a map square above 255, which the entry's byte cannot
    // hold.
    bool PackAreaEntry(zun::Packet& packet, MapLocTypeLookup lookup = GetMapLocTypeInfo) const override;
    void FillTileColours(const MapTileColourGrid& grid, TextureSet* pTextures = nullptr) const override;
};

} // namespace zun::tidemark
