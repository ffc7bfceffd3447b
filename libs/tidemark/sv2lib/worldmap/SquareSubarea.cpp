#include "libs/tidemark/sv2lib/worldmap/SquareSubarea.h"

#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"

#include <algorithm>

namespace zun::tidemark {

void SquareSubarea::Set(int32_t firstLevel, int32_t levelCount)
{
    m_firstLevel = firstLevel;
    m_levelCount = levelCount;
    m_mapTileMinX = m_mapSquareX * 64;
    m_mapTileMinZ = m_mapSquareZ * 64;
    m_mapTileMaxX = m_mapSquareX * 64 + 63;
    m_mapTileMaxZ = m_mapSquareZ * 64 + 63;
}

void SquareSubarea::UnpackFields(zun::CheckedPacket& packet)
{
    m_worldSquareX = packet.GetUInt16();
    m_worldSquareZ = packet.GetUInt16();
    m_mapSquareX = packet.GetUInt16();
    m_mapSquareZ = packet.GetUInt16();
    Set(m_firstLevel, m_levelCount);
}

void SquareSubarea::PackFields(zun::Packet& packet) const
{
    for (const int32_t value : {m_worldSquareX, m_worldSquareZ, m_mapSquareX, m_mapSquareZ}) {
        mappacking::PutU16(packet, uint32_t(value));
    }
}

void SquareSubarea::MakeSquareEntries(vmk::vector<vmk::shared_ptr<MapSquareData>>& out) const
{
    vmk::shared_ptr<MapSquareData> pEntry = vmk::make_shared<MapSquareData>();
    pEntry->SetPlacement(m_worldSquareX, m_worldSquareZ, m_mapSquareX, m_mapSquareZ, m_firstLevel, m_levelCount);
    out.push_back(std::move(pEntry));
}

void SquareSubarea::ExtendBounds(MapSquareBounds& bounds) const
{
    bounds.minX = std::min(bounds.minX, m_mapSquareX);
    bounds.maxX = std::max(bounds.maxX, m_mapSquareX);
    bounds.minZ = std::min(bounds.minZ, m_mapSquareZ);
    bounds.maxZ = std::max(bounds.maxZ, m_mapSquareZ);
}

bool SquareSubarea::ContainsWorld(int32_t level, int32_t x, int32_t z) const
{
    return ContainsLevel(level) && (x >> 6) == m_worldSquareX && (z >> 6) == m_worldSquareZ;
}

bool SquareSubarea::ContainsMap(int32_t x, int32_t z) const
{
    return (x >> 6) == m_mapSquareX && (z >> 6) == m_mapSquareZ;
}

std::optional<MapPosition> SquareSubarea::WorldToMap(int32_t level, int32_t x, int32_t z) const
{
    if (!ContainsWorld(level, x, z)) {
        return std::nullopt;
    }
    return MapPosition{x + (m_mapSquareX - m_worldSquareX) * 64, z + (m_mapSquareZ - m_worldSquareZ) * 64};
}

game::Coord SquareSubarea::MapToWorld(int32_t x, int32_t z) const
{
    if (!ContainsMap(x, z)) {
        return game::Coord{};
    }
    return game::Coord{m_firstLevel, x + (m_worldSquareX - m_mapSquareX) * 64, z + (m_worldSquareZ - m_mapSquareZ) * 64};
}

} // namespace zun::tidemark
