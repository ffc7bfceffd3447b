#include "libs/tidemark/sv2lib/worldmap/ZoneSubarea.h"

#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"

#include <algorithm>

namespace zun::tidemark {

void ZoneSubarea::Set(int32_t firstLevel, int32_t levelCount)
{
    m_firstLevel = firstLevel;
    m_levelCount = levelCount;
    m_mapTileMinX = m_mapSquareX * 64 + m_mapZoneX * 8;
    m_mapTileMinZ = m_mapSquareZ * 64 + m_mapZoneZ * 8;
    m_mapTileMaxX = m_mapTileMinX + 7;
    m_mapTileMaxZ = m_mapTileMinZ + 7;
}

void ZoneSubarea::UnpackFields(zun::CheckedPacket& packet)
{
    m_worldSquareX = packet.GetUInt16();
    m_worldZoneX = packet.GetUInt8();
    m_worldSquareZ = packet.GetUInt16();
    m_worldZoneZ = packet.GetUInt8();
    m_mapSquareX = packet.GetUInt16();
    m_mapZoneX = packet.GetUInt8();
    m_mapSquareZ = packet.GetUInt16();
    m_mapZoneZ = packet.GetUInt8();
    Set(m_firstLevel, m_levelCount);
}

void ZoneSubarea::PackFields(zun::Packet& packet) const
{
    mappacking::PutU16(packet, uint32_t(m_worldSquareX));
    mappacking::PutByte(packet, uint32_t(m_worldZoneX));
    mappacking::PutU16(packet, uint32_t(m_worldSquareZ));
    mappacking::PutByte(packet, uint32_t(m_worldZoneZ));
    mappacking::PutU16(packet, uint32_t(m_mapSquareX));
    mappacking::PutByte(packet, uint32_t(m_mapZoneX));
    mappacking::PutU16(packet, uint32_t(m_mapSquareZ));
    mappacking::PutByte(packet, uint32_t(m_mapZoneZ));
}

void ZoneSubarea::MakeZoneEntries(vmk::vector<vmk::shared_ptr<MapZoneData>>& out) const
{
    if (m_worldZoneX > 7 || m_worldZoneZ > 7 || m_mapZoneX > 7 || m_mapZoneZ > 7) {
        return;
    }
    vmk::shared_ptr<MapZoneData> pEntry = vmk::make_shared<MapZoneData>();
    pEntry->SetPlacement(m_worldSquareX, m_worldSquareZ, m_mapSquareX, m_mapSquareZ, m_firstLevel, m_levelCount);
    pEntry->SetZones(m_worldZoneX, m_worldZoneZ, m_mapZoneX, m_mapZoneZ);
    out.push_back(std::move(pEntry));
}

void ZoneSubarea::ExtendBounds(MapSquareBounds& bounds) const
{
    bounds.minX = std::min(bounds.minX, m_mapSquareX);
    bounds.maxX = std::max(bounds.maxX, m_mapSquareX);
    bounds.minZ = std::min(bounds.minZ, m_mapSquareZ);
    bounds.maxZ = std::max(bounds.maxZ, m_mapSquareZ);
}

bool ZoneSubarea::ContainsWorld(int32_t level, int32_t x, int32_t z) const
{
    const int32_t minX = m_worldSquareX * 64 + m_worldZoneX * 8;
    const int32_t minZ = m_worldSquareZ * 64 + m_worldZoneZ * 8;
    return ContainsLevel(level) && minX <= x && x <= minX + 7 && minZ <= z && z <= minZ + 7;
}

bool ZoneSubarea::ContainsMap(int32_t x, int32_t z) const
{
    return m_mapTileMinX <= x && x <= m_mapTileMaxX && m_mapTileMinZ <= z && z <= m_mapTileMaxZ;
}

std::optional<MapPosition> ZoneSubarea::WorldToMap(int32_t level, int32_t x, int32_t z) const
{
    if (!ContainsWorld(level, x, z)) {
        return std::nullopt;
    }
    return MapPosition{x + (m_mapSquareX - m_worldSquareX) * 64 + (m_mapZoneX - m_worldZoneX) * 8,
                       z + (m_mapSquareZ - m_worldSquareZ) * 64 + (m_mapZoneZ - m_worldZoneZ) * 8};
}

game::Coord ZoneSubarea::MapToWorld(int32_t x, int32_t z) const
{
    if (!ContainsMap(x, z)) {
        return game::Coord{};
    }
    return game::Coord{m_firstLevel, x + (m_worldSquareX - m_mapSquareX) * 64 + (m_worldZoneX - m_mapZoneX) * 8,
                       z + (m_worldSquareZ - m_mapSquareZ) * 64 + (m_worldZoneZ - m_mapZoneZ) * 8};
}

} // namespace zun::tidemark
