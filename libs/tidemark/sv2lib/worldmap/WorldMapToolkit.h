#pragma once
// The world map's drawing toolkit: one off-screen software toolkit whose 2D
// surface and rasteriser square painting binds to the image it paints.
// Process-wide; logic thread only, bound to one image at a time.
//
// Made on the heap at first use and never destroyed: painting may run from
// code that outlives this unit's statics (exit-time teardown of other
// modules), and first use is safe whatever order static initialisation
// takes. The 2D surface is taken from the toolkit once, when it is made.

#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"

namespace zun::tidemark {

struct WorldMapToolkit {
    static WorldMapToolkit& Instance();

    OffscreenSoftwarePixToolkit& m_toolkit;
    Pix2D& m_pix;
    SoftwareRasteriser3D& m_rasteriser;
};

} // namespace zun::tidemark
