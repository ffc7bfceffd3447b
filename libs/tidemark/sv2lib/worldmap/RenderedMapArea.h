#pragma once
// The current world-map area as the map draws it: its data, a grid of one
// RenderedMapSquare per map square of its bounds, and its overview picture.
// The world-map manager makes one per current area and loads it once, when
// the load progress has seen the area's files present; drawing, the element
// index and the queries build on the loaded grid.
//
// The load reads "details" and "compositemap" (the area's files, named after
// it) and "compositetexture" of the world-map archive, then lets the
// archive drop its group and file bytes. What the files hold is content: an
// area that does not read, lacks either file, or places a square outside
// its bounds loads without it (or not at all), with a warning, never stops.
// Logic thread only.

#include "libs/tidemark/sv2lib/worldmap/MapFontTable.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class RenderedMapSquare;
class Sprite32;
class WorldmapAreaData;
class Xr4;

class RenderedMapArea {
public:
    explicit RenderedMapArea(vmk::shared_ptr<const MapFontTable> pFonts);
    ~RenderedMapArea();
    RenderedMapArea(const RenderedMapArea&) = delete;
    RenderedMapArea& operator=(const RenderedMapArea&) = delete;

    // Loads the area once: a second call, also after a failed first one,
    // does nothing. `members` is the current world's members flag.
    void Load(Xr4& worldMap, std::string_view areaName, bool members);

    bool IsLoaded() const { return m_loaded; }
    bool WasLoadAttempted() const { return m_loadAttempted; }
    // Null until a load has built the data.
    const WorldmapAreaData* GetAreaData() const { return m_pAreaData.get(); }
    const vmk::shared_ptr<Sprite32>& GetCompositeTexture() const { return m_pCompositeTexture; }
    int32_t GetGridColumns() const { return m_gridColumns; }
    int32_t GetGridRows() const { return m_gridRows; }
    // The square of grid cell (column, row), or null outside the grid.
    RenderedMapSquare* GetSquare(int32_t column, int32_t row) const;
    // Tile position of the lowest map square, and the area's size in tiles.
    int32_t GetAreaTileOriginX() const { return m_areaTileOriginX; }
    int32_t GetAreaTileOriginZ() const { return m_areaTileOriginZ; }
    int32_t GetAreaTileWidth() const { return m_areaTileWidth; }
    int32_t GetAreaTileHeight() const { return m_areaTileHeight; }
    const vmk::shared_ptr<const MapFontTable>& GetFonts() const { return m_pFonts; }

private:
    bool m_loaded = false;
    bool m_loadAttempted = false;
    vmk::unique_ptr<WorldmapAreaData> m_pAreaData;
    vmk::shared_ptr<Sprite32> m_pCompositeTexture;
    // Column-major: cell (column, row) at column * rows + row.
    vmk::vector<vmk::unique_ptr<RenderedMapSquare>> m_grid;
    int32_t m_gridColumns = 0;
    int32_t m_gridRows = 0;
    int32_t m_areaTileOriginX = 0;
    int32_t m_areaTileOriginZ = 0;
    int32_t m_areaTileWidth = 0;
    int32_t m_areaTileHeight = 0;
    vmk::shared_ptr<const MapFontTable> m_pFonts;
};

} // namespace zun::tidemark
