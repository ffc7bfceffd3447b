#include "libs/tidemark/etrendercore/KVRRasteriser3D.h"

#include "libs/tidemark/etrendercore/ETRenderCore.h"

#include <cstdlib>
#include <utility>

namespace zun::tidemark {

namespace {

// The bridge draws what the software rasteriser would: a corner beyond the
// guard band drops the triangle.
bool KVRRasteriser3DInGuardBand(const RasterTriangle& triangle)
{
    for (const RasterVertex& corner : triangle.m_corners) {
        if (std::llabs(corner.m_x) > Rasteriser3D::GUARD_BAND || std::llabs(corner.m_y) > Rasteriser3D::GUARD_BAND) {
            return false;
        }
    }
    return true;
}

} // namespace

void KVRRasteriser3D::DrawTriangle(const RasterTriangle& triangle)
{
    if (m_clipRight <= m_clipLeft || m_clipBottom <= m_clipTop || !KVRRasteriser3DInGuardBand(triangle)) {
        return;
    }
    if (m_blending && triangle.m_opacity == 0) {
        return;
    }
    ETSceneTriangle& record = m_triangles.emplace_back();
    record.m_triangle = triangle;
    record.m_clip[0] = m_clipLeft;
    record.m_clip[1] = m_clipTop;
    record.m_clip[2] = m_clipRight;
    record.m_clip[3] = m_clipBottom;
    record.m_blending = m_blending;
    if (triangle.m_texture >= 0) {
        QueueTexture(triangle.m_texture);
    }
}

void KVRRasteriser3D::FillTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   uint32_t colour, uint8_t opacity)
{
    RasterTriangle triangle;
    const int32_t xs[3] = {x0, x1, x2};
    const int32_t ys[3] = {y0, y1, y2};
    for (int i = 0; i < 3; ++i) {
        triangle.m_corners[i].m_x = xs[i];
        triangle.m_corners[i].m_y = ys[i];
        // No depth: drawn flat, as the highlights over the scene are.
        triangle.m_corners[i].m_depth = 0;
        triangle.m_corners[i].m_colour = colour & 0xFFFFFF;
    }
    triangle.m_opacity = opacity;
    DrawTriangle(triangle);
}

void KVRRasteriser3D::QueueTexture(int32_t texture)
{
    if (m_pTextures == nullptr || m_sentTextures.count(texture) != 0) {
        return;
    }
    int32_t size = 0;
    bool opaque = false;
    const uint32_t* pTexels = m_pTextures->GetTexels(texture, size, opaque);
    // Not loaded yet (asked again next time), or a size the render side
    // cannot wrap: the corner colours are drawn, as in software.
    if (pTexels == nullptr || size <= 0 || size > 4096 || (size & (size - 1)) != 0) {
        return;
    }
    m_sentTextures.insert(texture);
    ETTextureUpdate& update = m_textureUpdates.emplace_back();
    update.m_texture = texture;
    update.m_size = size;
    update.m_opaque = opaque;
    update.m_texels.assign(pTexels, pTexels + size_t(size) * size_t(size));
}

void KVRRasteriser3D::EndLogicFrame()
{
    if (ETRenderCore* pCore = ETRenderCore::GetInstance()) {
        EndLogicFrame(*pCore);
    } else {
        m_triangles.clear();
        m_textureUpdates.clear();
    }
}

void KVRRasteriser3D::PrepareFrame()
{
    if (const ETRenderCore* pCore = ETRenderCore::GetInstance()) {
        PrepareFrame(*pCore);
    }
}

void KVRRasteriser3D::PrepareFrame(const ETRenderCore& core)
{
    // New GPU resources hold none of the textures sent before.
    const uint32_t generation = core.GetGPUResourceCreations();
    if (generation != m_gpuGeneration) {
        m_gpuGeneration = generation;
        m_sentTextures.clear();
    }
}

void KVRRasteriser3D::EndLogicFrame(ETRenderCore& core)
{
    PrepareFrame(core);
    ETFrameContent& content = core.GetLogicContent();
    // The frame's content was cleared at the hand-off; swapping keeps both
    // vectors' storage in use from frame to frame.
    content.m_triangles.clear();
    content.m_triangles.swap(m_triangles);
    for (ETTextureUpdate& update : m_textureUpdates) {
        content.m_textureUpdates.push_back(std::move(update));
    }
    m_textureUpdates.clear();
}

} // namespace zun::tidemark
