#include "libs/tidemark/sv2lib/worldmap/RenderedMapArea.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/graphics/DecodePngToPixMap.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/xr4/Xr4Unload.h"
#include "libs/tidemark/sv2lib/worldmap/MapElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapShapeMasks.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareImageCache.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLimits.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zun::tidemark {

namespace {

// The file of the area's name in a group of the world-map archive, or null.
vmk::shared_ptr<zun::CheckedPacket> GetAreaFile(Xr4& worldMap, std::string_view group, std::string_view name,
                                                int32_t* pFileId = nullptr)
{
    const int32_t groupId = worldMap.GetGroupId(group);
    const int32_t fileId = groupId < 0 ? -1 : worldMap.GetFileId(groupId, name);
    if (pFileId != nullptr) {
        *pFileId = fileId;
    }
    vmk::shared_ptr<zun::CheckedPacket> pFile;
    if (fileId < 0 || worldMap.GetFile(pFile, groupId, fileId) != DataStatus::READY) {
        return nullptr;
    }
    return pFile;
}

// An image whose pixels are all opaque, drawn at (x, y) within the clip:
// what Pix2D::DrawSpriteOpaque gives for it, as one copy a row.
void CopyOpaqueImage(const Sprite32& image, int32_t x, int32_t y, Pix2D& pix)
{
    const uint32_t* pSource = image.GetPixels();
    uint32_t* pTarget = pix.GetPixels();
    if (pSource == nullptr || pTarget == nullptr) {
        return;
    }
    const int64_t left = int64_t(x) + image.GetXOffset();
    const int64_t top = int64_t(y) + image.GetYOffset();
    const int64_t x0 = std::max<int64_t>(left, pix.GetClipLeft());
    const int64_t x1 = std::min<int64_t>(left + image.GetWidth(), pix.GetClipRight());
    const int64_t y0 = std::max<int64_t>(top, pix.GetClipTop());
    const int64_t y1 = std::min<int64_t>(top + image.GetHeight(), pix.GetClipBottom());
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const uint64_t count = uint64_t(x1 - x0) * sizeof(uint32_t);
    for (int64_t line = y0; line < y1; ++line) {
        std::memcpy(pTarget + uint64_t(line) * uint64_t(pix.GetWidth()) + uint64_t(x0),
                    pSource + uint64_t(line - top) * uint64_t(image.GetWidth()) + uint64_t(x0 - left), count);
    }
}

} // namespace

MapDrawScale MapDrawScale::For(float screenSpan, float tileSpan)
{
    MapDrawScale result;
    const float s = screenSpan / tileSpan;
    if (s > 8.0f) {
        result.scale = 8.0f;
        result.integerScale = 8;
        result.squareSize = 512;
        return result;
    }
    if (!(s >= 1.0f)) {
        return result;
    }
    const float rounded = std::round(s);
    result.scale = std::fabs(rounded - s) < 0.05f ? rounded : s;
    result.integerScale = int32_t(std::ceil(result.scale));
    result.squareSize = int32_t(result.scale * 64.0f);
    return result;
}

RenderedMapArea::RenderedMapArea(vmk::shared_ptr<const MapFontTable> pFonts) : m_pFonts(std::move(pFonts)) {}

RenderedMapArea::RenderedMapArea(vmk::shared_ptr<const MapFontTable> pFonts,
                                 vmk::shared_ptr<const SceneSprites> pScenes, Xr4* pMapData, Xr4* pGroundImages)
    : m_pFonts(std::move(pFonts))
    , m_pScenes(std::move(pScenes))
    , m_pMapData(pMapData)
    , m_pGroundImages(pGroundImages)
{
}

RenderedMapArea::~RenderedMapArea() = default;

RenderedMapSquare* RenderedMapArea::GetSquare(int32_t column, int32_t row) const
{
    if (column < 0 || column >= m_gridColumns || row < 0 || row >= m_gridRows) {
        return nullptr;
    }
    return m_grid[uint64_t(column) * uint64_t(m_gridRows) + uint64_t(row)].get();
}

void RenderedMapArea::Load(Xr4& worldMap, std::string_view areaName, bool members)
{
    if (m_loadAttempted) {
        return;
    }
    m_loadAttempted = true;
    m_loaded = false;

    int32_t areaId = -1;
    const vmk::shared_ptr<zun::CheckedPacket> pDetails = GetAreaFile(worldMap, "details", areaName, &areaId);
    const vmk::shared_ptr<zun::CheckedPacket> pCompositeMap = GetAreaFile(worldMap, "compositemap", areaName);
    if (!pDetails || !pCompositeMap) {
        WorldMapWarn("area \"%.*s\" has no %s file; it is not loaded", int(areaName.size()), areaName.data(),
                     pDetails ? "compositemap" : "details");
        return;
    }
    m_pAreaData = vmk::make_unique<WorldmapAreaData>();
    zun::ErrorInfo error(true);
    m_pAreaData->Unpack(*pDetails, *pCompositeMap, areaId, members, error);
    if (error.HasError()) {
        WorldMapWarn("area \"%.*s\" does not read (%s); it is not loaded", int(areaName.size()), areaName.data(),
                     error.GetMessage().c_str());
        return;
    }

    // The record refuses areas without bounds or over the cap, so the grid
    // below is at most WorldMapLimits::MAX_AREA_SQUARES cells.
    const MapSquareBounds& bounds = m_pAreaData->m_metadata.m_bounds;
    m_areaTileOriginX = bounds.minX * 64;
    m_areaTileOriginZ = bounds.minZ * 64;
    m_areaTileWidth = (bounds.maxX - bounds.minX) * 64 + 64;
    m_areaTileHeight = (bounds.maxZ - bounds.minZ) * 64 + 64;
    // Images of the area shown before would be found under the same keys.
    (m_pCache != nullptr ? *m_pCache : MapSquareImageCache::Instance()).Clear();

    m_grid.clear();
    m_gridColumns = bounds.maxX - bounds.minX + 1;
    m_gridRows = bounds.maxZ - bounds.minZ + 1;
    const uint64_t cells = uint64_t(m_gridColumns) * uint64_t(m_gridRows);
    m_grid.resize(cells);
    const uint32_t background = uint32_t(m_pAreaData->m_metadata.m_backgroundColour) | 0xff000000u;
    auto cellOf = [&](int32_t squareX, int32_t squareZ) -> int64_t {
        const int64_t column = int64_t(squareX) - bounds.minX;
        const int64_t row = int64_t(squareZ) - bounds.minZ;
        if (column < 0 || column >= m_gridColumns || row < 0 || row >= m_gridRows) {
            return -1;
        }
        return column * m_gridRows + row;
    };

    // Icons and zones by cell, in list order, so that setting up every
    // square costs the lists once rather than once per square.
    vmk::vector<vmk::vector<vmk::shared_ptr<MapIconElement>>> iconsByCell(cells);
    for (const vmk::shared_ptr<MapIconElement>& pIcon : m_pAreaData->m_elements) {
        const int64_t cell = cellOf(pIcon->GetMapCoord().x >> 6, pIcon->GetMapCoord().z >> 6);
        if (cell >= 0) {
            iconsByCell[uint64_t(cell)].push_back(pIcon);
        }
    }
    vmk::vector<vmk::vector<vmk::shared_ptr<MapZoneData>>> zonesByCell(cells);
    for (const vmk::shared_ptr<MapZoneData>& pZone : m_pAreaData->m_zones) {
        const int64_t cell = cellOf(pZone->GetMapSquareX(), pZone->GetMapSquareZ());
        if (cell >= 0) {
            zonesByCell[uint64_t(cell)].push_back(pZone);
        }
    }

    uint32_t outside = 0;
    for (const vmk::shared_ptr<MapSquareData>& pEntry : m_pAreaData->m_squares) {
        const int64_t cell = cellOf(pEntry->GetMapSquareX(), pEntry->GetMapSquareZ());
        if (cell < 0) {
            ++outside;
            continue;
        }
        vmk::unique_ptr<RenderedMapSquare> pSquare = vmk::make_unique<RenderedMapSquare>(
            pEntry->GetMapSquareX(), pEntry->GetMapSquareZ(), background, m_pFonts);
        pSquare->SetSquareData(pEntry, iconsByCell[uint64_t(cell)]);
        m_grid[uint64_t(cell)] = std::move(pSquare);
    }
    if (outside != 0) {
        WorldMapWarn("area \"%.*s\": %u square entries lie outside its bounds; they are left out",
                     int(areaName.size()), areaName.data(), outside);
    }
    for (int32_t column = 0; column < m_gridColumns; ++column) {
        for (int32_t row = 0; row < m_gridRows; ++row) {
            const uint64_t cell = uint64_t(column) * uint64_t(m_gridRows) + uint64_t(row);
            if (m_grid[cell]) {
                continue;
            }
            vmk::unique_ptr<RenderedMapSquare> pSquare = vmk::make_unique<RenderedMapSquare>(
                bounds.minX + column, bounds.minZ + row, background, m_pFonts);
            pSquare->SetZoneData(zonesByCell[cell], iconsByCell[cell]);
            m_grid[cell] = std::move(pSquare);
        }
    }

    if (const vmk::shared_ptr<zun::CheckedPacket> pTexture = GetAreaFile(worldMap, "compositetexture", areaName)) {
        m_pCompositeTexture = DecodePngToPixMap(
            std::span<const uint8_t>(pTexture->GetData() + pTexture->GetPos(), pTexture->GetRemaining()));
    }

    UnloadAllGroups(worldMap);
    UnloadAllFiles(worldMap);
    m_loaded = true;
}

MapVisibleRange RenderedMapArea::GetVisibleRange(int32_t left, int32_t bottom, int32_t right, int32_t top) const
{
    MapVisibleRange range;
    const int32_t minX = m_areaTileOriginX / 64;
    const int32_t minZ = m_areaTileOriginZ / 64;
    auto axis = [](int64_t origin, int64_t low, int64_t high, int32_t minimum, int32_t cells, int32_t& first,
                   int32_t& count) {
        const int64_t b = (origin + low) / 64;
        int64_t start = b - minimum;
        int64_t n = (origin + high) / 64 - b + 1;
        if (start < 0) {
            n += start;
            start = 0;
        }
        if (cells - n < start) {
            n = cells - start;
        }
        first = int32_t(start);
        count = int32_t(std::min<int64_t>(cells, n));
    };
    axis(m_areaTileOriginZ, bottom, top, minZ, m_gridRows, range.firstRow, range.rows);
    axis(m_areaTileOriginX, left, right, minX, m_gridColumns, range.firstColumn, range.columns);
    return range;
}

void RenderedMapArea::SquareOrigin(const RenderedMapSquare& square, int32_t left, int32_t bottom, int32_t screenLeft,
                                   int32_t screenBottom, int32_t size, int32_t& x, int32_t& y) const
{
    const int64_t dx = int64_t(square.GetMapSquareX()) * 64 - (int64_t(m_areaTileOriginX) + left);
    const int64_t dz = int64_t(square.GetMapSquareZ()) * 64 + 64 - (int64_t(bottom) + m_areaTileOriginZ);
    x = int32_t(screenLeft + (dx * size) / 64);
    y = int32_t(screenBottom - (dz * size) / 64);
}

void RenderedMapArea::Draw(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t screenLeft,
                           int32_t screenTop, int32_t screenRight, int32_t screenBottom, Pix2D& pix)
{
    (void)screenTop;
    // A range without width has no scale.
    if (right <= left) {
        HoldImagesOf(MapVisibleRange{});
        return;
    }
    const MapVisibleRange range = GetVisibleRange(left, bottom, right, top);
    const MapDrawScale scale = MapDrawScale::For(float(screenRight - screenLeft), float(right - left));
    auto& pMasks = m_shapeMasks[scale.integerScale];
    if (!pMasks) {
        pMasks = vmk::make_unique<MapShapeMasks>(scale.integerScale);
        pMasks->Build();
    }
    HoldImagesOf(range.columns < 1 || range.rows < 1 ? MapVisibleRange{} : range);
    if (range.columns < 1) {
        return;
    }
    MapSquareImageCache& cache = m_pCache != nullptr ? *m_pCache : MapSquareImageCache::Instance();
    static const SceneSprites s_noScenes;
    if (m_pMapData != nullptr && m_pGroundImages != nullptr) {
        for (int32_t column = range.firstColumn; column < range.firstColumn + range.columns; ++column) {
            for (int32_t row = range.firstRow; row < range.firstRow + range.rows; ++row) {
                if (RenderedMapSquare* pSquare = GetSquare(column, row)) {
                    pSquare->Render(scale.integerScale, *pMasks, m_pScenes ? *m_pScenes : s_noScenes, *m_pMapData,
                                    *m_pGroundImages, cache, m_pTextures, &m_groundImages);
                }
            }
        }
    }
    if (range.rows < 1) {
        return;
    }
    for (int32_t column = range.firstColumn; column < range.firstColumn + range.columns; ++column) {
        for (int32_t row = range.firstRow; row < range.firstRow + range.rows; ++row) {
            const RenderedMapSquare* pSquare = GetSquare(column, row);
            if (pSquare == nullptr) {
                continue;
            }
            int32_t x = 0;
            int32_t y = 0;
            SquareOrigin(*pSquare, left, bottom, screenLeft, screenBottom, scale.squareSize, x, y);
            const int32_t r = pSquare->m_scale;
            // The image this frame's Render found or painted; a renderer
            // without archives draws what the cache holds.
            const Sprite32* pImage = pSquare->GetImage().get();
            vmk::shared_ptr<Sprite32> pFound;
            if (pImage == nullptr) {
                pFound = cache.Find(MapSquareImageCache::Key(r, pSquare->GetMapSquareX(), pSquare->GetMapSquareZ()));
                pImage = pFound.get();
            }
            if (pImage == nullptr) {
                continue;
            }
            if (scale.squareSize == r * 64 && pFound == nullptr && pSquare->IsImageOpaque()) {
                CopyOpaqueImage(*pImage, x, y, pix);
            } else if (scale.squareSize == r * 64) {
                pix.DrawSpriteOpaque(*pImage, x, y);
            } else {
                pix.DrawSpriteScaledDown(*pImage, x, y, scale.squareSize, scale.squareSize);
            }
        }
    }
}

void RenderedMapArea::HoldImagesOf(const MapVisibleRange& range)
{
    const MapVisibleRange& held = m_heldRange;
    for (int32_t column = held.firstColumn; column < held.firstColumn + held.columns; ++column) {
        const bool columnInside = column >= range.firstColumn && column < range.firstColumn + range.columns;
        for (int32_t row = held.firstRow; row < held.firstRow + held.rows; ++row) {
            if (columnInside && row >= range.firstRow && row < range.firstRow + range.rows) {
                continue;
            }
            if (RenderedMapSquare* pSquare = GetSquare(column, row)) {
                pSquare->ReleaseImage();
            }
        }
    }
    m_heldRange = range;
}

void RenderedMapArea::DrawElements(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t screenLeft,
                                   int32_t screenTop, int32_t screenRight, int32_t screenBottom,
                                   const vmk::unordered_set<int32_t>& hidden, const vmk::unordered_set<int32_t>& flash,
                                   int32_t periodFrame, int32_t flashPeriod, bool refresh, Pix2D& pix)
{
    (void)screenTop;
    if (right <= left) {
        return;
    }
    const MapVisibleRange range = GetVisibleRange(left, bottom, right, top);
    const MapDrawScale scale = MapDrawScale::For(float(screenRight - screenLeft), float(right - left));
    if (range.columns < 1) {
        return;
    }
    for (int32_t column = range.firstColumn; column < range.firstColumn + range.columns; ++column) {
        for (int32_t row = range.firstRow; row < range.firstRow + range.rows; ++row) {
            RenderedMapSquare* pSquare = GetSquare(column, row);
            if (pSquare == nullptr) {
                continue;
            }
            if (refresh) {
                for (const auto& entry : pSquare->GetLocElements()) {
                    entry.second->Refresh();
                }
            }
            int32_t x = 0;
            int32_t y = 0;
            SquareOrigin(*pSquare, left, bottom, screenLeft, screenBottom, scale.squareSize, x, y);
            pSquare->DrawLocElements(x, y, hidden, scale.squareSize, pix);
            pSquare->DrawIconElements(x, y, hidden, scale.squareSize, pix);
        }
    }
    if (periodFrame > 0 && !flash.empty() && range.rows >= 1) {
        for (int32_t column = range.firstColumn; column < range.firstColumn + range.columns; ++column) {
            for (int32_t row = range.firstRow; row < range.firstRow + range.rows; ++row) {
                if (RenderedMapSquare* pSquare = GetSquare(column, row)) {
                    pSquare->DrawFlashingElements(flash, periodFrame, flashPeriod, pix);
                }
            }
        }
    }
}

void RenderedMapArea::DrawOverview(int32_t x, int32_t y, int32_t width, int32_t height,
                                   const vmk::unordered_set<int32_t>& flash, int32_t periodFrame, int32_t flashPeriod,
                                   Pix2D& pix)
{
    if (!m_pCompositeTexture) {
        return;
    }
    pix.DrawSpriteScaled(*m_pCompositeTexture, x, y, width, height);
    if (periodFrame < 1 || flashPeriod <= 0 || periodFrame % flashPeriod >= flashPeriod / 2 ||
        m_areaTileWidth <= 0 || m_areaTileHeight <= 0) {
        return;
    }
    if (m_elementIndex.empty()) {
        BuildElementIndex();
    }
    for (const int32_t id : flash) {
        const auto found = m_elementIndex.find(id);
        if (found == m_elementIndex.end()) {
            continue;
        }
        for (const vmk::shared_ptr<MapElement>& pElement : found->second) {
            const game::Coord& coord = pElement->GetMapCoord();
            const int64_t dotX = x + (int64_t(coord.x) - m_areaTileOriginX) * width / m_areaTileWidth;
            const int64_t dotY = y + height - (int64_t(coord.z) - m_areaTileOriginZ) * height / m_areaTileHeight;
            pix.FillCircle(int32_t(dotX), int32_t(dotY), 2, 0xffff00);
        }
    }
}

RenderedMapArea::ElementList RenderedMapArea::ElementsAt(int32_t left, int32_t bottom, int32_t right, int32_t top,
                                                         int32_t screenLeft, int32_t screenTop, int32_t width,
                                                         int32_t height, int32_t pointerX, int32_t pointerY) const
{
    ElementList found;
    if (!m_loaded || right <= left) {
        return found;
    }
    const MapVisibleRange range = GetVisibleRange(left, bottom, right, top);
    const MapDrawScale scale = MapDrawScale::For(float(width), float(right - left));
    for (int32_t column = range.firstColumn; column < range.firstColumn + range.columns; ++column) {
        for (int32_t row = range.firstRow; row < range.firstRow + range.rows; ++row) {
            const RenderedMapSquare* pSquare = GetSquare(column, row);
            if (pSquare == nullptr) {
                continue;
            }
            int32_t x = 0;
            int32_t y = 0;
            SquareOrigin(*pSquare, left, bottom, screenLeft, screenTop + height, scale.squareSize, x, y);
            ElementList hits = pSquare->GetElementsAt(x, y, scale.squareSize, pointerX, pointerY);
            found.insert(found.end(), hits.begin(), hits.end());
        }
    }
    return found;
}

void RenderedMapArea::BuildElementIndex()
{
    m_elementIndex.clear();
    for (const vmk::unique_ptr<RenderedMapSquare>& pSquare : m_grid) {
        if (!pSquare) {
            continue;
        }
        for (const vmk::shared_ptr<MapElement>& pElement : pSquare->GetElements()) {
            if (pElement->GetElementId() >= 0) {
                m_elementIndex[pElement->GetElementId()].push_back(pElement);
            }
        }
    }
}

const RenderedMapArea::ElementIndex& RenderedMapArea::GetElementIndex()
{
    BuildElementIndex();
    return m_elementIndex;
}

const MapShapeMasks* RenderedMapArea::GetShapeMasks(int32_t scale) const
{
    const auto found = m_shapeMasks.find(scale);
    return found == m_shapeMasks.end() ? nullptr : found->second.get();
}

} // namespace zun::tidemark
