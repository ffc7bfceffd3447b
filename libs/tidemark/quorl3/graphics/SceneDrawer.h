#pragma once
// Draws the scene's ground through a rasteriser and owns the model drawer
// and the pick list of the draw. The world view begins each frame here, sets
// the camera, then draws tiles and models back to front. Ground triangles
// record the tile under the pointer (hover) and, while a tile click is
// pending, the tile clicked (the last triangle of the frame that contains
// the click wins). Logic thread only.

#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/MousePick.h"

#include <cstdint>

namespace zun::tidemark {

class GroundTileModel;
class Rasteriser3D;
struct RasterTriangle;

// The ground's corner heights (model units, y down): the world's height
// map. Corners outside it answer 0.
class TileHeights {
public:
    virtual ~TileHeights() = default;
    virtual int32_t GetCornerHeight(int32_t level, int32_t x, int32_t z) const = 0;
};

class SceneDrawer {
public:
    // The corner colour of a tile that is not drawn.
    static constexpr int32_t HIDDEN_COLOUR = 12345678;
    static constexpr int32_t TILE_SIZE = 128;

    explicit SceneDrawer(Rasteriser3D& rasteriser);
    virtual ~SceneDrawer() = default;
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    Rasteriser3D& GetRasteriser3D() { return m_rasteriser; }
    // Virtual, as are the tile draws, so that a test can record what the
    // scene hands over.
    virtual ModelDrawer& GetModelDrawer() { return m_modelDrawer; }
    MousePick& GetMousePick() { return m_pick; }

    // A new frame: the hover tile is unknown again and the models drawn are
    // stamped with `cycle`.
    void BeginFrame(int32_t cycle);
    // The camera's position in model units; tiles are drawn relative to it.
    void SetCamera(int32_t x, int32_t y, int32_t z);
    int32_t GetCameraX() const { return m_cameraX; }
    int32_t GetCameraY() const { return m_cameraY; }
    int32_t GetCameraZ() const { return m_cameraZ; }
    // The ground height at a fine position (model units) of `level`, from
    // its tile's four corners.
    static int32_t GroundHeight(const TileHeights& world, int32_t level, int64_t fineX, int64_t fineZ);

    // The tile (x, z) of `level` with corner colours south-west, south-east,
    // north-east and north-west (16-bit HSL, or the lightness for a textured
    // tile); nothing when the south-west colour is HIDDEN_COLOUR. Opacity 255
    // is opaque.
    virtual void DrawPlainTile(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos, int32_t yawSin,
                       int32_t yawCos, int32_t x, int32_t z, int32_t colourSW, int32_t colourSE, int32_t colourNE,
                       int32_t colourNW, int32_t texture, int32_t opacity);

    // The shaped ground of tile (x, z) of `level`: the model's faces at its
    // own positions and heights (`world` is not read), underlay and overlay
    // coloured like a plain tile's corners, the overlay textured when the
    // model has a texture; faces with a corner colour of HIDDEN_COLOUR are
    // not drawn. Records the hover and clicked tile like DrawPlainTile.
    virtual void DrawShapedTile(const TileHeights& world, const GroundTileModel& model, int32_t level, int32_t pitchSin,
                        int32_t pitchCos, int32_t yawSin, int32_t yawCos, int32_t x, int32_t z);

    int32_t GetHoverX() const { return m_hoverX; }
    int32_t GetHoverZ() const { return m_hoverZ; }

    // A click at the screen point is looked for in the ground drawn from now
    // on; the clicked tile stays until the next request.
    void RequestClick(int32_t x, int32_t y);
    bool IsClickPending() const { return m_clickPending; }
    void CancelClick() { m_clickPending = false; }
    int32_t GetClickedX() const { return m_clickedX; }
    int32_t GetClickedZ() const { return m_clickedZ; }
    int32_t GetClickedLevel() const { return m_clickedLevel; }

    // Projects a point in model units (camera-relative) into the screen;
    // false when it lies before the near plane.
    bool Project(int64_t x, int64_t y, int64_t z, int32_t pitchSin, int32_t pitchCos, int32_t yawSin, int32_t yawCos,
                 int32_t& screenX, int32_t& screenY, int32_t& depth) const;

private:
    // The size of the texture's texels when the rasteriser can map it, else
    // 0 (the tile is drawn in its colours).
    int32_t MappedTextureSize(int32_t texture) const;
    // The RGB of a ground corner: the palette's colour of its HSL value, or
    // for a textured corner a grey of its lightness that scales the texels
    // (the palette's grey when the texture cannot be mapped).
    static uint32_t GroundColour(int32_t colour, int32_t texture, int32_t textureSize);
    // Draws one ground triangle unless ground drawing is off, and records
    // the hover and clicked tile when it holds the pointer or the click.
    void DrawGroundTriangle(const RasterTriangle& triangle, int32_t level, int32_t x, int32_t z);

    Rasteriser3D& m_rasteriser;
    ModelDrawer m_modelDrawer;
    MousePick m_pick;
    int32_t m_cameraX = 0;
    int32_t m_cameraY = 0;
    int32_t m_cameraZ = 0;
    int32_t m_hoverX = -1;
    int32_t m_hoverZ = -1;
    bool m_clickPending = false;
    int32_t m_clickX = 0;
    int32_t m_clickY = 0;
    int32_t m_clickedX = -1;
    int32_t m_clickedZ = -1;
    int32_t m_clickedLevel = -1;
};

} // namespace zun::tidemark
