#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainWorker.h"

#include "libs/game/kestrel5/scene/RemoveRoof.h"
#include "libs/math/colour/ColourUtils.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <type_traits>

namespace zun::game {

WarningChannel g_terrainBuildWarnings("terrain build");

namespace {

constexpr uint8_t TILE_FLAG_ROOF = 0x04;

bool IsPlainShape(const graphics::TerrainOverlayShape* shape)
{
    return shape == nullptr || shape->GetShapeType() == graphics::TERRAIN_OVERLAY_SHAPE_SQUARE;
}

template <class Map>
void ResizeRow(Map& map, int32_t x)
{
    auto& row = map[size_t(x)];
    row.assign(kMapSquareGridSize, 0);
}

const FloorUnderlayType* FindUnderlay(const BuildTerrainMainResultData& input, int32_t id)
{
    for (const auto& type : input.m_underlayTypes)
        if (type != nullptr && type->GetMyID() == id)
            return type.get();
    return nullptr;
}

const FloorOverlayType* FindOverlay(const BuildTerrainMainResultData& input, int32_t id)
{
    for (const auto& type : input.m_overlayTypes)
        if (type != nullptr && type->GetMyID() == id)
            return type.get();
    return nullptr;
}

const TerrainTintMaterial* FindMaterial(const BuildTerrainMainResultData& input, int32_t texture)
{
    if (texture == -1)
        return nullptr;
    const auto found = input.m_textureMaterials.find(texture);
    return found != input.m_textureMaterials.end() ? &found->second : nullptr;
}

// The tint of a material, or false when it has none. A KS7 record is not
// tinted: the main half refuses those for terrain.
bool TintOf(const TerrainTintMaterial* material, int32_t& amount)
{
    if (material == nullptr || !material->tintEnabled || material->ks7)
        return false;
    amount = material->tintAmount;
    return true;
}

bool InGrid(const MapSquareTileGrid& grid, int32_t x, int32_t z)
{
    return x >= 0 && z >= 0 && size_t(x) < grid.size() && size_t(z) < grid[size_t(x)].size();
}

// A tile of layer 0 as the terrain patch reads it.
graphics::TerrainOverlayMaterial PatchMaterial(const TerrainTileLayer& layer)
{
    graphics::TerrainOverlayMaterial material;
    material.materialId = layer.textureId;
    material.textureScale = layer.textureScale;
    material.colour = layer.colour;
    material.vertexColour = layer.colour;
    material.tileValue = layer.overlayValue;
    material.blend = layer.layerFlag;
    material.priority = layer.overlayValue;
    material.property1 = layer.materialByte;
    return material;
}

} // namespace

BuildTerrainWorker::~BuildTerrainWorker()
{
    m_levels.clear();
    m_mapSquares.clear();
}

vmk::shared_ptr<BuildTerrainWorker> BuildTerrainWorker::Create()
{
    return MakeSharedPool<BuildTerrainWorker, POOL_CAPACITY>::Create();
}

int32_t BuildTerrainWorker::GetTileWidth() const
{
    if (m_resolution <= 0 || 64 / m_resolution == 0)
        return 0;
    return (64 / m_resolution) << 9;
}

bool BuildTerrainWorker::DecodeMapSquares(const BuildTerrainMainResultData& input)
{
    m_mapSquares.clear();
    m_mapSquares.resize(input.m_mapSquareData.size());
    for (size_t i = 0; i < input.m_mapSquareData.size(); ++i) {
        const auto& buffer = input.m_mapSquareData[i];
        if (buffer == nullptr)
            continue;
        if (!DecodeMapSquareTiles(*buffer, m_mapSquares[i])) {
            g_terrainBuildWarnings.Warn("map square (%d, %d): tile data %zu is truncated or names a level past 3: "
                                        "square refused",
                                        int(input.m_squareX), int(input.m_squareZ), i);
            m_mapSquares.clear();
            return false;
        }
    }
    if (input.m_zoneCopyMap != nullptr && input.m_zoneCopyMap->NamesSquareBeyond(m_mapSquares.size())) {
        g_terrainBuildWarnings.Warn("map square (%d, %d): a zone names a source square past the %zu decoded: "
                                    "square refused",
                                    int(input.m_squareX), int(input.m_squareZ), m_mapSquares.size());
        m_mapSquares.clear();
        return false;
    }
    return true;
}

int32_t BuildTerrainWorker::GetTileHeight(int32_t level, int32_t x, int32_t z, int32_t heightByte, bool water) const
{
    if (water)
        return heightByte != 0 ? heightByte * kTerrainHeightStep : 0;
    const int32_t base = heightByte == 0 ? kTerrainStoreyHeight : (heightByte == 1 ? 0 : heightByte * kTerrainHeightStep);
    if (level == 0)
        return base;
    int32_t passed = 0;
    for (int32_t k = level - 1; k >= 0; --k) {
        const BuiltTerrainLevel* below = size_t(k) < m_levels.size() ? m_levels[size_t(k)].get() : nullptr;
        if (below == nullptr) {
            ++passed;
            continue;
        }
        const TerrainIntMap& map = k == 0 ? *below->m_waterMap : *below->m_heightMap;
        return base + kTerrainStoreyHeight * passed + map[size_t(x)][size_t(z)];
    }
    return base + kTerrainStoreyHeight * level;
}

bool BuildTerrainWorker::SetUnderlayLayer(const BuildTerrainMainResultData& input, TerrainTileLayer& layer,
                                          const FloorUnderlayType& underlay, uint16_t hslColour) const
{
    const int32_t texture = underlay.m_textureId;
    const TerrainTintMaterial* material = FindMaterial(input, texture);
    const uint16_t hsl = uint16_t((hslColour & 0xFF80) | ((hslColour & 0x7F) * 74 / 127));
    uint32_t rgb = ColourUtils::HSLToRGB(hsl) & 0xFFFFFFu;
    layer.baseColour = (rgb << 8) | 0xFF;
    int32_t amount = 0;
    if (TintOf(material, amount)) {
        rgb = ColourUtils::TintRGB(rgb, 74, amount, material->tintBrightness) & 0xFFFFFFu;
        layer.materialByte = material->materialByte;
        layer.tintAmount = uint8_t(amount);
        layer.tintBrightness = material->tintBrightness;
    }
    layer.colour = (rgb << 8) | 0xFF;
    layer.textureId = texture;
    layer.textureScale = underlay.m_textureScale;
    layer.overlayValue = 0;
    layer.layerFlag = input.m_layerFlag;
    return texture != -1;
}

bool BuildTerrainWorker::SetOverlayLayer(const BuildTerrainMainResultData& input, TerrainTileLayer& layer,
                                         const FloorOverlayType& overlay) const
{
    const int32_t texture = overlay.m_textureId;
    const uint32_t c = overlay.m_colour;
    layer.baseColour = c;
    const TerrainTintMaterial* material = FindMaterial(input, texture);
    int32_t amount = 0;
    if (TintOf(material, amount)) {
        layer.colour = ((ColourUtils::TintRGB(c >> 8, 74, amount, material->tintBrightness) & 0xFFFFFFu) << 8) |
                       (c & 0xFF);
        layer.materialByte = material->materialByte;
        layer.tintAmount = uint8_t(amount);
        layer.tintBrightness = material->tintBrightness;
    } else {
        layer.colour = c;
    }
    layer.textureId = texture;
    layer.textureScale = overlay.m_textureScale;
    layer.overlayValue = overlay.m_value;
    layer.layerFlag = (input.m_layerFlag != 0 && overlay.m_flag != 0) ? 1 : 0;
    return texture != -1;
}

void BuildTerrainWorker::SetShapedLayers(const BuildTerrainMainResultData& input, const MapSquareTile& tile,
                                         TerrainTile& target, const FloorOverlayType* overlay,
                                         const FloorUnderlayType* underlay, const FloorUnderlayType* secondUnderlay,
                                         int32_t zoneRotation) const
{
    TerrainTileLayer& l0 = target.layers[0];
    TerrainTileLayer& l1 = target.layers[1];
    TerrainTileLayer& l2 = target.layers[2];
    graphics::TerrainOverlayShape* shape = tile.GetShape();
    l0.overlayShape = shape != nullptr ? shape : graphics::TerrainOverlayShape::Get(0);
    if (IsPlainShape(l0.overlayShape)) {
        if (overlay != nullptr)
            SetOverlayLayer(input, l0, *overlay);
        return;
    }
    l1 = TerrainTileLayer{};
    l2 = TerrainTileLayer{};
    if (underlay != nullptr && secondUnderlay != nullptr) {
        l1.valid = 1;
        SetUnderlayLayer(input, l1, *secondUnderlay, tile.underlayColour);
        l2.valid = 1;
        SetUnderlayLayer(input, l2, *underlay, tile.underlayColour);
    } else {
        if (overlay != nullptr) {
            l1.valid = 1;
            SetOverlayLayer(input, l1, *overlay);
        }
        if (underlay != nullptr) {
            l2.valid = 1;
            SetUnderlayLayer(input, l2, *underlay, tile.underlayColour);
        }
    }
    l0.rotation = (tile.overlayRotation + zoneRotation) & 3;
}

int32_t BuildTerrainWorker::ChooseSplit(int32_t underlayId, int32_t x, int32_t z, const TerrainGridMap& gridMap)
{
    auto tileAt = [&](int32_t dx, int32_t dz) -> const TerrainTileLayer& {
        return gridMap[size_t(x + dx)][size_t(z + dz)].layers[0];
    };
    auto s = [&](int32_t dx, int32_t dz) { return tileAt(dx, dz).underlayId == underlayId ? 1 : -1; };
    auto h = [&](int32_t dx, int32_t dz) { return int64_t(tileAt(dx, dz).height); };
    const int32_t d1 = std::abs((s(0, -1) + s(-1, -1) + s(-1, 0)) - (s(1, 0) + s(1, 1) + s(0, 1)));
    const int32_t d2 = std::abs((s(0, -1) + s(1, -1) + s(1, 0)) - (s(0, 1) + s(-1, 1) + s(-1, 0)));
    if (d1 != d2)
        return d1 < d2 ? 1 : 0;
    return std::llabs(h(0, 0) - h(1, 1)) < std::llabs(h(1, 0) - h(0, 1)) ? 1 : 0;
}

void BuildTerrainWorker::BuildLevels(const BuildTerrainMainResultData& input)
{
    m_levels.assign(kMapSquareLevels, nullptr);
    const int32_t r = m_resolution;
    const int32_t s = m_step;
    const int32_t perTile = r > 0 ? 64 / r : 0;
    auto cellOf = [r, perTile](int32_t v) { return v == 65 ? r + 1 : (perTile == 0 ? 0 : v / perTile); };
    auto tileOf = [r, s](int32_t c) {
        if (c == 0 || c == 1)
            return c;
        if (c == r)
            return 64;
        if (c == r + 1)
            return 65;
        return (c - 1) * s + 1;
    };
    // Both mappings of every grid index, worked out once rather than twice
    // per position and level.
    int32_t cells[kMapSquareGridSize];
    int32_t types[kMapSquareGridSize];
    for (int32_t v = 0; v < kMapSquareGridSize; ++v) {
        cells[v] = cellOf(v);
        types[v] = tileOf(cells[v]);
    }
    const ZoneCopyMap* zoneMap = input.m_zoneCopyMap.get();

    for (int32_t b = 0; b < kMapSquareLevels; ++b) {
        // Without zone copies a level reads only its own block: without one
        // no position finds a type tile, and the level would be dropped
        // after a pass that changes nothing else.
        if (zoneMap == nullptr && (m_mapSquares.empty() || m_mapSquares[0].levels[b].empty()))
            continue;
        auto level = std::make_shared<BuiltTerrainLevel>();
        m_levels[size_t(b)] = level;
        level->m_gridMap = std::make_shared<TerrainGridMap>(size_t(r + 2));
        level->m_heightMap = std::make_shared<TerrainIntMap>(kMapSquareGridSize);
        level->m_tileFlags = std::make_shared<TerrainByteMap>(kMapSquareGridSize);
        if (b == 0) {
            level->m_waterMap = std::make_shared<TerrainIntMap>(kMapSquareGridSize);
            level->m_waterTiles = std::make_shared<TerrainByteMap>(kMapSquareGridSize);
        }
        TerrainGridMap& grid = *level->m_gridMap;
        TerrainIntMap& heights = *level->m_heightMap;
        TerrainByteMap& flags = *level->m_tileFlags;
        bool content = false;

        for (int32_t x = 0; x < kMapSquareGridSize; ++x) {
            ResizeRow(heights, x);
            ResizeRow(flags, x);
            if (b == 0) {
                ResizeRow(*level->m_waterMap, x);
                ResizeRow(*level->m_waterTiles, x);
            }
            for (int32_t z = 0; z < kMapSquareGridSize; ++z) {
                TerrainTile* cell = nullptr;
                const int32_t cx = cells[x];
                const int32_t cz = cells[z];
                if (cx >= 0 && size_t(cx) < grid.size()) {
                    auto& row = grid[size_t(cx)];
                    if (row.empty())
                        row.resize(size_t(r + 2));
                    if (cz >= 0 && size_t(cz) < row.size())
                        cell = &row[size_t(cz)];
                }
                if (cell != nullptr && cell->layers[0].valid == 0) {
                    TerrainTileLayer& l0 = cell->layers[0];
                    l0.valid = 1;
                    l0.textureId = -1;
                    l0.textureScale = -1.0f;
                    l0.colour = 0;
                    l0.baseColour = 0;
                    l0.height = 0;
                    l0.hasSurface = 0;
                    l0.rotation = 0;
                    l0.overlayShape = graphics::TerrainOverlayShape::Get(0);
                    cell->layers[1].valid = 0;
                    cell->layers[2].valid = 0;
                }

                // Source of the position.
                const MapSquareTiles* square = m_mapSquares.empty() ? nullptr : &m_mapSquares[0];
                int32_t sourceLevel = b;
                int32_t flagX = x;
                int32_t flagZ = z;
                int32_t heightX = x;
                int32_t heightZ = z;
                int32_t typeX = types[x];
                int32_t typeZ = types[z];
                int32_t zoneRotation = 0;
                if (zoneMap != nullptr &&
                    !LookUpZoneTile(*zoneMap, m_mapSquares, typeX, flagX, typeZ, flagZ, sourceLevel, square, heightX,
                                    heightZ, zoneRotation))
                    continue;
                if (square == nullptr || sourceLevel < 0 || sourceLevel >= kMapSquareLevels)
                    continue;
                const MapSquareTileGrid& source = square->levels[sourceLevel];
                if (!InGrid(source, flagX, flagZ) || !InGrid(source, heightX, heightZ))
                    continue;
                const MapSquareTile& hT = source[size_t(heightX)][size_t(heightZ)];
                const MapSquareTile& fT = source[size_t(flagX)][size_t(flagZ)];
                // Only level 0 has a water surface: a water flag above it is
                // ignored.
                const bool water = b == 0 && hT.water != 0;

                int32_t height = GetTileHeight(b, x, z, hT.height, water);
                flags[size_t(x)][size_t(z)] = fT.flags;
                int32_t surface = 0;
                if (water) {
                    surface = GetTileHeight(b, x, z, hT.surfaceHeight, false);
                    (*level->m_waterMap)[size_t(x)][size_t(z)] = surface;
                    (*level->m_waterTiles)[size_t(x)][size_t(z)] = 1;
                    height = surface - height;
                } else if (b == 0) {
                    (*level->m_waterMap)[size_t(x)][size_t(z)] = height;
                }
                heights[size_t(x)][size_t(z)] = height;

                if (!InGrid(source, typeX, typeZ))
                    continue;
                const MapSquareTile& tT = source[size_t(typeX)][size_t(typeZ)];
                content = true;
                if (cell == nullptr)
                    continue;

                TerrainTileLayer& l0 = cell->layers[0];
                l0.covered = 0;
                for (int32_t k = 0; k < b; ++k) {
                    const BuiltTerrainLevel* below = m_levels[size_t(k)].get();
                    if (below != nullptr && ((*below->m_tileFlags)[size_t(x)][size_t(z)] & TILE_FLAG_ROOF) != 0) {
                        l0.covered = 1;
                        break;
                    }
                }
                l0.height = height;
                if (water) {
                    l0.hasSurface = 1;
                    l0.surfaceHeight = surface;
                }

                const FloorUnderlayType* underlay = nullptr;
                const FloorUnderlayType* second = nullptr;
                const FloorOverlayType* overlay = nullptr;
                if (tT.underlayId != -1 && (underlay = FindUnderlay(input, tT.underlayId)) == nullptr)
                    continue;
                if (underlay != nullptr)
                    l0.underlayId = tT.underlayId;
                if (tT.secondUnderlayId != -1 && (second = FindUnderlay(input, tT.secondUnderlayId)) == nullptr)
                    continue;
                if (tT.overlayId != -1 && (overlay = FindOverlay(input, tT.overlayId)) == nullptr)
                    continue;
                if (tT.waterOverlayId != -1) {
                    const FloorOverlayType* waterOverlay = FindOverlay(input, tT.waterOverlayId);
                    if (waterOverlay == nullptr)
                        continue;
                    cell->layers[3].colour = waterOverlay->m_colour;
                    cell->layers[3].baseColour = waterOverlay->m_colour;
                    cell->layers[3].valid = 1;
                }
                if (overlay != nullptr)
                    SetShapedLayers(input, tT, *cell, overlay, underlay, second, zoneRotation);
                else if (underlay != nullptr)
                    SetUnderlayLayer(input, l0, *underlay, tT.underlayColour);
            }
        }

        // Diagonal splits of plain tiles, border rows and columns excepted.
        for (size_t row = 1; row + 1 < grid.size(); ++row) {
            for (size_t column = 1; column + 1 < grid[row].size(); ++column) {
                TerrainTileLayer& l0 = grid[row][column].layers[0];
                if (l0.valid != 0 && IsPlainShape(l0.overlayShape))
                    l0.rotation = ChooseSplit(l0.underlayId, int32_t(row), int32_t(column), grid);
            }
        }
        if (!content)
            m_levels[size_t(b)] = nullptr;
    }

    if (zoneMap != nullptr && zoneMap->m_hasBorderZones) {
        for (int32_t b = 0; b < kMapSquareLevels; ++b) {
            if (m_levels[size_t(b)] == nullptr || size_t(b) >= zoneMap->m_levels.size())
                continue;
            for (int32_t zx = 0; zx < 8; ++zx)
                for (int32_t zz = 0; zz < 8; ++zz) {
                    const ZoneCopyCell* cell = zoneMap->FindCell(b, zx + 1, zz + 1);
                    if (cell != nullptr && cell->sourceLevel == -1)
                        FillEmptyZone(b, zx, zz);
                }
            SetPerimeterHeights(b);
        }
    }
}

void BuildTerrainWorker::CopyTile(int32_t level, int32_t srcX, int32_t srcZ, int32_t dstX, int32_t dstZ,
                                  int32_t height, int32_t srcLevel)
{
    if (srcLevel < 0)
        srcLevel = level;
    const BuiltTerrainLevel* source = m_levels[size_t(srcLevel)].get();
    BuiltTerrainLevel* target = m_levels[size_t(level)].get();
    if (source == nullptr || target == nullptr || source->m_gridMap->size() != source->m_heightMap->size())
        return;
    auto at = [](TerrainGridMap& grid, int32_t x, int32_t z) -> TerrainTile* {
        if (x < 0 || z < 0 || size_t(x) >= grid.size() || size_t(z) >= grid[size_t(x)].size())
            return nullptr;
        return &grid[size_t(x)][size_t(z)];
    };
    TerrainTile* from = at(*source->m_gridMap, srcX, srcZ);
    TerrainTile* to = at(*target->m_gridMap, dstX, dstZ);
    if (from == nullptr || to == nullptr || to->layers[0].valid != 0)
        return;
    const float scale = from->layers[0].textureScale;
    for (int32_t i = 0; i < 3; ++i) {
        to->layers[i] = from->layers[i];
        to->layers[i].height = height;
        to->layers[i].textureScale = scale;
    }
}

void BuildTerrainWorker::FillEmptyZone(int32_t level, int32_t zx, int32_t zz)
{
    BuiltTerrainLevel& built = *m_levels[size_t(level)];
    TerrainIntMap& h = *built.m_heightMap;
    TerrainIntMap* w = level == 0 ? built.m_waterMap.get() : nullptr;
    const size_t a = size_t(8 * zx);
    const size_t d = a + 1;
    const size_t e0 = size_t(8 * zz);
    const size_t e = e0 + 1;
    if (zx >= 1) {
        for (size_t c = e0 + 2; c <= e0 + 8; ++c) {
            h[d][c] = h[a][c];
            CopyTile(level, int32_t(a), int32_t(c), int32_t(d), int32_t(c), h[a][c]);
            if (w != nullptr)
                (*w)[d][c] = (*w)[a][c];
        }
    }
    if (zz >= 1) {
        for (size_t r = a + 2; r <= a + 8; ++r) {
            h[r][e] = h[r][e0];
            CopyTile(level, int32_t(r), int32_t(e0), int32_t(r), int32_t(e), h[r][e0]);
            if (w != nullptr)
                (*w)[r][e] = (*w)[r][e0];
        }
    }

    // The corner: above, left, then the diagonal.
    const TerrainIntMap* below = nullptr;
    if (level > 0 && m_levels[size_t(level - 1)] != nullptr)
        below = m_levels[size_t(level - 1)]->m_heightMap.get();
    auto qualifies = [&](size_t x, size_t z) {
        if (level == 0)
            return h[x][z] != 0;
        return below == nullptr || h[x][z] != (*below)[x][z];
    };
    bool found = false;
    size_t sx = 0;
    size_t sz = 0;
    if (zx >= 1 && qualifies(a, e)) {
        sx = a, sz = e, found = true;
    } else if (zz >= 1 && qualifies(d, e0)) {
        sx = d, sz = e0, found = true;
    } else if (zx >= 1 && zz >= 1 && qualifies(a, e0)) {
        sx = a, sz = e0, found = true;
    }
    if (!found)
        return;
    h[d][e] = h[sx][sz];
    CopyTile(level, int32_t(sx), int32_t(sz), int32_t(d), int32_t(e), h[sx][sz]);
    if (w != nullptr)
        (*w)[d][e] = (*w)[sx][sz];
}

void BuildTerrainWorker::SetPerimeterHeights(int32_t level)
{
    BuiltTerrainLevel& built = *m_levels[size_t(level)];
    TerrainIntMap& h = *built.m_heightMap;
    TerrainIntMap* w = level == 0 ? built.m_waterMap.get() : nullptr;
    for (size_t r = 1; r <= 64; ++r) {
        h[r][65] = h[r][64];
        CopyTile(level, int32_t(r), 64, int32_t(r), 65, h[r][64]);
        if (w != nullptr)
            (*w)[r][65] = (*w)[r][64];
    }
    for (size_t c = 1; c <= 64; ++c) {
        h[65][c] = h[64][c];
        CopyTile(level, 64, int32_t(c), 65, int32_t(c), h[64][c]);
        if (w != nullptr)
            (*w)[65][c] = (*w)[64][c];
    }

    static constexpr size_t kCandidates[3][2] = {{64, 65}, {65, 64}, {64, 64}};
    if (level == 0) {
        for (const auto& candidate : kCandidates) {
            const size_t sx = candidate[0];
            const size_t sz = candidate[1];
            if (h[sx][sz] == 0)
                continue;
            h[65][65] = h[sx][sz];
            CopyTile(0, int32_t(sx), int32_t(sz), 65, 65, h[sx][sz]);
            (*w)[65][65] = (*w)[sx][sz];
            return;
        }
        return;
    }
    int32_t beneath = level - 1;
    while (beneath >= 0 && m_levels[size_t(beneath)] == nullptr)
        --beneath;
    if (beneath < 0) {
        // The corner is left as the level build made it.
        g_terrainBuildWarnings.Warn(
            "Unable to set map square perimeter height, cannot find a suitable level beneath to copy from.");
        return;
    }
    const TerrainIntMap& b = *m_levels[size_t(beneath)]->m_heightMap;
    for (const auto& candidate : kCandidates) {
        const size_t sx = candidate[0];
        const size_t sz = candidate[1];
        if (h[sx][sz] == b[sx][sz])
            continue;
        h[65][65] = h[sx][sz];
        CopyTile(level, int32_t(sx), int32_t(sz), 65, 65, h[sx][sz], beneath);
        return;
    }
}

TerrainTile* BuildTerrainWorker::GetTile(int32_t level, int32_t x, int32_t z) const
{
    if (level < 0 || level >= kMapSquareLevels || size_t(level) >= m_levels.size() || m_levels[size_t(level)] == nullptr)
        return nullptr;
    TerrainGridMap& grid = *m_levels[size_t(level)]->m_gridMap;
    if (x < 0 || size_t(x) >= grid.size() || z < 0 || size_t(z) >= grid[size_t(x)].size())
        return nullptr;
    TerrainTile& tile = grid[size_t(x)][size_t(z)];
    return tile.layers[0].valid != 0 ? &tile : nullptr;
}

uint8_t BuildTerrainWorker::GetTileFlags(int32_t level, int32_t x, int32_t z) const
{
    if (level < 0 || level >= kMapSquareLevels || size_t(level) >= m_levels.size() || m_levels[size_t(level)] == nullptr)
        return 0;
    const TerrainByteMap& flags = *m_levels[size_t(level)]->m_tileFlags;
    if (x < 0 || size_t(x) >= flags.size() || z < 0 || size_t(z) >= flags[size_t(x)].size())
        return 0;
    return flags[size_t(x)][size_t(z)];
}

bool BuildTerrainWorker::IsCoveredAbove(int32_t level, int32_t x, int32_t z) const
{
    if (level >= 3 || x < 0 || z < 0)
        return false;
    for (int32_t above = level + 1; above < kMapSquareLevels; ++above) {
        if (size_t(above) >= m_levels.size() || m_levels[size_t(above)] == nullptr)
            continue;
        const TerrainGridMap& grid = *m_levels[size_t(above)]->m_gridMap;
        if (size_t(x) >= grid.size() || size_t(z) >= grid[size_t(x)].size())
            continue;
        return grid[size_t(x)][size_t(z)].layers[0].valid != 0;
    }
    return false;
}

int32_t BuildTerrainWorker::FloodFillRoofChunk(int32_t levelBelow, int32_t x, int32_t z, RemoveRoofGrid& visited)
{
    const uint32_t bit = uint32_t(levelBelow);
    std::deque<std::pair<int32_t, int32_t>> queue;
    queue.emplace_back(x, z);
    visited.Set(bit, x, z);
    int32_t count = 0;
    const int32_t limit = m_resolution + 1;
    while (!queue.empty()) {
        const auto [h, p] = queue.front();
        queue.pop_front();
        bool roofed = false;
        for (int32_t n = levelBelow; n >= 0; --n) {
            if ((GetTileFlags(n, h, p) & TILE_FLAG_ROOF) != 0) {
                roofed = IsCoveredAbove(n, h, p);
                break;
            }
        }
        TerrainTile* tile = GetTile(levelBelow + 1, h, p);
        if (tile == nullptr || (tile->layers[0].textureId == -1 && IsPlainShape(tile->layers[0].overlayShape)))
            continue;
        tile->layers[0].m_renderChunkIDRemoveRoof = m_roofChunkCounter;
        visited.Set(bit, h, p);
        ++count;
        if (!roofed)
            continue;
        static constexpr int32_t kNeighbours[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
        for (const auto& step : kNeighbours) {
            const int32_t nh = h + step[0];
            const int32_t np = p + step[1];
            if (nh < 0 || np < 0 || nh > limit || np > limit || visited.IsSet(bit, nh, np))
                continue;
            visited.Set(bit, nh, np);
            queue.emplace_back(nh, np);
        }
    }
    return count;
}

void BuildTerrainWorker::AssignRoofChunks()
{
    RemoveRoofGrid visited(0, 0, 65, 65);
    for (int32_t i = 1; i < kMapSquareLevels; ++i) {
        if (size_t(i) >= m_levels.size() || m_levels[size_t(i)] == nullptr)
            continue;
        m_roofChunkCounter = ROOF_CHUNK_FIRST_ID;
        TerrainGridMap& grid = *m_levels[size_t(i)]->m_gridMap;
        bool full = false;
        for (size_t x = 0; x < grid.size() && !full; ++x) {
            for (size_t z = 0; z < grid[x].size(); ++z) {
                const TerrainTileLayer& l0 = grid[x][z].layers[0];
                if (l0.valid == 0 || l0.covered != 1 || l0.m_renderChunkIDRemoveRoof != -1 ||
                    visited.IsSet(uint32_t(i - 1), int32_t(x), int32_t(z)))
                    continue;
                if (m_roofChunkCounter > 255) {
                    // Chunk ids are stored in bytes.
                    g_terrainBuildWarnings.Warn("level %d has more than %d roof chunks: the rest get none", int(i),
                                                255 - ROOF_CHUNK_FIRST_ID + 1);
                    full = true;
                    break;
                }
                if (FloodFillRoofChunk(i - 1, int32_t(x), int32_t(z), visited) > 0)
                    ++m_roofChunkCounter;
            }
        }
    }
}

namespace {

// The tile width of the worker's resolution (64): as a constant, the
// divisions of the water pass compile to shifts. Other widths take the same
// code with a run-time divisor.
using ConstantTileWidth = std::integral_constant<int32_t, 512>;

// The two grid indices a bilinear read at `f` blends, for a tile width `t`
// (above 0) and `count` (above 0) values along the axis; past the end both
// are the last.
[[gnu::always_inline]] inline void PickGridPair(int32_t f, int32_t t, size_t count, size_t& i0, size_t& i1)
{
    int32_t i = f / t;
    i = i < 0 ? 0 : i + 1;
    if (size_t(i) + 1 < count) {
        i0 = size_t(i);
        i1 = size_t(i) + 1;
    } else {
        i0 = i1 = count - 1;
    }
}

// SampleHeight's bilinear read with the tile width `width` (above 0).
template <class Width>
int32_t SampleGrid(const TerrainIntMap& map, int32_t fx, int32_t fz, Width width)
{
    const int32_t t = width;
    if (map.empty())
        return 0;
    size_t x0, x1, z0, z1;
    PickGridPair(fx, t, map.size(), x0, x1);
    const size_t rowLength = std::min(map[x0].size(), map[x1].size());
    if (rowLength == 0)
        return 0;
    PickGridPair(fz, t, rowLength, z0, z1);
    const int64_t ax = fx & (t - 1);
    const int64_t az = fz & (t - 1);
    // On a grid point (every corner vertex) the blend is the point's value.
    if (ax == 0 && az == 0)
        return map[x0][z0];
    const int64_t a = (int64_t(map[x0][z0]) * (t - ax) + int64_t(map[x1][z0]) * ax) / t;
    const int64_t b = (int64_t(map[x0][z1]) * (t - ax) + int64_t(map[x1][z1]) * ax) / t;
    return int32_t((a * (t - az) + b * az) / t);
}

// SampleGrid over a map whose rows are fetched once: for each first row
// index of a read, the two rows it blends and the length both hold. The
// same picks and sums as SampleGrid, so the same values.
template <class Width>
class FlatGridSampler {
public:
    FlatGridSampler(const TerrainIntMap& map, Width width) : m_width(width)
    {
        const size_t count = map.size();
        m_rows.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t next = i + 1 < count ? i + 1 : i;
            m_rows[i] = {map[i].data(), map[next].data(), std::min(map[i].size(), map[next].size())};
        }
    }

    int32_t operator()(int32_t fx, int32_t fz) const
    {
        const int32_t t = m_width;
        const size_t count = m_rows.size();
        if (count == 0)
            return 0;
        size_t x0, x1, z0, z1;
        PickGridPair(fx, t, count, x0, x1);
        const Row& row = m_rows[x0];
        if (row.length == 0)
            return 0;
        PickGridPair(fz, t, row.length, z0, z1);
        const int64_t ax = fx & (t - 1);
        const int64_t az = fz & (t - 1);
        if (ax == 0 && az == 0)
            return row.first[z0];
        const int64_t a = (int64_t(row.first[z0]) * (t - ax) + int64_t(row.second[z0]) * ax) / t;
        const int64_t b = (int64_t(row.first[z1]) * (t - ax) + int64_t(row.second[z1]) * ax) / t;
        return int32_t((a * (t - az) + b * az) / t);
    }

private:
    struct Row {
        const int32_t* first;
        const int32_t* second;
        size_t length;
    };
    std::vector<Row> m_rows;
    Width m_width;
};

// The water surface over level 0's ground triangles (see BuildWaterMesh).
template <class Width>
void BuildWaterTriangles(const BuildTerrainMainResultData& input, const TerrainGridMap& grid,
                         const TerrainIntMap& waterMap, std::vector<graphics::TerrainVertex>& ground,
                         BuildTerrainWorkerResultWaterData& water, Width width)
{
    const int32_t t = width;
    const size_t n = ground.size();
    const int32_t offset = graphics::kTerrainPositionOffset;

    // The grid's rows fetched once.
    struct TileRow {
        const TerrainTile* tiles;
        size_t count;
    };
    std::vector<TileRow> tileRows(grid.size());
    for (size_t x = 0; x < grid.size(); ++x)
        tileRows[x] = {grid[x].data(), grid[x].size()};
    auto tileAt = [&](int32_t fx, int32_t fz) -> const TerrainTile* {
        if (fx < 0 || fz < 0)
            return nullptr;
        const size_t x = size_t(fx / t + 1);
        const size_t z = size_t(fz / t + 1);
        if (x >= tileRows.size() || z >= tileRows[x].count)
            return nullptr;
        return &tileRows[x].tiles[z];
    };

    // Most wet triangles of a square share a few water colours, and
    // neighbouring tiles often alternate between two or three of them: the
    // linear values of the last few colours are kept.
    struct LinearColour {
        uint32_t colour = 0;
        bool valid = false;
        float scales[3] = {};
        uint8_t bytes[3] = {};
    };
    LinearColour kept[4];
    size_t nextKept = 0;
    const FlatGridSampler<Width> sampleWater(waterMap, width);
    for (size_t tri = 0; tri + 2 < n; tri += 3) {
        const TerrainTile* wet = nullptr;
        // The surface under each vertex, sampled once.
        int32_t surfaces[3] = {};
        bool sampled[3] = {};
        for (size_t k = 0; k < 3 && wet == nullptr; ++k) {
            const graphics::TerrainVertex& v = ground[tri + k];
            const int32_t fx = v.x + offset;
            const int32_t fz = v.z + offset;
            const TerrainTile* tile = tileAt(fx, fz);
            if (tile == nullptr || tile->layers[3].valid == 0)
                continue;
            surfaces[k] = sampleWater(fx, fz);
            sampled[k] = true;
            if (surfaces[k] > v.y)
                wet = tile;
        }
        if (wet == nullptr)
            continue;
        const uint32_t c = wet->layers[3].colour;
        const LinearColour* linear = nullptr;
        for (const LinearColour& entry : kept) {
            if (entry.valid && entry.colour == c) {
                linear = &entry;
                break;
            }
        }
        if (linear == nullptr) {
            LinearColour& entry = kept[nextKept];
            nextKept = (nextKept + 1) % std::size(kept);
            for (int i = 0; i < 3; ++i) {
                entry.scales[i] = std::pow(float((c >> (24 - 8 * i)) & 0xFF) / 255.0f, 2.2f);
                entry.bytes[i] = uint8_t(unsigned(entry.scales[i] * 255.0f));
            }
            entry.colour = c;
            entry.valid = true;
            linear = &entry;
        }

        for (size_t k = 0; k < 3; ++k) {
            graphics::TerrainVertex& v = ground[tri + k];
            const int32_t fx = v.x + offset;
            const int32_t fz = v.z + offset;
            const int32_t surface = sampled[k] ? surfaces[k] : sampleWater(fx, fz);
            const int32_t depth = surface - v.y;
            WaterVertex w{};
            w.x = v.x;
            w.z = v.z;
            w.y = int16_t(std::clamp(surface, -32768, 32767));
            w.depth = int16_t(std::clamp(depth, -32768, 32767));
            water.m_bounds.Grow(float(fx), float(surface), float(fz));
            v.normalFog[3] = int8_t(std::clamp(depth / 2, -128, 127));

            // Deeper ground is darker; vertices above the surface (a shore)
            // and the exact surface keep within 0 to 1 of their colour.
            // At the exact surface the factor is 1: the colour stays.
            if (depth != 0) {
                const float f = 4096.0f / float(depth);
                const float red = float(v.colour[0]);
                const float green = float(v.colour[1]);
                const float blue = float(v.colour[2]);
                v.colour[0] = uint8_t(int(std::clamp(f * linear->scales[0], 0.0f, 1.0f) * red));
                v.colour[1] = uint8_t(int(std::clamp(f * linear->scales[1], 0.0f, 1.0f) * green));
                v.colour[2] = uint8_t(int(std::clamp(f * linear->scales[2], 0.0f, 1.0f) * blue));
            }
            w.red = linear->bytes[0];
            w.green = linear->bytes[1];
            w.blue = linear->bytes[2];
            w.alpha = uint8_t(c & 0xFF);

            float flowX = 0.0f;
            float flowZ = 0.0f;
            if (input.m_waterAreas != nullptr && fx >= t && fz >= t && fx / t != 64 && fz / t != 64) {
                int32_t count = 0;
                for (const TerrainWaterArea& area : *input.m_waterAreas) {
                    if ((area.flowX == 0.0f && area.flowZ == 0.0f) || !area.Contains(float(fx), float(fz)))
                        continue;
                    flowX += area.flowX;
                    flowZ += area.flowZ;
                    ++count;
                }
                if (count >= 2) {
                    flowX /= float(count);
                    flowZ /= float(count);
                }
            }
            w.flowX = int16_t(std::clamp(flowX * 2047.0f, -32768.0f, 32767.0f));
            w.flowZ = int16_t(std::clamp(flowZ * 2047.0f, -32768.0f, 32767.0f));
            water.m_indices.push_back(uint16_t(water.m_vertices.size()));
            water.m_vertices.push_back(w);
        }
    }
}

} // namespace

int32_t BuildTerrainWorker::SampleHeight(const TerrainIntMap& map, int32_t fx, int32_t fz) const
{
    const int32_t t = GetTileWidth();
    if (t <= 0)
        return 0;
    return t == ConstantTileWidth::value ? SampleGrid(map, fx, fz, ConstantTileWidth{}) : SampleGrid(map, fx, fz, t);
}

std::shared_ptr<BuildTerrainWorkerResultWaterData>
BuildTerrainWorker::BuildWaterMesh(const BuildTerrainMainResultData& input, BuildTerrainWorkerResultLevelData& level0)
{
    auto water = std::make_shared<BuildTerrainWorkerResultWaterData>();
    std::vector<graphics::TerrainVertex>& ground = level0.m_vertices;
    const size_t n = ground.size();
    water->m_vertices.reserve(n);
    water->m_indices.reserve(n);
    const BuiltTerrainLevel* built = m_levels.empty() ? nullptr : m_levels[0].get();
    const int32_t t = GetTileWidth();
    if (n < 3 || built == nullptr || t <= 0)
        return water;
    if (t == ConstantTileWidth::value)
        BuildWaterTriangles(input, *built->m_gridMap, *built->m_waterMap, ground, *water, ConstantTileWidth{});
    else
        BuildWaterTriangles(input, *built->m_gridMap, *built->m_waterMap, ground, *water, t);
    return water;
}

std::vector<graphics::TerrainTileRecord> BuildTerrainWorker::MakePatchTiles(const TerrainGridMap& grid,
                                                                            int32_t resolution)
{
    const size_t side = size_t(std::max(resolution, 0) + 2);
    std::vector<graphics::TerrainTileRecord> records(side * side);
    for (size_t x = 0; x < side && x < grid.size(); ++x) {
        for (size_t z = 0; z < side && z < grid[x].size(); ++z) {
            const TerrainTile& tile = grid[x][z];
            const TerrainTileLayer& l0 = tile.layers[0];
            graphics::TerrainTileRecord& record = records[x * side + z];
            record.present = l0.valid;
            record.baseMaterial = PatchMaterial(l0);
            record.height = l0.height;
            record.secondHeight = l0.height;
            record.rotation = l0.rotation;
            record.shape = l0.overlayShape;
            record.chunkId = l0.m_renderChunkIDRemoveRoof;
            if (tile.layers[1].valid != 0) {
                record.firstMaterial = PatchMaterial(tile.layers[1]);
                record.firstMaterialValid = 1;
            }
            if (tile.layers[2].valid != 0) {
                record.secondMaterial = PatchMaterial(tile.layers[2]);
                record.secondMaterialValid = 1;
            }
        }
    }
    return records;
}

const DataStatus* BuildTerrainWorker::Run()
{
    const auto* input = static_cast<const BuildTerrainMainResultData*>(m_request.get());
    if (input == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }
    if (m_refused) {
        m_result = nullptr;
        return DataStatus::MISSING;
    }
    if (m_mapSquares.size() != input->m_mapSquareData.size()) {
        m_resolution = RESOLUTION;
        m_step = 1;
        if (!DecodeMapSquares(*input)) {
            m_refused = true;
            m_result = nullptr;
            return DataStatus::MISSING;
        }
    }

    vmk::shared_ptr<BuildTerrainWorkerResultData> result = BuildTerrainWorkerResultData::Create();
    // Without any tile data there is nothing to build.
    if (GetTileWidth() == 0 || m_mapSquares.empty()) {
        m_result = result;
        return DataStatus::READY;
    }
    if (m_levels.empty()) {
        BuildLevels(*input);
        AssignRoofChunks();
    }

    const int32_t tileWidth = GetTileWidth();
    for (int32_t b = 0; b < kMapSquareLevels; ++b) {
        const BuiltTerrainLevel* built = m_levels[size_t(b)].get();
        if (built == nullptr)
            continue;
        auto data = std::make_shared<BuildTerrainWorkerResultLevelData>();
        result->m_levels[b] = data;

        const TerrainGridMap& grid = *built->m_gridMap;
        data->m_patchTiles = MakePatchTiles(grid, m_resolution);
        bool anyChunk = false;
        for (const auto& row : grid)
            for (const TerrainTile& tile : row)
                anyChunk = anyChunk || (tile.layers[0].valid != 0 && tile.layers[0].m_renderChunkIDRemoveRoof > 0);
        data->m_patch = std::make_unique<graphics::TerrainPatch>(b, input->m_levelMaterialMaps[b], data->m_patchTiles,
                                                                 m_resolution, tileWidth);
        graphics::TerrainPatch& patch = *data->m_patch;
        data->m_bounds = patch.GetLocalBounds();
        data->m_heightMap = built->m_heightMap;
        data->m_tileFlags = built->m_tileFlags;
        if (b == 0) {
            data->m_waterMap = built->m_waterMap;
            data->m_waterTiles = built->m_waterTiles;
        }
        patch.TakeVertices(data->m_vertices, data->m_positionVertices);
        data->m_triangleCount = patch.GetTriangleCount();
        data->m_tileSize = patch.GetTileSize();
        data->m_chunks = patch.GetChunks();
        data->m_materials = input->m_levelMaterialMaps[b];
        data->m_firstMaterialValue = patch.FirstDefinedMaterialValue();

        if (anyChunk) {
            auto map = std::make_shared<TerrainByteMap>(grid.size());
            for (size_t x = 0; x < grid.size(); ++x) {
                (*map)[x].assign(grid[x].size(), 0);
                for (size_t z = 0; z < grid[x].size(); ++z) {
                    const TerrainTileLayer& l0 = grid[x][z].layers[0];
                    if (l0.valid != 0 && l0.m_renderChunkIDRemoveRoof > 0)
                        (*map)[x][z] = uint8_t(std::min(l0.m_renderChunkIDRemoveRoof, 255));
                }
            }
            data->m_roofChunkMap = map;
        }
    }
    if (result->m_levels[0] != nullptr)
        result->m_water = BuildWaterMesh(*input, *result->m_levels[0]);
    m_result = result;
    return DataStatus::READY;
}

} // namespace zun::game
