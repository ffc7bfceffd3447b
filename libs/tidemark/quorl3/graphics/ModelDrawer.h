#pragma once
// Draws lit models through a rasteriser: turns and moves the vertices in the
// game's 16.16 arithmetic, projects them about the rasteriser's centre and
// zoom, and submits the faces that face the camera back to front (by
// priority, then by depth). Faces crossing the near plane are clipped to it,
// faces wholly behind it dropped, so no depth of 0 or less is ever divided
// by. Belongs to a scene drawer; the logic thread (or the thread drawing an
// off-screen picture) uses it.
//
// Colours: an untextured corner is the palette colour of its HSL value; a
// textured corner's lightness L scales the texels by min(2L, 255) / 255,
// and a texture the rasteriser cannot map draws the grey of that lightness.
// A face's alpha byte is its transparency (opacity 255 - alpha). The tint
// word (m_tintEnabled in the top byte, the three m_tint bytes below) mixes
// every corner towards the tint colour by top byte / 255.

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun::tidemark {

class ModelLit;
class ModelSource;
class MousePick;
class Rasteriser3D;
struct RasterTriangle;

class ModelDrawer {
public:
    // Click-box modes of the coarse pick test.
    static constexpr int32_t CLICK_BOX_BOUNDS = 0;
    static constexpr int32_t CLICK_BOX_AABB = 1;

    explicit ModelDrawer(Rasteriser3D& rasteriser) : m_rasteriser(rasteriser) {}
    virtual ~ModelDrawer() = default;
    ModelDrawer(const ModelDrawer&) = delete;
    ModelDrawer& operator=(const ModelDrawer&) = delete;

    // Each vertex is turned about z by angle3, about x by angle1, moved down
    // by y, turned about y by angle2, moved by x and z, then turned about x
    // through the camera by angle4 and projected (2048ths of a turn, taken
    // modulo a turn).
    virtual void DrawModel(ModelLit& model, int32_t angle1, int32_t angle2, int32_t angle3, int32_t angle4,
                           int32_t x, int32_t y, int32_t z);
    // The same transform, projected without perspective: a view-space unit
    // is zoom / 512 pixels.
    void DrawModelOrthographic(ModelLit& model, int32_t angle1, int32_t angle2, int32_t angle3, int32_t angle4,
                               int32_t x, int32_t y, int32_t z, int32_t zoom);
    // The entity's model turned about y by `angle`, placed at (x, y, z)
    // relative to the camera and seen through the camera's yaw and pitch.
    // Models wholly before the near plane or beyond the draw distance are
    // culled (false). With a pick list enabled, an interactive typecode is
    // listed when the pointer passes the coarse click-box test and, unless
    // the model's pick flag is set, lies on a drawn face. A highlight alpha
    // above 0 lays the highlight colour (16-bit HSL) over the faces at that
    // opacity; the deferred draw (after the scene) draws only that layer.
    virtual bool DrawModelInScene(ModelSource& entity, int32_t angle, int32_t pitchSin, int32_t pitchCos, int32_t yawSin,
                          int32_t yawCos, int32_t x, int32_t y, int32_t z, uint64_t typecode,
                          uint32_t highlightColour, int32_t highlightAlpha, bool deferred);

    void SetMousePick(MousePick* pPick) { m_pPick = pPick; }
    // The mode is the rasteriser's (its switches hold it).
    void SetClickBoxMode(int32_t mode);
    int32_t GetClickBoxMode() const;
    // The frame stamped into the models drawn (their keep-alive).
    void SetFrame(int32_t frame) { m_frame = frame; }
    // Models whose data went out changed (uploaded) and models drawn into
    // the scene since the last reset (the debug overlay shows them).
    struct Statistics {
        int32_t m_uploaded = 0;
        int32_t m_drawnInScene = 0;
    };
    const Statistics& GetStatistics() const { return m_statistics; }
    void ResetStatistics() { m_statistics = Statistics(); }
    Rasteriser3D& GetRasteriser3D() { return m_rasteriser; }

private:
    enum class Projection { PERSPECTIVE, ORTHOGRAPHIC };
    struct FaceOrder {
        int32_t m_face;
        int32_t m_priority;
        int64_t m_depth;
    };

    // Grows the view-space vertex arrays; false for a model without
    // vertices (or with shorter arrays than its count).
    bool PrepareVertices(const ModelLit& model);
    void TransformForModel(const ModelLit& model, int32_t angle1, int32_t angle2, int32_t angle3, int32_t angle4,
                           int32_t x, int32_t y, int32_t z);
    // Uploaded and kept alive for this frame.
    void FinishModel(ModelLit& model);
    // Submits the faces in view space; with a pointer to test, returns
    // whether a drawn face lies under it. An overlay colour (24-bit) at an
    // opacity above 0 replaces the faces' own colours.
    bool DrawFaces(ModelLit& model, Projection projection, int32_t zoom, bool testPointer, uint32_t overlayColour,
                   uint8_t overlayOpacity);

    Rasteriser3D& m_rasteriser;
    MousePick* m_pPick = nullptr;
    int32_t m_frame = 0;
    Statistics m_statistics;
    vmk::Array<int64_t> m_viewX;
    vmk::Array<int64_t> m_viewY;
    vmk::Array<int64_t> m_viewZ;
    vmk::Array<FaceOrder> m_order;
};

} // namespace zun::tidemark
