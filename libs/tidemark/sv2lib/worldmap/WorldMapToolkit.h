#pragma once
// The world map's drawing toolkit: one 2D surface and one rasteriser that
// square painting binds to the image it paints. Process-wide; logic thread
// only, bound to one image at a time.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"

namespace zun::tidemark {

struct WorldMapToolkit {
    static WorldMapToolkit& Instance();

    Pix2D m_pix;
    SoftwareRasteriser3D m_rasteriser;
};

} // namespace zun::tidemark
