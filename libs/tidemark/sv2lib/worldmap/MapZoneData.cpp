#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"

#include <algorithm>

namespace zun::tidemark {

bool MapZoneData::HasValidZones() const
{
    for (const int32_t zone : {m_sourceZoneX, m_sourceZoneZ, m_mapZoneX, m_mapZoneZ}) {
        if (zone < 0 || zone > 7) {
            return false;
        }
    }
    return true;
}

void MapZoneData::UnpackCompositeMapEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error)
{
    const uint8_t kind = packet.GetUInt8();
    if (!packet.HasFailed() && kind != 1) {
        error.SetError("MapZoneData.unpack - composite map entry is not for a zone!");
        return;
    }
    m_sourceLevel = packet.GetUInt8();
    m_levelCount = packet.GetUInt8();
    m_sourceSquareX = packet.GetUInt16();
    m_sourceSquareZ = packet.GetUInt16();
    m_sourceZoneX = packet.GetUInt8();
    m_sourceZoneZ = packet.GetUInt8();
    m_mapSquareX = packet.GetUInt16();
    m_mapSquareZ = packet.GetUInt16();
    m_mapZoneX = packet.GetUInt8();
    m_mapZoneZ = packet.GetUInt8();
    m_dataGroup = packet.GetSmart2Or4();
    m_dataFile = packet.GetSmart2Or4();
    if (packet.HasFailed()) {
        error.SetError("MapZoneData.unpack - composite map entry ends early");
    }
}

void MapZoneData::UnpackAreaEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error)
{
    m_levelCount = std::clamp(m_levelCount, 0, MAX_LEVELS);
    SizeLayers(m_levelCount, 1);
    const uint8_t kind = packet.GetUInt8();
    if (packet.HasFailed() || kind != 1) {
        error.SetError("MapZoneData.unpack - area entry is not for a zone!");
        return;
    }
    const int32_t squareX = packet.GetUInt8();
    const int32_t squareZ = packet.GetUInt8();
    const int32_t zoneX = packet.GetUInt8();
    const int32_t zoneZ = packet.GetUInt8();
    if (packet.HasFailed() || squareX != m_mapSquareX || squareZ != m_mapSquareZ || zoneX != m_mapZoneX ||
        zoneZ != m_mapZoneZ || !HasValidZones()) {
        error.SetError("MapZoneData.unpack - area entry is not for the same target as the composite map entry!");
        return;
    }
    ReadTiles(packet, error, m_mapZoneX * 8, m_mapZoneZ * 8, 8, "MapZoneData");
}

bool MapZoneData::PackCompositeMapEntry(zun::Packet& packet, uint32_t options) const
{
    using namespace mappacking;
    PutByte(packet, 1);
    PutByte(packet, uint32_t(m_sourceLevel));
    PutByte(packet, uint32_t(m_levelCount));
    PutU16(packet, uint32_t(m_sourceSquareX));
    PutU16(packet, uint32_t(m_sourceSquareZ));
    PutByte(packet, uint32_t(m_sourceZoneX));
    PutByte(packet, uint32_t(m_sourceZoneZ));
    PutU16(packet, uint32_t(m_mapSquareX));
    PutU16(packet, uint32_t(m_mapSquareZ));
    PutByte(packet, uint32_t(m_mapZoneX));
    PutByte(packet, uint32_t(m_mapZoneZ));
    if ((options & PACK_WITHOUT_DATA_LOCATION) != 0) {
        return true;
    }
    return PutSmart2Or4(packet, m_dataGroup) && PutSmart2Or4(packet, m_dataFile);
}

bool MapZoneData::PackAreaEntry(zun::Packet& packet, MapLocTypeLookup lookup) const
{
    if (m_mapSquareX < 0 || m_mapSquareX > 255 || m_mapSquareZ < 0 || m_mapSquareZ > 255 || !HasValidZones()) {
        return false;
    }
    mappacking::PutByte(packet, 1);
    mappacking::PutByte(packet, uint32_t(m_mapSquareX));
    mappacking::PutByte(packet, uint32_t(m_mapSquareZ));
    mappacking::PutByte(packet, uint32_t(m_mapZoneX));
    mappacking::PutByte(packet, uint32_t(m_mapZoneZ));
    // The producer's layers hold the source square: the zone's tiles come
    // from the source zone's place.
    return PackTiles(packet, m_sourceZoneX * 8, m_sourceZoneZ * 8, 8, lookup);
}

void MapZoneData::FillTileColours(const MapTileColourGrid& grid, TextureSet* pTextures) const
{
    // Coloured from the source zone's tiles, placed at the map zone's.
    const int64_t column0 = int64_t(m_mapSquareX) * 64 + int64_t(m_mapZoneX) * 8 - grid.originX;
    const int64_t row0 =
        int64_t(grid.height) - 1 + grid.originZ - int64_t(m_mapSquareZ) * 64 - int64_t(m_mapZoneZ) * 8;
    FillColours(grid, pTextures, m_sourceZoneX * 8, m_sourceZoneZ * 8, 8, column0, row0);
}

} // namespace zun::tidemark
