#pragma once
// The ported client's 3D rasteriser: what the model and scene drawers hand
// their projected triangles to. Projection stays with the drawers, in the
// game's 16.16 arithmetic, about this rasteriser's centre and zoom; the
// rasteriser receives screen-space triangles in submission order, back to
// front, and draws each over what is already there (no depth test). The
// software rasteriser fills them into a 32-bit canvas; the render bridge's
// rasteriser sends the same triangles to the render device.
//
// The state kept here is shared by both: the target size, the viewport and
// clip (left and top inclusive, right and bottom exclusive, never past the
// target), the projection centre and zoom, a stored clip rectangle that
// ApplyClipRect makes the viewport, and the far distance of the visibility
// precompute. One rasteriser belongs to one thread (the logic thread, or the
// thread drawing an off-screen image).
//
// Triangle coordinates come from content through the projection: the setup
// works in 64 bits, triangles with a corner beyond GUARD_BAND pixels from
// the target are dropped (no screen can show them whole and they would
// overflow the setup), and every fill is clipped.

#include <cstdint>

namespace zun::tidemark {

// One projected corner: screen position in whole pixels, the view depth
// (positive in front of the camera), a 24-bit RGB colour and texture
// coordinates in texels.
struct RasterVertex {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_depth = 1;
    uint32_t m_colour = 0;
    float m_u = 0.0f;
    float m_v = 0.0f;
};

// A triangle as the drawers submit it. Untextured: the corner colours are
// interpolated (Gouraud; three equal colours make a flat face). Textured:
// texels are mapped perspective-correct and each channel is scaled by the
// interpolated colour's (255 leaves the texel as it is); a texture the
// rasteriser cannot find draws the colours instead. The opacity is 255 for
// an opaque face and is honoured while blending is on.
struct RasterTriangle {
    RasterVertex m_corners[3];
    int32_t m_texture = -1;
    uint8_t m_opacity = 255;
};

// The texels of the textures the rasteriser may be asked to map; the
// texture set is one.
class RasterTextureSource {
public:
    virtual ~RasterTextureSource() = default;
    // The ARGB texels (size x size, size a power of two) of a loaded
    // texture, or null. Texels of 0 are transparent; `opaque` says there are
    // none.
    virtual const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) = 0;
};

class Rasteriser3D {
public:
    static constexpr int32_t DEFAULT_ZOOM = 512;
    // The view depth below which the drawers clip their faces.
    static constexpr int32_t NEAR_DEPTH = 50;
    // Model units per tile of the draw distance.
    static constexpr int32_t TILE_DEPTH = 140;
    static constexpr int32_t GUARD_BAND = 1 << 20;

    Rasteriser3D() = default;
    virtual ~Rasteriser3D() = default;
    Rasteriser3D(const Rasteriser3D&) = delete;
    Rasteriser3D& operator=(const Rasteriser3D&) = delete;

    // The viewport within the target (shifted by the offset) becomes the
    // clip, and the centre moves to its middle.
    virtual void SetViewport(int32_t offsetX, int32_t offsetY, int32_t left, int32_t top, int32_t right,
                             int32_t bottom);
    // Draws one triangle over the target, clipped.
    virtual void DrawTriangle(const RasterTriangle& triangle) = 0;
    // The flat fill of thick lines and highlight fills: one colour at an
    // opacity. The x clip test says whether a corner lies outside the clip's
    // columns; the fill clips either way.
    virtual void FillTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint32_t colour, uint8_t opacity = 255) = 0;
    // End of the logic frame: the render bridge synchronises its textures and
    // frame data; the software rasteriser has nothing to do.
    virtual void EndLogicFrame() {}
    // Before a scene is drawn: textures sent where the triangles are drawn
    // are checked to be still there (sent again when not); the software
    // rasteriser has nothing to do.
    virtual void PrepareFrame() {}
    virtual void SetBlending(bool enabled) { m_blending = enabled; }

    bool IsBlending() const { return m_blending; }

    // The drawers' switches (on at start): models and ground draw nothing
    // while theirs is off (the ground still finds the hover and clicked
    // tiles). The click-box mode of the model drawers' picking: 1, the
    // model's turned AABB, at start; 0 the bounds' box.
    void SetModelDrawing(bool enabled) { m_modelDrawing = enabled; }
    bool IsModelDrawing() const { return m_modelDrawing; }
    void SetGroundDrawing(bool enabled) { m_groundDrawing = enabled; }
    bool IsGroundDrawing() const { return m_groundDrawing; }
    void SetClickBoxMode(int32_t mode) { m_clickBoxMode = mode; }
    int32_t GetClickBoxMode() const { return m_clickBoxMode; }
    void SetTextureSource(RasterTextureSource* pSource) { m_pTextures = pSource; }
    RasterTextureSource* GetTextureSource() const { return m_pTextures; }

    void SetZoom(int32_t zoom) { m_zoom = zoom; }
    int32_t GetZoom() const { return m_zoom; }
    // The projection centre in target pixels.
    void SetCentre(int32_t x, int32_t y);
    // The centre back to the viewport's middle.
    void ResetCentre();
    int32_t GetCentreX() const { return m_centreX; }
    int32_t GetCentreY() const { return m_centreY; }

    // Stored clamped to the target; ApplyClipRect makes it the viewport.
    void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ApplyClipRect();

    // The far distance: tiles x TILE_DEPTH, saturated.
    void SetDrawDistance(int32_t tiles);
    int32_t GetDrawDistance() const { return m_drawDistance; }

    int32_t GetTargetWidth() const { return m_targetWidth; }
    int32_t GetTargetHeight() const { return m_targetHeight; }
    int32_t GetClipLeft() const { return m_clipLeft; }
    int32_t GetClipTop() const { return m_clipTop; }
    int32_t GetClipRight() const { return m_clipRight; }
    int32_t GetClipBottom() const { return m_clipBottom; }

    // Whether a corner's x lies outside the clip's columns.
    bool NeedsXClip(int32_t x0, int32_t x1, int32_t x2) const;
    // Whether the screen point lies in the triangle, edges included (the
    // pointer tests of picking).
    static bool Contains(const RasterTriangle& triangle, int64_t x, int64_t y);

protected:
    // A new target size: viewport, clip, stored clip and centre cover it.
    void ResetForTarget(int32_t width, int32_t height);

    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    int32_t m_clipLeft = 0;
    int32_t m_clipTop = 0;
    int32_t m_clipRight = 0;
    int32_t m_clipBottom = 0;
    int32_t m_storedLeft = 0;
    int32_t m_storedTop = 0;
    int32_t m_storedRight = 0;
    int32_t m_storedBottom = 0;
    int32_t m_centreX = 0;
    int32_t m_centreY = 0;
    int32_t m_zoom = DEFAULT_ZOOM;
    int32_t m_drawDistance = 25 * TILE_DEPTH;
    bool m_blending = true;
    bool m_modelDrawing = true;
    bool m_groundDrawing = true;
    int32_t m_clickBoxMode = 1;
    RasterTextureSource* m_pTextures = nullptr;
};

} // namespace zun::tidemark
