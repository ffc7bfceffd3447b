#pragma once
// The software 3D rasteriser: fills the drawers' screen-space triangles into
// a bound array of 32-bit ARGB pixels (flat and Gouraud colours,
// perspective-correct textures, blending by the face's opacity). It draws
// object pictures, interface models and the world map, and it is the
// reference the tests hold the render device's drawing to.
//
// Fill rule: a pixel is covered when its centre lies inside the triangle;
// centres on an edge belong to the triangle whose interior lies below a
// horizontal edge or right of the edge otherwise (top-left rule), so
// triangles sharing an edge cover every pixel along it exactly once. Both
// windings fill; culling is the drawers' business.
//
// Written pixels are opaque (alpha 0xFF) unless composed at an opacity below
// 255 with blending on, the rule of the 2D surface.

#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"

#include <cstdint>

namespace zun::tidemark {

class SoftwareRasteriser3D final : public Rasteriser3D {
public:
    SoftwareRasteriser3D() = default;
    ~SoftwareRasteriser3D() override;

    // Binds width x height pixels of `pixels` (which must hold that many)
    // and resets viewport, clip and centre to the whole target; the row
    // table grows to the height. An empty array or a size of 0 binds
    // nothing. The rasteriser holds a reference to the pixels.
    void SetTarget(SharedPixels pixels, int32_t width, int32_t height);
    const SharedPixels& GetTargetPixels() const { return m_pixels; }
    uint32_t* GetPixels() { return m_pData; }

    void DrawTriangle(const RasterTriangle& triangle) override;
    void FillTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                      uint8_t opacity = 255) override;

    // Whether textured spans may run four pixels at a time where the
    // processor can (the default); off, every pixel takes the plain loop.
    // The pixels are the same: tests compare the two.
    static void SetWideSpans(bool allowed);

private:
    SharedPixels m_pixels;
    uint32_t* m_pData = nullptr;
    // Offset of each row's first pixel.
    PixelArray m_rowStarts;
};

} // namespace zun::tidemark
