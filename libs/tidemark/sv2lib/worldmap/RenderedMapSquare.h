#pragma once
// One map square of the current world-map area as the map draws it: the
// pieces of the composite map that land on it (its MapSquareData, or the
// MapZoneData placed in it), the area's icons that lie in it, and, while its
// tile data is loaded, the elements of the locations on its tiles.
//
// Made by RenderedMapArea::Load, one per square of the area's grid, and
// owned by that grid. The painter (RenderedMapSquare's render) calls
// LoadAreaData before painting and releases the pieces' layers after.
// Logic thread only.

#include "libs/tidemark/sv2lib/worldmap/MapFontTable.h"
#include "libs/tidemark/sv2lib/worldmap/MapLabel.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {

class IndexedSprite;
class LocType;
class MapData;
class MapShapeMasks;
class MapSquareImageCache;
class Pix2D;
class Sprite32;
class TextureSet;
class MapElement;
class MapElementType;
class MapGroundImages;
class MapIconElement;
class MapSquareData;
class MapZoneData;
class Xr4;

// Whether the world map shows an element for a location type: its own for
// a type without variants; otherwise whether any variant (not -1) has one.
bool HasMapElement(const LocType& type);

// The pictures of location types' map scenes, by map-scene id.
using MapSceneSprites = vmk::vector<vmk::shared_ptr<IndexedSprite>>;
// Element ids (hidden or flashing).
using MapElementIdSet = vmk::unordered_set<int32_t>;

class RenderedMapSquare {
public:
    RenderedMapSquare(int32_t mapSquareX, int32_t mapSquareZ, uint32_t backgroundColour,
                      vmk::shared_ptr<const MapFontTable> pFonts);
    ~RenderedMapSquare();
    RenderedMapSquare(const RenderedMapSquare&) = delete;
    RenderedMapSquare& operator=(const RenderedMapSquare&) = delete;

    // The square's whole piece, then the area's icons that lie in it.
    void SetSquareData(vmk::shared_ptr<MapSquareData> pSquareData,
                       const vmk::vector<vmk::shared_ptr<MapIconElement>>& icons);
    // The area's zone pieces placed in this square, in list order, then the
    // icons.
    void SetZoneData(const vmk::vector<vmk::shared_ptr<MapZoneData>>& zones,
                     const vmk::vector<vmk::shared_ptr<MapIconElement>>& icons);

    // Reads the tile data of every piece from the map-data archive and makes
    // the location elements. True once every piece that has not failed is
    // loaded; false while one waits for its group, and once when a piece's
    // entry does not read (then `error` holds it, and the piece is left out
    // of every later load: the square paints without it).
    bool LoadAreaData(Xr4& mapData, zun::ErrorInfo& error);
    // Whether no piece is left to paint: none was placed here, or every
    // one failed.
    bool HasNothingToPaint() const;

    // A label for the type's text in the font of its text size, or none
    // (no text, no font 0, a size without a font).
    vmk::unique_ptr<MapLabel> CreateLabel(const MapElementType& type) const;

    int32_t GetMapSquareX() const { return m_mapSquareX; }
    int32_t GetMapSquareZ() const { return m_mapSquareZ; }
    uint32_t GetBackgroundColour() const { return m_backgroundColour; }
    const vmk::shared_ptr<MapSquareData>& GetSquareData() const { return m_pSquareData; }
    const vmk::vector<vmk::shared_ptr<MapZoneData>>& GetZoneData() const { return m_zoneData; }
    const vmk::vector<vmk::shared_ptr<MapIconElement>>& GetIconElements() const { return m_iconElements; }
    // Location elements by key x << 14 | z (tile within the square), in key
    // order.
    const vmk::map<int32_t, vmk::shared_ptr<MapElement>>& GetLocElements() const { return m_locElements; }
    const vmk::shared_ptr<const MapFontTable>& GetFonts() const { return m_pFonts; }

    // Paints the square at `scale` pixels per tile into an image of 64 x
    // 64 tiles and puts it in `cache`, unless the cache has it. Nothing
    // while the tile data or the ground image (archive `groundImages`,
    // group = the data group) is not there yet: a later frame asks again.
    // The tile data are released after the painting. With `pGrounds` the
    // ground image is decoded once for all the paintings that use it.
    void Render(int32_t scale, const MapShapeMasks& masks, const MapSceneSprites& scenes, Xr4& mapData,
                Xr4& groundImages, MapSquareImageCache& cache, TextureSet* pTextures = nullptr,
                MapGroundImages* pGrounds = nullptr);

    // Elements, drawn every frame over the square's image at the square's
    // screen rectangle (x0, y0) of d x d pixels; each drawing stores the
    // element's anchor, also for hidden ids, which are not drawn.
    void DrawLocElements(int32_t x0, int32_t y0, const MapElementIdSet& hidden, int32_t d, Pix2D& pix);
    void DrawIconElements(int32_t x0, int32_t y0, const MapElementIdSet& hidden, int32_t d, Pix2D& pix);
    // The flash of the elements whose id is in the set, at their anchors.
    void DrawFlashingElements(const MapElementIdSet& flash, int32_t counter, int32_t period, Pix2D& pix);
    // The elements under the point (location elements first), by the box
    // of their drawn sprite and of their label; none outside the square.
    vmk::vector<vmk::shared_ptr<MapElement>> GetElementsAt(int32_t x0, int32_t y0, int32_t d, int32_t px,
                                                           int32_t py) const;
    // Icon elements, then location elements.
    vmk::vector<vmk::shared_ptr<MapElement>> GetElements() const;

    // Pixels per tile of the last painting.
    int32_t m_scale = 0;
    // The image at m_scale that the last Render found in the cache or
    // painted, or null: the area keeps it while the square is on screen, so
    // that drawing needs no cache look-up, and drops it when the square
    // leaves the screen (then the cache alone decides how long it lives).
    const vmk::shared_ptr<Sprite32>& GetImage() const { return m_pImage; }
    // Whether every pixel of that image is opaque (it was painted).
    bool IsImageOpaque() const { return m_imageOpaque; }
    void ReleaseImage() { m_pImage = nullptr; }

private:
    struct PaintState;
    void PaintSquare(PaintState& state);
    void PaintZones(PaintState& state);
    void PaintTileBase(PaintState& state, const MapData& data, int32_t x, int32_t z);
    void PaintTileUpper(PaintState& state, const MapData& data, int32_t x, int32_t z);
    // The tile's walls, then its map scenes.
    void PaintLocs(PaintState& state, const MapData& data, int32_t x, int32_t z);
    void DrawMapScene(PaintState& state, int32_t scene, int32_t x, int32_t z);
    uint32_t GetUnderlayColour(PaintState& state, const MapData& data, int32_t x, int32_t z) const;
    uint32_t GetOverlayColour(PaintState& state, int32_t overlay) const;
    void DrawElement(const MapElement& element, float zoom, Pix2D& pix) const;

    void AddIconElements(const vmk::vector<vmk::shared_ptr<MapIconElement>>& icons);
    void CreateLocElements(const MapData& data, int32_t x0, int32_t z0, int32_t width, int32_t height);
    void CreateLocElement(const MapData& data, const LocType& type, int32_t level, int32_t x, int32_t z);

    int32_t m_mapSquareX;
    int32_t m_mapSquareZ;
    vmk::shared_ptr<MapSquareData> m_pSquareData;
    vmk::vector<vmk::shared_ptr<MapZoneData>> m_zoneData;
    uint32_t m_backgroundColour;
    vmk::vector<vmk::shared_ptr<MapIconElement>> m_iconElements;
    vmk::map<int32_t, vmk::shared_ptr<MapElement>> m_locElements;
    // Whether m_locElements were made from the pieces' tile data: a later
    // load of the same data (each painting reads it again) keeps them.
    bool m_locElementsMade = false;
    int32_t m_locElementsFailedZones = 0;
    vmk::shared_ptr<const MapFontTable> m_pFonts;
    vmk::shared_ptr<Sprite32> m_pImage;
    bool m_imageOpaque = false;
};

} // namespace zun::tidemark
