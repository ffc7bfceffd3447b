#pragma once
// Draws a frame of the render bridge through the render device, on the
// main thread inside a frame of the render-thread context: uploads the
// frame's texture updates, clears the drawable to the sky-box colour (black
// without it), draws the scene's triangles in submission order (no depth
// test: the drawers hand them over back to front) with their textures,
// blending, clips and fog, unless the frame is UI-only, then the canvas over
// them by the canvas alpha rule, scaled to the screen at the canvas offset
// (nearest texels at UI quality 0, filtered above), while the UI is
// visible. Presenting stays with the application's frame.
//
// Canvas pixels map to drawable pixels as the screen size over the canvas
// size (the scene's triangles are in canvas pixels too); without a screen
// size the drawable's is used, and without UI pixels the canvas is the
// screen. Owned by the render core's GPU resources; made and released with
// the render context locked.

#include "libs/tidemark/etrendercore/ETFrameData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zun {
class RGBAImage;
}

namespace zun::tidemark {

// The canvas alpha rule, applied to the canvas's pixels as they go up: a
// pixel of 0 stays clear, a non-zero pixel whose alpha byte is 0 (a palette
// colour) becomes opaque, any other alpha is the pixel's opacity. Done there
// rather than in the canvas's pixel stage, so that the stage is a plain
// texel fetch: a software rasteriser draws that through its copying path,
// about three times faster than a stage that computes, and the pass costs
// a fraction of the difference. `pOut` may be `pPixels`.
void KVRApplyCanvasAlphaRule(const uint32_t* pPixels, uint32_t* pOut, size_t count);

class KVRFrameCompositor {
public:
    KVRFrameCompositor();
    ~KVRFrameCompositor();
    KVRFrameCompositor(const KVRFrameCompositor&) = delete;
    KVRFrameCompositor& operator=(const KVRFrameCompositor&) = delete;

    // The programs (from the shader library's sources), states and buffers;
    // false when a program does not build.
    bool Create();
    // Draws the frame; the content's texture updates are used up. True when
    // it drew. A frame that would draw again what the drawable holds draws
    // nothing (false), unless `redraw`: the frame that follows the one drawn
    // last, with the same UI pixels (ETFrameContent::m_uiUnchanged), no
    // scene in either, no texture updates, and the same placement, UI
    // switches, fog, sky box and drawable size.
    bool Draw(const ETFrameData& frame, ETFrameContent& content, bool redraw = false);
    // The drawable's pixels as an image (rows top-down); false outside a
    // frame or without a drawable.
    bool Capture(RGBAImage& image);

    // Textures held, by the scene's texture ids.
    uint32_t GetTextureCount() const;

private:
    struct Resources;
    std::unique_ptr<Resources> m_pResources;
};

} // namespace zun::tidemark
