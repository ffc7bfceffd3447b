#pragma once
// A drawing toolkit of the ported client: what the client draws its 2D
// layer into (and, with the 3D drawing, its scene). The on-screen toolkit
// hands its surface to the render bridge every frame; the off-screen one
// draws into plain pixel arrays (world-map images). The operations are in
// the order both toolkits share.

#include <cstdint>

namespace zun::tidemark {

class Pix2D;
class Rasteriser3D;

class PixToolkit {
public:
    virtual ~PixToolkit() = default;

    virtual Pix2D& GetPix2D() = 0;
    // The 3D rasteriser over the same canvas.
    virtual Rasteriser3D& GetRasteriser3D() = 0;
    // The canvas size: the on-screen toolkit stores it, the off-screen one
    // makes new pixels of that size to draw into.
    virtual void SetCanvasSize(int32_t width, int32_t height) = 0;
    // A changed area of the screen.
    virtual void InvalidateRegion(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Waits for the render side and binds the next frame's surface.
    virtual void NextFrame() = 0;
    virtual void SetMinimumSize(int32_t width, int32_t height) = 0;
    // The current frame has no 3D scene: only the 2D layer is drawn.
    virtual void SetUIOnlyFrame() = 0;
};

} // namespace zun::tidemark
