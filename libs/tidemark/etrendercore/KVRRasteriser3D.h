#pragma once
// The render bridge's 3D rasteriser: records the drawers' screen-space
// triangles (with the clip and blending they were drawn under) for the
// render side, which draws them through the render device in submission
// order under the frame's canvas. It keeps the same viewport, clip and
// projection state as the software rasteriser, over a target of the canvas
// size.
//
// Textures: the first time a frame maps a texture (and again after
// InvalidateTextures, or once the render side made new GPU resources) its
// texels and parameters are queued; EndLogicFrame hands the frame's
// triangles and queued textures to the render core's logic half.
//
// Switches (on at start): model drawing and ground drawing; the click-box
// mode of the model drawer (1, the turned AABB, at start). Logic thread
// only.

#include "libs/tidemark/etrendercore/ETFrameData.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace zun::tidemark {

class ETRenderCore;

class KVRRasteriser3D final : public Rasteriser3D {
public:
    KVRRasteriser3D() = default;

    // The canvas size: viewport, clip and centre cover it.
    void SetTargetSize(int32_t width, int32_t height) { ResetForTarget(width, height); }

    void DrawTriangle(const RasterTriangle& triangle) override;
    void FillTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                      uint8_t opacity = 255) override;
    // Hands the frame's triangles and queued textures to the published
    // render core (dropped without one) and starts the next frame.
    void EndLogicFrame() override;
    // The same into a given core.
    void EndLogicFrame(ETRenderCore& core);
    // Textures sent before the render side made new GPU resources are sent
    // again.
    void PrepareFrame() override;
    void PrepareFrame(const ETRenderCore& core);

    // Every texture the scene maps is sent again (new texels after a
    // brightness change).
    void InvalidateTextures() { m_sentTextures.clear(); }

    const std::vector<ETSceneTriangle>& GetTriangles() const { return m_triangles; }
    const std::vector<ETTextureUpdate>& GetQueuedTextures() const { return m_textureUpdates; }

private:
    void QueueTexture(int32_t texture);

    std::vector<ETSceneTriangle> m_triangles;
    std::vector<ETTextureUpdate> m_textureUpdates;
    std::unordered_set<int32_t> m_sentTextures;
    uint32_t m_gpuGeneration = 0;
};

} // namespace zun::tidemark
