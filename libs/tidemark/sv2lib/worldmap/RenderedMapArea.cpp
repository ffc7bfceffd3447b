#include "libs/tidemark/sv2lib/worldmap/RenderedMapArea.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/graphics/DecodePngToPixMap.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/xr4/Xr4Unload.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/RenderedMapSquare.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLimits.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaData.h"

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

} // namespace

RenderedMapArea::RenderedMapArea(vmk::shared_ptr<const MapFontTable> pFonts) : m_pFonts(std::move(pFonts)) {}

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

} // namespace zun::tidemark
