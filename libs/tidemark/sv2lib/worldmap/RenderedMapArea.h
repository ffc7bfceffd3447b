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
#include "libs/tidemark/sv2lib/worldmap/MapGroundImages.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class IndexedSprite;
class MapElement;
class MapShapeMasks;
class MapSquareImageCache;
class Pix2D;
class RenderedMapSquare;
class Sprite32;
class TextureSet;
class WorldmapAreaData;
class Xr4;

// The squares of the grid that a tile range shows.
struct MapVisibleRange {
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t columns = 0;
    int32_t rows = 0;
};

// The drawing scale of a tile span drawn over a screen span: pixels per
// tile (snapped to an integer within 0.05, clamped to 1..8), the integer
// scale squares are painted at, and the pixel size of a square.
struct MapDrawScale {
    float scale = 1.0f;
    int32_t integerScale = 1;
    int32_t squareSize = 64;

    static MapDrawScale For(float screenSpan, float tileSpan);
};

class RenderedMapArea {
public:
    using ElementList = vmk::vector<vmk::shared_ptr<MapElement>>;
    // By element id, in id order.
    using ElementIndex = vmk::map<int32_t, ElementList>;
    using SceneSprites = vmk::vector<vmk::shared_ptr<IndexedSprite>>;

    explicit RenderedMapArea(vmk::shared_ptr<const MapFontTable> pFonts);
    // With what square painting needs: the map-scene sprites and the
    // map-data and ground-image archives (which outlive the renderer).
    RenderedMapArea(vmk::shared_ptr<const MapFontTable> pFonts, vmk::shared_ptr<const SceneSprites> pScenes,
                    Xr4* pMapData, Xr4* pGroundImages);
    ~RenderedMapArea();
    RenderedMapArea(const RenderedMapArea&) = delete;
    RenderedMapArea& operator=(const RenderedMapArea&) = delete;

    // Loads the area once: a second call, also after a failed first one,
    // does nothing. `members` is the current world's members flag.
    void Load(Xr4& worldMap, std::string_view areaName, bool members);

    // Tile ranges are relative to the area's lowest square: left, bottom,
    // right, top; screen rectangles left, top, right, bottom.
    MapVisibleRange GetVisibleRange(int32_t left, int32_t bottom, int32_t right, int32_t top) const;
    // Paints the visible squares not yet cached, then draws their images.
    void Draw(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t screenLeft, int32_t screenTop,
              int32_t screenRight, int32_t screenBottom, Pix2D& pix);
    void DrawElements(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t screenLeft,
                      int32_t screenTop, int32_t screenRight, int32_t screenBottom,
                      const vmk::unordered_set<int32_t>& hidden, const vmk::unordered_set<int32_t>& flash,
                      int32_t periodFrame, int32_t flashPeriod, bool refresh, Pix2D& pix);
    // The overview picture scaled into the rectangle, with a dot on every
    // flashing element in the first half of each flash period.
    void DrawOverview(int32_t x, int32_t y, int32_t width, int32_t height, const vmk::unordered_set<int32_t>& flash,
                      int32_t periodFrame, int32_t flashPeriod, Pix2D& pix);
    // The elements under the pointer; none before the load.
    ElementList ElementsAt(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t screenLeft,
                           int32_t screenTop, int32_t width, int32_t height, int32_t pointerX, int32_t pointerY) const;
    void BuildElementIndex();
    const ElementIndex& GetElementIndex();
    void ClearElementIndex() { m_elementIndex.clear(); }
    const MapShapeMasks* GetShapeMasks(int32_t scale) const;
    // Tests paint into their own cache; the process-wide one otherwise.
    void SetImageCache(MapSquareImageCache* pCache) { m_pCache = pCache; }
    void SetTextures(TextureSet* pTextures) { m_pTextures = pTextures; }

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
    vmk::shared_ptr<const SceneSprites> m_pScenes;
    Xr4* m_pMapData = nullptr;
    Xr4* m_pGroundImages = nullptr;
    MapSquareImageCache* m_pCache = nullptr;
    TextureSet* m_pTextures = nullptr;
    vmk::map<int32_t, vmk::unique_ptr<MapShapeMasks>> m_shapeMasks;
    ElementIndex m_elementIndex;
    MapGroundImages m_groundImages;
    // The squares whose images the last draw kept (RenderedMapSquare::
    // GetImage): those of its visible range.
    MapVisibleRange m_heldRange;

    // Lets go of the images of the squares that were kept and lie outside
    // `range`, then keeps those of `range`.
    void HoldImagesOf(const MapVisibleRange& range);

    // The top-left corner of a square's picture.
    void SquareOrigin(const RenderedMapSquare& square, int32_t left, int32_t bottom, int32_t screenLeft,
                      int32_t screenBottom, int32_t size, int32_t& x, int32_t& y) const;
};

} // namespace zun::tidemark
