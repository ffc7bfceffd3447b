#include "libs/tidemark/sv2lib/worldmap/ZoneRangeSubarea.h"

#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"

#include <algorithm>

namespace zun::tidemark {

void ZoneRangeSubarea::Set(int32_t firstLevel, int32_t levelCount)
{
    m_firstLevel = firstLevel;
    m_levelCount = levelCount;
    m_mapTileMinX = m_mapSquareX * 64 + m_mapZoneMinX * 8;
    m_mapTileMinZ = m_mapSquareZ * 64 + m_mapZoneMinZ * 8;
    m_mapTileMaxX = m_mapSquareX * 64 + m_mapZoneMaxX * 8 + 7;
    m_mapTileMaxZ = m_mapSquareZ * 64 + m_mapZoneMaxZ * 8 + 7;
}

void ZoneRangeSubarea::UnpackFields(zun::CheckedPacket& packet)
{
    m_worldSquareX = packet.GetUInt16();
    m_worldZoneMinX = packet.GetUInt8();
    m_worldZoneMaxX = packet.GetUInt8();
    m_worldSquareZ = packet.GetUInt16();
    m_worldZoneMinZ = packet.GetUInt8();
    m_worldZoneMaxZ = packet.GetUInt8();
    m_mapSquareX = packet.GetUInt16();
    m_mapZoneMinX = packet.GetUInt8();
    m_mapZoneMaxX = packet.GetUInt8();
    m_mapSquareZ = packet.GetUInt16();
    m_mapZoneMinZ = packet.GetUInt8();
    m_mapZoneMaxZ = packet.GetUInt8();
    Set(m_firstLevel, m_levelCount);
}

void ZoneRangeSubarea::PackFields(zun::Packet& packet) const
{
    mappacking::PutU16(packet, uint32_t(m_worldSquareX));
    mappacking::PutByte(packet, uint32_t(m_worldZoneMinX));
    mappacking::PutByte(packet, uint32_t(m_worldZoneMaxX));
    mappacking::PutU16(packet, uint32_t(m_worldSquareZ));
    mappacking::PutByte(packet, uint32_t(m_worldZoneMinZ));
    mappacking::PutByte(packet, uint32_t(m_worldZoneMaxZ));
    mappacking::PutU16(packet, uint32_t(m_mapSquareX));
    mappacking::PutByte(packet, uint32_t(m_mapZoneMinX));
    mappacking::PutByte(packet, uint32_t(m_mapZoneMaxX));
    mappacking::PutU16(packet, uint32_t(m_mapSquareZ));
    mappacking::PutByte(packet, uint32_t(m_mapZoneMinZ));
    mappacking::PutByte(packet, uint32_t(m_mapZoneMaxZ));
}

void ZoneRangeSubarea::MakeZoneEntries(vmk::vector<vmk::shared_ptr<MapZoneData>>& out) const
{
    // Zone numbers are bytes: at most 256 x 256 iterations, of which at most
    // 64 make an entry.
    for (int32_t i = 0; i <= m_worldZoneMaxX - m_worldZoneMinX; ++i) {
        for (int32_t j = 0; j <= m_worldZoneMaxZ - m_worldZoneMinZ; ++j) {
            const int32_t worldZoneX = m_worldZoneMinX + i;
            const int32_t worldZoneZ = m_worldZoneMinZ + j;
            const int32_t mapZoneX = m_mapZoneMinX + i;
            const int32_t mapZoneZ = m_mapZoneMinZ + j;
            if (worldZoneX > 7 || worldZoneZ > 7 || mapZoneX > 7 || mapZoneZ > 7) {
                continue;
            }
            vmk::shared_ptr<MapZoneData> pEntry = vmk::make_shared<MapZoneData>();
            pEntry->SetPlacement(m_worldSquareX, m_worldSquareZ, m_mapSquareX, m_mapSquareZ, m_firstLevel,
                                 m_levelCount);
            pEntry->SetZones(worldZoneX, worldZoneZ, mapZoneX, mapZoneZ);
            out.push_back(std::move(pEntry));
        }
    }
}

void ZoneRangeSubarea::ExtendBounds(MapSquareBounds& bounds) const
{
    bounds.minX = std::min(bounds.minX, m_mapSquareX);
    bounds.maxX = std::max(bounds.maxX, m_mapSquareX);
    bounds.minZ = std::min(bounds.minZ, m_mapSquareZ);
    bounds.maxZ = std::max(bounds.maxZ, m_mapSquareZ);
}

bool ZoneRangeSubarea::ContainsWorld(int32_t level, int32_t x, int32_t z) const
{
    return ContainsLevel(level) && m_worldSquareX * 64 + m_worldZoneMinX * 8 <= x &&
           x <= m_worldSquareX * 64 + m_worldZoneMaxX * 8 + 7 && m_worldSquareZ * 64 + m_worldZoneMinZ * 8 <= z &&
           z <= m_worldSquareZ * 64 + m_worldZoneMaxZ * 8 + 7;
}

bool ZoneRangeSubarea::ContainsMap(int32_t x, int32_t z) const
{
    return m_mapTileMinX <= x && x <= m_mapTileMaxX && m_mapTileMinZ <= z && z <= m_mapTileMaxZ;
}

std::optional<MapPosition> ZoneRangeSubarea::WorldToMap(int32_t level, int32_t x, int32_t z) const
{
    if (!ContainsWorld(level, x, z)) {
        return std::nullopt;
    }
    return MapPosition{x + (m_mapSquareX - m_worldSquareX) * 64 + (m_mapZoneMinX - m_worldZoneMinX) * 8,
                       z + (m_mapSquareZ - m_worldSquareZ) * 64 + (m_mapZoneMinZ - m_worldZoneMinZ) * 8};
}

game::Coord ZoneRangeSubarea::MapToWorld(int32_t x, int32_t z) const
{
    if (!ContainsMap(x, z)) {
        return game::Coord{};
    }
    return game::Coord{m_firstLevel,
                       x + (m_worldSquareX - m_mapSquareX) * 64 + (m_worldZoneMinX - m_mapZoneMinX) * 8,
                       z + (m_worldSquareZ - m_mapSquareZ) * 64 + (m_worldZoneMinZ - m_mapZoneMinZ) * 8};
}

} // namespace zun::tidemark
