#include "libs/game/kestrel5/scene/RemoveRoof.h"

#include "libs/game/kestrel5/config/loctype/MapTileFlags.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::game {

RemoveRoof::RemoveRoof() : m_stamps(size_t(LEVELS) * SIZE * SIZE, 0) {}

void RemoveRoof::SetRectangle(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ)
{
    m_minX = minX;
    m_minZ = minZ;
    m_maxX = int32_t(std::clamp<int64_t>(int64_t{maxX}, minX, int64_t{minX} + SIZE));
    m_maxZ = int32_t(std::clamp<int64_t>(int64_t{maxZ}, minZ, int64_t{minZ} + SIZE));
}

void RemoveRoof::SetTileStamp(int32_t level, int32_t tileX, int32_t tileZ, int32_t stamp)
{
    if (level < 0 || level >= LEVELS || tileX < m_minX || tileX >= m_maxX || tileZ < m_minZ || tileZ >= m_maxZ) {
        return;
    }
    m_stamps[(size_t(level) * SIZE + size_t(tileX - m_minX)) * SIZE + size_t(tileZ - m_minZ)] = stamp;
}

bool RemoveRoof::IsRoofRemoved(int32_t level, int32_t tileX, int32_t tileZ) const
{
    if (level == -1 || m_stamp == 0 || m_areaCount < 1) {
        return false;
    }
    const int32_t flags = m_pTileFlags != nullptr ? m_pTileFlags->GetTileFlags(level, tileX, tileZ) : -1;
    if (flags != -1 && (flags & FLAG_LOWER_LEVEL) != 0 && level > 0) {
        --level;
    }
    // Levels come with the map's records: one outside the map has no roof.
    if (level < 0 || level >= LEVELS) {
        return false;
    }
    if (tileX < m_minX || tileX >= m_maxX || tileZ < m_minZ || tileZ >= m_maxZ) {
        return false;
    }
    return m_stamps[(size_t(level) * SIZE + size_t(tileX - m_minX)) * SIZE + size_t(tileZ - m_minZ)] == m_stamp;
}

RemoveRoofGrid::RemoveRoofGrid(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ)
    : m_minX(minX), m_minZ(minZ), m_maxX(maxX), m_maxZ(maxZ)
{
    ZUN_ASSERT(int64_t{maxX} - minX <= SIZE);
    ZUN_ASSERT(int64_t{maxZ} - minZ <= SIZE);
    for (auto& row : m_grid) {
        row.fill(0);
    }
}

void RemoveRoofGrid::Set(uint32_t bit, int32_t x, int32_t z)
{
    if (Contains(x, z)) {
        m_grid[size_t(x - m_minX)][size_t(z - m_minZ)] |= uint8_t(1u << (bit & 7u));
    }
}

bool RemoveRoofGrid::IsSet(uint32_t bit, int32_t x, int32_t z) const
{
    if (!Contains(x, z)) {
        return true;
    }
    return (m_grid[size_t(x - m_minX)][size_t(z - m_minZ)] & (1u << (bit & 7u))) != 0;
}

} // namespace zun::game
