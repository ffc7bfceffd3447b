#include "libs/game/kestrel5/scene/entities/Terrain.h"

#include "libs/game/kestrel5/scene/SceneWarnings.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <algorithm>
#include <limits>

namespace zun::game {

namespace {

int16_t Saturate(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                       std::numeric_limits<int16_t>::max()));
}

bool FitsInt16(int32_t value)
{
    return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

} // namespace

vmk::unique_ptr<Terrain> Terrain::Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene)
{
    return MakeUniquePool<Terrain, POOL_CAPACITY>::Create(pNode, scene);
}

Terrain::Terrain(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene)
    : SceneEntity(pNode, scene, SceneEntityType::TERRAIN, 0)
{
}

Terrain::~Terrain() = default;

void Terrain::SetTileFlagGrid(int32_t level, vmk::shared_ptr<TileFlagGrid> grid)
{
    if (level < 0 || level >= LEVELS) {
        return;
    }
    if (m_tileFlagGrids.size() <= size_t(level)) {
        m_tileFlagGrids.resize(size_t(level) + 1);
    }
    FlagLevel& flags = m_flagLevels[level];
    flags = FlagLevel();
    if (grid != nullptr && !grid->empty()) {
        const size_t columns = grid->front().size();
        bool even = true;
        for (const auto& row : *grid) {
            even = even && row.size() == columns;
        }
        if (even) {
            flags.m_rows = uint32_t(grid->size());
            flags.m_columns = uint32_t(columns);
            flags.m_bytes.reserve(grid->size() * columns);
            for (const auto& row : *grid) {
                flags.m_bytes.insert(flags.m_bytes.end(), row.begin(), row.end());
            }
        } else {
            flags.m_ragged = true;
        }
    }
    m_tileFlagGrids[size_t(level)] = std::move(grid);
}

int32_t Terrain::GetRaggedTileFlags(int32_t level, uint32_t row, uint32_t column) const
{
    const TileFlagGrid& grid = *m_tileFlagGrids[size_t(level)];
    if (row >= grid.size() || column >= grid[row].size()) {
        return -1;
    }
    return grid[row][column];
}

Terrain::Sum* Terrain::GetHeightOffsetPlane(int32_t level)
{
    ZUN_ASSERT_MSG(level >= 0 && level < LEVELS, "Index of %d outside range 0 to %d", level, LEVELS - 1);
    if (m_pPlanes == nullptr) {
        m_pPlanes = std::make_unique<Sum[]>(size_t(LEVELS) * TILES * TILES);
    }
    return m_pPlanes.get() + size_t(level) * TILES * TILES;
}

bool Terrain::CheckOffsets(int32_t offsetGroundDecor, int32_t offsetModel) const
{
    // The offsets come from the location records' settings: a value past 16
    // bits is refused rather than trusted.
    if (!FitsInt16(offsetGroundDecor) || !FitsInt16(offsetModel)) {
        g_sceneWarnings.Warn("height offsets %d, %d do not fit in 16 bits; ignored", offsetGroundDecor,
                             offsetModel);
        return false;
    }
    return true;
}

void Terrain::Apply(const Footprint& footprint, int32_t sign)
{
    Sum* pPlane = GetHeightOffsetPlane(footprint.m_level);
    if (footprint.m_sizeX < 1 || footprint.m_x > 63 || footprint.m_sizeZ < 1 || footprint.m_z > 63) {
        return;
    }
    const int32_t model = footprint.m_offsetGroundDecor > 0 ? 0 : footprint.m_offsetModel;
    const int32_t endX = std::min(footprint.m_x + footprint.m_sizeX, TILES);
    const int32_t endZ = std::min(footprint.m_z + footprint.m_sizeZ, TILES);
    for (int32_t x = std::max(footprint.m_x, 0); x < endX; ++x) {
        Sum* pRow = pPlane + size_t(x) * TILES;
        for (int32_t z = std::max(footprint.m_z, 0); z < endZ; ++z) {
            pRow[z].m_offsetGroundDecor += sign * footprint.m_offsetGroundDecor;
            pRow[z].m_offsetModel += sign * model;
        }
    }
}

void Terrain::AddHeightOffsets(int32_t level, int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ,
                               int32_t offsetGroundDecor, int32_t offsetModel)
{
    if (uint32_t(level) > 3u || (offsetGroundDecor == 0 && offsetModel == 0)) {
        return;
    }
    if (!CheckOffsets(offsetGroundDecor, offsetModel)) {
        return;
    }
    const Footprint footprint{level, x, z, sizeX, sizeZ, offsetGroundDecor, offsetModel};
    Apply(footprint, 1);
    m_footprints.push_back(footprint);
}

void Terrain::RemoveHeightOffsets(int32_t level, int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ,
                                  int32_t offsetGroundDecor, int32_t offsetModel)
{
    if (uint32_t(level) > 3u || (offsetGroundDecor == 0 && offsetModel == 0)) {
        return;
    }
    const Footprint footprint{level, x, z, sizeX, sizeZ, offsetGroundDecor, offsetModel};
    const auto found = std::find(m_footprints.begin(), m_footprints.end(), footprint);
    if (found == m_footprints.end()) {
        return;
    }
    *found = m_footprints.back();
    m_footprints.pop_back();
    Apply(footprint, -1);
}

Terrain::HeightOffset Terrain::GetHeightOffset(int32_t level, int32_t x, int32_t z) const
{
    if (m_pPlanes == nullptr || uint32_t(level) >= uint32_t(LEVELS) || uint32_t(x) >= uint32_t(TILES) ||
        uint32_t(z) >= uint32_t(TILES)) {
        return {};
    }
    const Sum& sum = m_pPlanes[(size_t(level) * TILES + size_t(x)) * TILES + size_t(z)];
    return {Saturate(sum.m_offsetGroundDecor), Saturate(sum.m_offsetModel)};
}

} // namespace zun::game
