#include "libs/game/kestrel5/scene/MapScene.h"

#include "libs/game/kestrel5/scene/entities/MapSquare.h"

#include <utility>

namespace zun::game {

namespace {

const MapSquareGrid::Cell g_emptyCell;

constexpr HighlightStyle Style(int32_t mode, float amount, float r, float g, float b)
{
    return HighlightStyle{mode, amount, {r, g, b}, {r, g, b}};
}

constexpr HighlightStyle g_highlightStyles[MapScene::HIGHLIGHT_STYLES] = {
    Style(2, 0.0f, 0.08f, 0.17f, 0.22f),  Style(1, 4.0f, 0.0f, 0.7f, 0.35f),
    Style(1, 4.0f, 0.45f, 0.45f, 0.6f),   Style(1, 4.0f, 0.94f, 0.78f, 0.0f),
    Style(1, 4.0f, 0.77f, 0.05f, 0.086f), Style(1, 4.0f, 0.075f, 0.91f, 0.86f),
    Style(1, 6.0f, 0.88f, 0.65f, 0.35f),  Style(2, 4.0f, 0.94f, 0.78f, 0.0f),
};

} // namespace

MapScene::MapScene()
{
    m_removeRoof.SetTileFlags(&m_grid);
    m_pickCandidates.reserve(PICK_CANDIDATES);
}

void MapScene::AddPickCandidate(const vmk::shared_ptr<SceneEntity>& entity)
{
    if (entity && entity->GetLevel() == m_pickLevel && m_pickCandidates.size() < PICK_CANDIDATES) {
        m_pickCandidates.push_back(entity);
    }
}

const HighlightStyle* MapScene::GetHighlightStyles()
{
    return g_highlightStyles;
}

void MapSquareGrid::Reset(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ)
{
    m_cells.clear();
    m_columnCount = 0;
    m_rowCount = 0;
    m_minX = minX;
    m_minZ = minZ;
    m_maxX = maxX;
    m_maxZ = maxZ;
    if (maxX < minX || maxZ < minZ) {
        return;
    }
    m_columnCount = size_t(int64_t{maxX} - minX + 1);
    m_rowCount = size_t(int64_t{maxZ} - minZ + 1);
    m_cells.resize(m_columnCount * m_rowCount);
}

void MapSquareGrid::SetSquare(int32_t squareX, int32_t squareZ, vmk::shared_ptr<MapSquare> square)
{
    const int64_t dx = int64_t{squareX} - m_minX;
    const int64_t dz = int64_t{squareZ} - m_minZ;
    if (dx < 0 || dz < 0 || uint64_t(dx) >= m_columnCount || uint64_t(dz) >= m_rowCount) {
        return;
    }
    m_cells[size_t(dx) * m_rowCount + size_t(dz)].m_square = std::move(square);
}

const MapSquareGrid::Cell& MapSquareGrid::GetCell(int32_t squareX, int32_t squareZ) const
{
    const int64_t dx = int64_t{squareX} - m_minX;
    const int64_t dz = int64_t{squareZ} - m_minZ;
    if (dx < 0 || dz < 0 || uint64_t(dx) >= m_columnCount || uint64_t(dz) >= m_rowCount) {
        return g_emptyCell;
    }
    return m_cells[size_t(dx) * m_rowCount + size_t(dz)];
}

void MapSquareGrid::AddHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                                     int32_t offsetGroundDecor, int32_t offsetModel)
{
    VisitHeightOffsets(true, level, tileX, tileZ, sizeX, sizeZ, offsetGroundDecor, offsetModel);
}

void MapSquareGrid::RemoveHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                                        int32_t offsetGroundDecor, int32_t offsetModel)
{
    VisitHeightOffsets(false, level, tileX, tileZ, sizeX, sizeZ, offsetGroundDecor, offsetModel);
}

void MapSquareGrid::VisitHeightOffsets(bool add, int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX,
                                       int32_t sizeZ, int32_t offsetGroundDecor, int32_t offsetModel)
{
    const int32_t sx = tileX / 64;
    const int32_t sz = tileZ / 64;
    if (sx < m_minX || sx > m_maxX || sz < m_minZ || sz > m_maxZ) {
        return;
    }
    const int32_t localX = tileX - 64 * sx;
    const int32_t localZ = tileZ - 64 * sz;
    auto apply = [&](int32_t squareX, int32_t squareZ, int32_t x, int32_t z, int32_t w, int32_t l) {
        MapSquare* pSquare = GetSquare(squareX, squareZ);
        if (pSquare == nullptr) {
            return false;
        }
        if (add) {
            pSquare->AddHeightOffsets(level, x, z, w, l, offsetGroundDecor, offsetModel);
        } else {
            pSquare->RemoveHeightOffsets(level, x, z, w, l, offsetGroundDecor, offsetModel);
        }
        return true;
    };
    apply(sx, sz, localX, localZ, sizeX, sizeZ);
    const int32_t rx = localX + sizeX - 64;
    bool eastPresent = false;
    if (rx >= 0 && sx < m_maxX) {
        eastPresent = apply(sx + 1, sz, 0, localZ, rx, sizeZ);
    }
    const int32_t rz = localZ + sizeZ - 64;
    if (rz < 0 || sz >= m_maxZ) {
        return;
    }
    if (!apply(sx, sz + 1, localX, 0, sizeX, rz)) {
        return;
    }
    if (eastPresent) {
        apply(sx + 1, sz + 1, 0, 0, rx, rz);
    }
}

} // namespace zun::game
