#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"

#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/vmk/FatalError.h"

#include <utility>

namespace zun::tidemark {

OffscreenSoftwarePixToolkit::~OffscreenSoftwarePixToolkit()
{
    m_pix2D.SetBuffer(SharedPixels(), 0, 0);
    m_rasteriser3D.SetTarget(SharedPixels(), 0, 0);
}

void OffscreenSoftwarePixToolkit::SetCanvasSize(int32_t width, int32_t height)
{
    const uint64_t count = (width > 0 && height > 0) ? uint64_t(width) * uint64_t(height) : 0;
    if (count > MAX_PIXELS || width > MAX_SIDE || height > MAX_SIDE) {
        g_graphicsWarnings.Warn("off-screen canvas of %d x %d refused", width, height);
        m_pix2D.SetBuffer(SharedPixels(), 0, 0);
        m_rasteriser3D.SetTarget(SharedPixels(), 0, 0);
        return;
    }
    if (count == 0) {
        m_pix2D.SetBuffer(SharedPixels(), 0, 0);
        m_rasteriser3D.SetTarget(SharedPixels(), 0, 0);
        return;
    }
    SharedPixels pixels = MakeSharedPixels(count);
    m_pix2D.SetBuffer(pixels, width, height);
    m_rasteriser3D.SetTarget(std::move(pixels), width, height);
}

void OffscreenSoftwarePixToolkit::InvalidateRegion(int32_t, int32_t, int32_t, int32_t)
{
    ZUN_FATAL_ERROR("What part of \"Offscreen\" do you not understand?");
}

void OffscreenSoftwarePixToolkit::NextFrame()
{
    ZUN_FATAL_ERROR("What part of \"Offscreen\" do you not understand?");
}

} // namespace zun::tidemark
