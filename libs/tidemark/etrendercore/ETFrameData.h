#pragma once
// One half of the render bridge's double-buffered frame data: what the
// logic thread writes during its frame and the main thread reads after the
// frame hand-off. The logic thread owns the logic half, the main thread the
// render half; they change hands only at the frame barrier.
//
// The scalar state (window requests, canvas, fog, sky box) carries over from
// one logic frame to the next; the frame's content (the scene's triangles,
// the texture updates, the UI pixels) is the frame's own.

#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"

#include <cstdint>
#include <vector>

namespace zun::tidemark {

// New texels of a texture the scene maps (size x size ARGB, size a power of
// two), and its parameters.
struct ETTextureUpdate {
    int32_t m_texture = -1;
    int32_t m_size = 0;
    bool m_opaque = false;
    std::vector<uint32_t> m_texels;
};

// A scene triangle as submitted, with the clip it was drawn under (left and
// top inclusive, right and bottom exclusive, canvas pixels) and whether
// blending was on.
struct ETSceneTriangle {
    RasterTriangle m_triangle;
    int32_t m_clip[4] = {0, 0, 0, 0};
    bool m_blending = true;
};

// A rectangle of canvas pixels: left and top inclusive, right and bottom
// exclusive.
struct ETCanvasRect {
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
};

// What one logic frame hands the main thread to draw.
struct ETFrameContent {
    // The scene's triangles in submission order, in canvas pixels.
    std::vector<ETSceneTriangle> m_triangles;
    std::vector<ETTextureUpdate> m_textureUpdates;
    // The canvas the UI was drawn into (canvas width x height), or empty.
    SharedPixels m_uiPixels;
    int32_t m_uiWidth = 0;
    int32_t m_uiHeight = 0;
    // The frame has no 3D scene.
    bool m_uiOnly = false;
    // The UI pixels are those of the frame handed over before this one.
    bool m_uiUnchanged = false;
    // While m_uiChangesKnown: the areas of the canvas whose pixels may differ
    // from those of the frame handed over before this one (inside the
    // canvas; every other pixel is the same). Unknown: the whole canvas.
    std::vector<ETCanvasRect> m_uiChanges;
    bool m_uiChangesKnown = false;

    void Clear()
    {
        m_triangles.clear();
        m_textureUpdates.clear();
        m_uiPixels = SharedPixels();
        m_uiWidth = 0;
        m_uiHeight = 0;
        m_uiOnly = false;
        m_uiUnchanged = false;
        m_uiChanges.clear();
        m_uiChangesKnown = false;
    }
};

struct ETFrameData {
    // m_windowRequests: one mask of the window changes the main thread
    // applies, in the order of the values.
    static constexpr uint32_t REQUEST_WINDOW_SIZE = 1;  // m_requestedWidth x m_requestedHeight
    static constexpr uint32_t REQUEST_WINDOWED = 2;     // leave full screen
    static constexpr uint32_t REQUEST_TOPMOST = 4;      // m_windowTopmost
    static constexpr uint32_t REQUEST_CANVAS_SIZE = 8;  // m_canvasWidth x m_canvasHeight
    static constexpr uint32_t REQUEST_FULLSCREEN = 16;  // m_fullscreen
    static constexpr uint32_t REQUEST_ALL = 31;

    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    uint32_t m_windowRequests = 0;
    uint8_t m_windowTopmost = 0;
    uint8_t m_fullscreen = 0;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    // The logic frame's number, counted by the hand-off.
    uint64_t m_frameNumber = 0;

    // Where the canvas lies on the screen (screen pixels) and the screen's
    // size; the UI layer is drawn while visible, filtered from quality 1.
    int32_t m_canvasOffsetX = 0;
    int32_t m_canvasOffsetY = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    bool m_uiVisible = true;
    int32_t m_uiQuality = 0;

    // Fog (docs/render-bridge.md): intensity 0..1 at the distance (view
    // depth); a distance of 0 or less draws no fog.
    float m_fogIntensity = 0.0f;
    int32_t m_fogDistance = 0;
    // The sky box: the clear colour (RGBA) while enabled, black otherwise.
    uint8_t m_skyboxColour[4] = {0, 0, 0, 255};
    bool m_skyboxEnabled = false;

    bool HasWindowSizeRequest() const { return (m_windowRequests & REQUEST_WINDOW_SIZE) != 0; }
};

} // namespace zun::tidemark
