#include "libs/tidemark/sv2lib/worldmap/SquareRangeSubarea.h"

#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLimits.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

// A square entry in a block. The constructor is the slot's own, so making a
// block sets each entry up once instead of zeroing the block first.
struct SquareRangeSlot {
    SquareRangeSlot() {}
    MapSquareData square;
};

constexpr uint64_t SQUARE_RANGE_BLOCK_SQUARES = 256;

} // namespace

void SquareRangeSubarea::Set(int32_t firstLevel, int32_t levelCount)
{
    m_firstLevel = firstLevel;
    m_levelCount = levelCount;
    m_mapTileMinX = m_mapSquareMinX * 64;
    m_mapTileMinZ = m_mapSquareMinZ * 64;
    m_mapTileMaxX = m_mapSquareMaxX * 64 + 63;
    m_mapTileMaxZ = m_mapSquareMaxZ * 64 + 63;
}

void SquareRangeSubarea::UnpackFields(zun::CheckedPacket& packet)
{
    m_worldSquareMinX = packet.GetUInt16();
    m_worldSquareMinZ = packet.GetUInt16();
    m_worldSquareMaxX = packet.GetUInt16();
    m_worldSquareMaxZ = packet.GetUInt16();
    m_mapSquareMinX = packet.GetUInt16();
    m_mapSquareMinZ = packet.GetUInt16();
    m_mapSquareMaxX = packet.GetUInt16();
    m_mapSquareMaxZ = packet.GetUInt16();
    Set(m_firstLevel, m_levelCount);
}

void SquareRangeSubarea::PackFields(zun::Packet& packet) const
{
    for (const int32_t value : {m_worldSquareMinX, m_worldSquareMinZ, m_worldSquareMaxX, m_worldSquareMaxZ,
                                m_mapSquareMinX, m_mapSquareMinZ, m_mapSquareMaxX, m_mapSquareMaxZ}) {
        mappacking::PutU16(packet, uint32_t(value));
    }
}

void SquareRangeSubarea::MakeSquareEntries(vmk::vector<vmk::shared_ptr<MapSquareData>>& out) const
{
    if (m_mapSquareMinX > m_mapSquareMaxX || m_mapSquareMinZ > m_mapSquareMaxZ) {
        return;
    }
    const uint64_t count = (uint64_t(m_mapSquareMaxX - m_mapSquareMinX) + 1) *
                           (uint64_t(m_mapSquareMaxZ - m_mapSquareMinZ) + 1);
    if (count > WorldMapLimits::MAX_AREA_SQUARES) {
        WorldMapWarn("a square-range subarea of %llu map squares is over the cap of %llu; it lists none",
                     static_cast<unsigned long long>(count),
                     static_cast<unsigned long long>(WorldMapLimits::MAX_AREA_SQUARES));
        return;
    }
    // The entries live in blocks of up to SQUARE_RANGE_BLOCK_SQUARES that the
    // entries' pointers share (an aliasing pointer into the block): one
    // allocation per block rather than per square, which was most of the
    // time a large rectangle took. A block goes when the last of its
    // entries' pointers does. Blocks stay small (about 60 KB) so that a
    // rectangle at the cap does not take one 15 MB block, fresh pages
    // each time under the sanitizers.
    out.reserve(out.size() + count);
    vmk::shared_ptr<vmk::vector<SquareRangeSlot>> pBlock;
    size_t used = 0;
    uint64_t left = count;
    for (int32_t x = m_mapSquareMinX; x <= m_mapSquareMaxX; ++x) {
        for (int32_t z = m_mapSquareMinZ; z <= m_mapSquareMaxZ; ++z) {
            if (!pBlock || used == pBlock->size()) {
                pBlock = vmk::make_shared<vmk::vector<SquareRangeSlot>>(
                    static_cast<size_t>(std::min(left, SQUARE_RANGE_BLOCK_SQUARES)));
                used = 0;
            }
            MapSquareData& entry = (*pBlock)[used++].square;
            --left;
            entry.SetPlacement(m_worldSquareMinX + (x - m_mapSquareMinX), m_worldSquareMinZ + (z - m_mapSquareMinZ), x,
                               z, m_firstLevel, m_levelCount);
            out.push_back(vmk::shared_ptr<MapSquareData>(pBlock, &entry));
        }
    }
}

void SquareRangeSubarea::ExtendBounds(MapSquareBounds& bounds) const
{
    bounds.minX = std::min(bounds.minX, m_mapSquareMinX);
    bounds.maxX = std::max(bounds.maxX, m_mapSquareMaxX);
    bounds.minZ = std::min(bounds.minZ, m_mapSquareMinZ);
    bounds.maxZ = std::max(bounds.maxZ, m_mapSquareMaxZ);
}

bool SquareRangeSubarea::ContainsWorld(int32_t level, int32_t x, int32_t z) const
{
    return ContainsLevel(level) && m_worldSquareMinX <= (x >> 6) && (x >> 6) <= m_worldSquareMaxX &&
           m_worldSquareMinZ <= (z >> 6) && (z >> 6) <= m_worldSquareMaxZ;
}

bool SquareRangeSubarea::ContainsMap(int32_t x, int32_t z) const
{
    return m_mapSquareMinX <= (x >> 6) && (x >> 6) <= m_mapSquareMaxX && m_mapSquareMinZ <= (z >> 6) &&
           (z >> 6) <= m_mapSquareMaxZ;
}

std::optional<MapPosition> SquareRangeSubarea::WorldToMap(int32_t level, int32_t x, int32_t z) const
{
    if (!ContainsWorld(level, x, z)) {
        return std::nullopt;
    }
    return MapPosition{x + (m_mapSquareMinX - m_worldSquareMinX) * 64, z + (m_mapSquareMinZ - m_worldSquareMinZ) * 64};
}

game::Coord SquareRangeSubarea::MapToWorld(int32_t x, int32_t z) const
{
    if (!ContainsMap(x, z)) {
        return game::Coord{};
    }
    return game::Coord{m_firstLevel, x + (m_worldSquareMinX - m_mapSquareMinX) * 64,
                       z + (m_worldSquareMinZ - m_mapSquareMinZ) * 64};
}

} // namespace zun::tidemark
