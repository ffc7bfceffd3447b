#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"

#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"

#include <algorithm>

namespace zun::tidemark {

SceneDrawer::SceneDrawer(Rasteriser3D& rasteriser) : m_rasteriser(rasteriser), m_modelDrawer(rasteriser)
{
    m_modelDrawer.SetMousePick(&m_pick);
}

void SceneDrawer::BeginFrame(int32_t cycle)
{
    m_hoverX = -1;
    m_hoverZ = -1;
    m_modelDrawer.SetFrame(cycle);
}

void SceneDrawer::SetCamera(int32_t x, int32_t y, int32_t z)
{
    m_cameraX = x;
    m_cameraY = y;
    m_cameraZ = z;
}

int32_t SceneDrawer::GroundHeight(const TileHeights& world, int32_t level, int64_t fineX, int64_t fineZ)
{
    const int64_t tileX = fineX >> 7;
    const int64_t tileZ = fineZ >> 7;
    if (tileX < INT32_MIN + 1 || tileX > INT32_MAX - 1 || tileZ < INT32_MIN + 1 || tileZ > INT32_MAX - 1) {
        return 0;
    }
    const int64_t fx = fineX & 127;
    const int64_t fz = fineZ & 127;
    const int32_t x = int32_t(tileX);
    const int32_t z = int32_t(tileZ);
    const int64_t south = (int64_t(world.GetCornerHeight(level, x, z)) * (128 - fx) +
                           int64_t(world.GetCornerHeight(level, x + 1, z)) * fx) >> 7;
    const int64_t north = (int64_t(world.GetCornerHeight(level, x, z + 1)) * (128 - fx) +
                           int64_t(world.GetCornerHeight(level, x + 1, z + 1)) * fx) >> 7;
    return int32_t((south * (128 - fz) + north * fz) >> 7);
}

void SceneDrawer::RequestClick(int32_t x, int32_t y)
{
    m_clickPending = true;
    m_clickX = x;
    m_clickY = y;
    m_clickedX = -1;
    m_clickedZ = -1;
    m_clickedLevel = -1;
}

bool SceneDrawer::Project(int64_t x, int64_t y, int64_t z, int32_t pitchSin, int32_t pitchCos, int32_t yawSin,
                          int32_t yawCos, int32_t& screenX, int32_t& screenY, int32_t& depth) const
{
    const int64_t ps = std::clamp<int64_t>(pitchSin, -65536, 65536);
    const int64_t pc = std::clamp<int64_t>(pitchCos, -65536, 65536);
    const int64_t ys = std::clamp<int64_t>(yawSin, -65536, 65536);
    const int64_t yc = std::clamp<int64_t>(yawCos, -65536, 65536);
    const int64_t turnedX = (z * ys + x * yc) >> 16;
    const int64_t turnedZ = (z * yc - x * ys) >> 16;
    const int64_t viewY = (y * pc - turnedZ * ps) >> 16;
    const int64_t viewZ = (y * ps + turnedZ * pc) >> 16;
    if (viewZ < Rasteriser3D::NEAR_DEPTH || viewZ > INT32_MAX) {
        return false;
    }
    const int64_t zoom = m_rasteriser.GetZoom();
    constexpr int64_t LIMIT = int64_t(1) << 30;
    screenX = int32_t(std::clamp<int64_t>(m_rasteriser.GetCentreX() + turnedX * zoom / viewZ, -LIMIT, LIMIT));
    screenY = int32_t(std::clamp<int64_t>(m_rasteriser.GetCentreY() + viewY * zoom / viewZ, -LIMIT, LIMIT));
    depth = int32_t(viewZ);
    return true;
}

int32_t SceneDrawer::MappedTextureSize(int32_t texture) const
{
    if (texture < 0 || m_rasteriser.GetTextureSource() == nullptr) {
        return 0;
    }
    int32_t size = 0;
    bool opaque = true;
    if (m_rasteriser.GetTextureSource()->GetTexels(texture, size, opaque) == nullptr) {
        return 0;
    }
    return size;
}

uint32_t SceneDrawer::GroundColour(int32_t colour, int32_t texture, int32_t textureSize)
{
    const uint32_t* pPalette = ColourPalette::GetTable();
    if (texture >= 0) {
        const uint32_t lightness = uint32_t(colour) & 0x7F;
        return textureSize > 0 ? std::min<uint32_t>(lightness * 2, 255) * 0x010101u : pPalette[lightness] & 0xFFFFFF;
    }
    return pPalette[uint32_t(colour) & 0xFFFF] & 0xFFFFFF;
}

void SceneDrawer::DrawGroundTriangle(const RasterTriangle& triangle, int32_t level, int32_t x, int32_t z)
{
    if (m_rasteriser.IsGroundDrawing()) {
        m_rasteriser.DrawTriangle(triangle);
    }
    if (m_pick.IsEnabled() && Rasteriser3D::Contains(triangle, m_pick.GetMouseX(), m_pick.GetMouseY())) {
        m_hoverX = x;
        m_hoverZ = z;
    }
    if (m_clickPending && Rasteriser3D::Contains(triangle, m_clickX, m_clickY)) {
        m_clickedX = x;
        m_clickedZ = z;
        m_clickedLevel = level;
    }
}

void SceneDrawer::DrawPlainTile(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos,
                                int32_t yawSin, int32_t yawCos, int32_t x, int32_t z, int32_t colourSW,
                                int32_t colourSE, int32_t colourNE, int32_t colourNW, int32_t texture,
                                int32_t opacity)
{
    if (colourSW == HIDDEN_COLOUR || opacity <= 0) {
        return;
    }
    // Corners in the order SW, SE, NE, NW.
    const int32_t cornerX[4] = {x, x + 1, x + 1, x};
    const int32_t cornerZ[4] = {z, z, z + 1, z + 1};
    const int32_t colours[4] = {colourSW, colourSE, colourNE, colourNW};
    const int32_t textureSize = MappedTextureSize(texture);
    RasterVertex corners[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t worldX = int64_t(cornerX[i]) * TILE_SIZE - m_cameraX;
        const int64_t worldY = int64_t(world.GetCornerHeight(level, cornerX[i], cornerZ[i])) - m_cameraY;
        const int64_t worldZ = int64_t(cornerZ[i]) * TILE_SIZE - m_cameraZ;
        // A tile reaching before the near plane is left out: the camera
        // stands above the ground, so only tiles under it do.
        if (!Project(worldX, worldY, worldZ, pitchSin, pitchCos, yawSin, yawCos, corners[i].m_x, corners[i].m_y,
                     corners[i].m_depth)) {
            return;
        }
        corners[i].m_colour = GroundColour(colours[i], texture, textureSize);
        // The texture lies north up: north-west at its origin.
        corners[i].m_u = float(i == 1 || i == 2 ? textureSize : 0);
        corners[i].m_v = float(i == 0 || i == 1 ? textureSize : 0);
    }
    const int triangles[2][3] = {{2, 3, 1}, {0, 1, 3}};
    for (const auto& indices : triangles) {
        RasterTriangle triangle;
        for (int i = 0; i < 3; ++i) {
            triangle.m_corners[i] = corners[indices[i]];
        }
        triangle.m_texture = textureSize > 0 ? texture : -1;
        triangle.m_opacity = uint8_t(std::min(opacity, 255));
        DrawGroundTriangle(triangle, level, x, z);
    }
}

void SceneDrawer::DrawShapedTile(const TileHeights& /*world*/, const GroundTileModel& model, int32_t level,
                                 int32_t pitchSin, int32_t pitchCos, int32_t yawSin, int32_t yawCos, int32_t x,
                                 int32_t z)
{
    const int32_t vertexCount = model.GetVertexCount();
    const int32_t faceCount = model.GetFaceCount();
    if (vertexCount > GroundTileModel::MAX_POINTS || model.m_vertexY.size() < uint64_t(vertexCount) ||
        model.m_vertexZ.size() < uint64_t(vertexCount) || model.m_faceVertexB.size() < uint64_t(faceCount) ||
        model.m_faceVertexC.size() < uint64_t(faceCount) || model.m_faceColourA.size() < uint64_t(faceCount) ||
        model.m_faceColourB.size() < uint64_t(faceCount) || model.m_faceColourC.size() < uint64_t(faceCount) ||
        (!model.m_faceTexture.empty() && model.m_faceTexture.size() < uint64_t(faceCount))) {
        return;
    }
    // The square's south-west corner, where the texture's south-west lies.
    const int64_t originX = int64_t(x) * TILE_SIZE;
    const int64_t originZ = int64_t(z) * TILE_SIZE;
    RasterVertex points[GroundTileModel::MAX_POINTS];
    for (int32_t i = 0; i < vertexCount; ++i) {
        // As for plain tiles: a tile reaching before the near plane is left
        // out.
        if (!Project(int64_t(model.m_vertexX[i]) - m_cameraX, int64_t(model.m_vertexY[i]) - m_cameraY,
                     int64_t(model.m_vertexZ[i]) - m_cameraZ, pitchSin, pitchCos, yawSin, yawCos, points[i].m_x,
                     points[i].m_y, points[i].m_depth)) {
            return;
        }
    }
    int32_t sizedTexture = -1;
    int32_t textureSize = 0;
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t vertices[3] = {model.m_faceVertexA[f], model.m_faceVertexB[f], model.m_faceVertexC[f]};
        const int32_t colours[3] = {model.m_faceColourA[f], model.m_faceColourB[f], model.m_faceColourC[f]};
        bool drawn = true;
        for (int32_t k = 0; k < 3; ++k) {
            drawn = drawn && vertices[k] >= 0 && vertices[k] < vertexCount && colours[k] != HIDDEN_COLOUR;
        }
        if (!drawn) {
            continue;
        }
        const int32_t texture = model.GetFaceTexture(f);
        if (texture >= 0 && texture != sizedTexture) {
            sizedTexture = texture;
            textureSize = MappedTextureSize(texture);
        }
        const int32_t size = texture >= 0 ? textureSize : 0;
        RasterTriangle triangle;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t v = vertices[k];
            RasterVertex& corner = triangle.m_corners[k];
            corner = points[v];
            corner.m_colour = GroundColour(colours[k], texture, size);
            // North up, as on plain tiles: the texture's origin at the
            // square's north-west corner.
            const int64_t east = int64_t(model.m_vertexX[v]) - originX;
            const int64_t south = originZ + TILE_SIZE - int64_t(model.m_vertexZ[v]);
            corner.m_u = float(east) * float(size) / float(TILE_SIZE);
            corner.m_v = float(south) * float(size) / float(TILE_SIZE);
        }
        triangle.m_texture = size > 0 ? texture : -1;
        DrawGroundTriangle(triangle, level, x, z);
    }
}

} // namespace zun::tidemark
