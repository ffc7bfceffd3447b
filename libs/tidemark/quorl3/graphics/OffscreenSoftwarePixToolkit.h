#pragma once
// The off-screen drawing toolkit: a software Pix2D and a software 3D
// rasteriser that draw into pixel arrays of the caller's size, for images
// the client renders for itself (the world map's squares, object pictures).
// Constructed bound to nothing; each SetCanvasSize makes a new zeroed array
// and binds both to it. They hold the only references, so the caller keeps
// the array alive by taking a reference of its own
// (GetPix2D().GetSharedPixels()) before it asks for another size. It has no screen: region invalidation and frame
// hand-off are errors of the caller.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"

namespace zun::tidemark {

class OffscreenSoftwarePixToolkit final : public PixToolkit {
public:
    // Canvases beyond these bind nothing, with a warning: the sizes follow
    // content (map zoom and extent).
    static constexpr int32_t MAX_SIDE = 16384;
    static constexpr uint64_t MAX_PIXELS = uint64_t(1) << 24;

    OffscreenSoftwarePixToolkit() = default;
    ~OffscreenSoftwarePixToolkit() override;

    Pix2D& GetPix2D() override { return m_pix2D; }
    Rasteriser3D& GetRasteriser3D() override { return m_rasteriser3D; }
    SoftwareRasteriser3D& GetSoftwareRasteriser3D() { return m_rasteriser3D; }
    // The scene drawer over the rasteriser, with its model drawer.
    SoftwareSceneDrawer& GetSceneDrawer() { return m_sceneDrawer; }
    // A product of 0 binds no pixels.
    void SetCanvasSize(int32_t width, int32_t height) override;
    [[noreturn]] void InvalidateRegion(int32_t x, int32_t y, int32_t width, int32_t height) override;
    [[noreturn]] void NextFrame() override;
    void SetMinimumSize(int32_t, int32_t) override {}
    void SetUIOnlyFrame() override {}

private:
    Pix2D m_pix2D;
    SoftwareRasteriser3D m_rasteriser3D;
    SoftwareSceneDrawer m_sceneDrawer{m_rasteriser3D};
};

} // namespace zun::tidemark
