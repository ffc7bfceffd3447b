#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"

#include <algorithm>

namespace zun::tidemark {

void MapSquareData::UnpackCompositeMapEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error)
{
    const uint8_t kind = packet.GetUInt8();
    if (!packet.HasFailed() && kind != 0) {
        error.SetError("MapSquareData.unpack - composite map entry is not for a map square!");
        return;
    }
    m_sourceLevel = packet.GetUInt8();
    m_levelCount = packet.GetUInt8();
    m_sourceSquareX = packet.GetUInt16();
    m_sourceSquareZ = packet.GetUInt16();
    m_mapSquareX = packet.GetUInt16();
    m_mapSquareZ = packet.GetUInt16();
    m_dataGroup = packet.GetBigSmart();
    m_dataFile = packet.GetBigSmart();
    if (packet.HasFailed()) {
        error.SetError("MapSquareData.unpack - composite map entry ends early");
    }
}

void MapSquareData::UnpackAreaEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error)
{
    m_levelCount = std::clamp(m_levelCount, 0, MAX_LEVELS);
    SizeLayers(m_levelCount, 1);
    const uint8_t kind = packet.GetUInt8();
    if (packet.HasFailed() || kind != 0) {
        error.SetError("MapSquareData.unpack - area entry is not for a map square!");
        return;
    }
    const int32_t x = packet.GetUInt8();
    const int32_t z = packet.GetUInt8();
    if (packet.HasFailed() || x != m_mapSquareX || z != m_mapSquareZ) {
        error.SetError("MapSquareData.unpack - area entry is not for the same target as the composite map entry!");
        return;
    }
    ReadTiles(packet, error, 0, 0, 64, "MapSquareData");
}

bool MapSquareData::PackCompositeMapEntry(zun::Packet& packet, uint32_t options) const
{
    using namespace mappacking;
    PutByte(packet, 0);
    PutByte(packet, uint32_t(m_sourceLevel));
    PutByte(packet, uint32_t(m_levelCount));
    PutU16(packet, uint32_t(m_sourceSquareX));
    PutU16(packet, uint32_t(m_sourceSquareZ));
    PutU16(packet, uint32_t(m_mapSquareX));
    PutU16(packet, uint32_t(m_mapSquareZ));
    if ((options & PACK_WITHOUT_DATA_LOCATION) != 0) {
        return true;
    }
    return PutBigSmart(packet, m_dataGroup) && PutBigSmart(packet, m_dataFile);
}

bool MapSquareData::PackAreaEntry(zun::Packet& packet, MapLocTypeLookup lookup) const
{
    if (m_mapSquareX < 0 || m_mapSquareX > 255 || m_mapSquareZ < 0 || m_mapSquareZ > 255) {
        return false;
    }
    mappacking::PutByte(packet, 0);
    mappacking::PutByte(packet, uint32_t(m_mapSquareX));
    mappacking::PutByte(packet, uint32_t(m_mapSquareZ));
    return PackTiles(packet, 0, 0, 64, lookup);
}

void MapSquareData::FillTileColours(const MapTileColourGrid& grid, TextureSet* pTextures) const
{
    // Tile (x, z) at column map square x * 64 - origin x + x, row (rows - 1
    // + origin z - map square z * 64) - z.
    const int64_t column0 = int64_t(m_mapSquareX) * 64 - grid.originX;
    const int64_t row0 = int64_t(grid.height) - 1 + grid.originZ - int64_t(m_mapSquareZ) * 64;
    FillColours(grid, pTextures, 0, 0, 64, column0, row0);
}

} // namespace zun::tidemark
