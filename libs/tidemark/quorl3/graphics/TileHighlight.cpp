#include "libs/tidemark/quorl3/graphics/TileHighlight.h"

#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

void TileHighlight::DrawSquare(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos,
                               int32_t yawSin, int32_t yawCos, int32_t fineX, int32_t fineZ, int32_t colour,
                               int32_t outlineWidth, int32_t fillAlpha, int32_t edgeMask)
{
    if (outlineWidth <= 0 && fillAlpha <= 0) {
        return;
    }
    Rasteriser3D& rasteriser = m_scene.GetRasteriser3D();
    const uint32_t rgb = ColourPalette::GetTable()[uint32_t(colour) & 0xFFFF] & 0xFFFFFF;
    // Corners SW, SE, NE, NW.
    const int64_t cornerX[4] = {fineX, int64_t(fineX) + SceneDrawer::TILE_SIZE, int64_t(fineX) + SceneDrawer::TILE_SIZE,
                                fineX};
    const int64_t cornerZ[4] = {fineZ, fineZ, int64_t(fineZ) + SceneDrawer::TILE_SIZE,
                                int64_t(fineZ) + SceneDrawer::TILE_SIZE};
    int32_t sx[4];
    int32_t sy[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t height = SceneDrawer::GroundHeight(world, level, cornerX[i], cornerZ[i]);
        int32_t depth = 0;
        if (!m_scene.Project(cornerX[i] - m_scene.GetCameraX(), height - m_scene.GetCameraY(),
                             cornerZ[i] - m_scene.GetCameraZ(), pitchSin, pitchCos, yawSin, yawCos, sx[i], sy[i],
                             depth)) {
            return;
        }
    }
    if (fillAlpha > 0) {
        const uint8_t opacity = uint8_t(std::min(fillAlpha, 255));
        rasteriser.FillTriangle(sx[2], sy[2], sx[3], sy[3], sx[1], sy[1], rgb, opacity);
        rasteriser.FillTriangle(sx[0], sy[0], sx[1], sy[1], sx[3], sy[3], rgb, opacity);
    }
    if (outlineWidth <= 0) {
        return;
    }
    const double halfWidth = double(std::min(outlineWidth, MAX_OUTLINE_WIDTH)) / 2.0;
    // Edge i runs from corner i to corner i + 1: south, east, north, west.
    for (int edge = 0; edge < 4; ++edge) {
        if ((edgeMask & (1 << edge)) == 0) {
            continue;
        }
        const int next = (edge + 1) % 4;
        const double dx = double(sx[next]) - sx[edge];
        const double dy = double(sy[next]) - sy[edge];
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length == 0.0) {
            continue;
        }
        // A band of the width along the edge, reaching half a width past
        // each end so that corners close.
        const double nx = -dy / length * halfWidth;
        const double ny = dx / length * halfWidth;
        const double ex = dx / length * halfWidth;
        const double ey = dy / length * halfWidth;
        auto at = [](double value) { return int32_t(std::lround(value)); };
        const int32_t ax = at(sx[edge] - ex + nx), ay = at(sy[edge] - ey + ny);
        const int32_t bx = at(sx[edge] - ex - nx), by = at(sy[edge] - ey - ny);
        const int32_t cx = at(sx[next] + ex - nx), cy = at(sy[next] + ey - ny);
        const int32_t qx = at(sx[next] + ex + nx), qy = at(sy[next] + ey + ny);
        rasteriser.FillTriangle(ax, ay, bx, by, cx, cy, rgb);
        rasteriser.FillTriangle(ax, ay, cx, cy, qx, qy, rgb);
    }
}

void TileHighlight::DrawFootprint(const TileHeights& world, int32_t level, const int32_t (&trig)[4], int64_t fineX,
                                  int64_t fineZ, int32_t sizeX, int32_t sizeZ, int32_t colour, int32_t outlineWidth,
                                  int32_t fillAlpha, bool everySquare)
{
    sizeX = std::clamp(sizeX, 1, MAX_FOOTPRINT);
    sizeZ = std::clamp(sizeZ, 1, MAX_FOOTPRINT);
    for (int32_t dz = 0; dz < sizeZ; ++dz) {
        for (int32_t dx = 0; dx < sizeX; ++dx) {
            int32_t mask = EDGE_SOUTH | EDGE_EAST | EDGE_NORTH | EDGE_WEST;
            if (!everySquare) {
                mask = (dz == 0 ? EDGE_SOUTH : 0) | (dx == sizeX - 1 ? EDGE_EAST : 0) |
                       (dz == sizeZ - 1 ? EDGE_NORTH : 0) | (dx == 0 ? EDGE_WEST : 0);
            }
            const int64_t x = fineX + int64_t(dx) * SceneDrawer::TILE_SIZE;
            const int64_t z = fineZ + int64_t(dz) * SceneDrawer::TILE_SIZE;
            if (x < INT32_MIN || x > INT32_MAX - SceneDrawer::TILE_SIZE || z < INT32_MIN ||
                z > INT32_MAX - SceneDrawer::TILE_SIZE) {
                continue;
            }
            DrawSquare(world, level, trig[0], trig[1], trig[2], trig[3], int32_t(x), int32_t(z), colour,
                       outlineWidth, fillAlpha, mask);
        }
    }
}

void TileHighlight::DrawLocSquares(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos,
                                   int32_t yawSin, int32_t yawCos, int32_t originX, int32_t originZ, int32_t sizeX,
                                   int32_t sizeZ, int32_t colour, int32_t outlineWidth, int32_t fillAlpha,
                                   bool everySquare)
{
    const int32_t trig[4] = {pitchSin, pitchCos, yawSin, yawCos};
    DrawFootprint(world, level, trig, int64_t(originX) * SceneDrawer::TILE_SIZE,
                  int64_t(originZ) * SceneDrawer::TILE_SIZE, sizeX, sizeZ, colour, outlineWidth, fillAlpha,
                  everySquare);
}

void TileHighlight::DrawCentredSquares(const TileHeights& world, int32_t level, int32_t pitchSin, int32_t pitchCos,
                                       int32_t yawSin, int32_t yawCos, int32_t fineCentreX, int32_t fineCentreZ,
                                       int32_t sizeX, int32_t sizeZ, int32_t colour, int32_t outlineWidth,
                                       int32_t fillAlpha, bool everySquare)
{
    const int32_t trig[4] = {pitchSin, pitchCos, yawSin, yawCos};
    const int32_t clampedX = std::clamp(sizeX, 1, MAX_FOOTPRINT);
    const int32_t clampedZ = std::clamp(sizeZ, 1, MAX_FOOTPRINT);
    DrawFootprint(world, level, trig, int64_t(fineCentreX) - int64_t(clampedX) * SceneDrawer::TILE_SIZE / 2,
                  int64_t(fineCentreZ) - int64_t(clampedZ) * SceneDrawer::TILE_SIZE / 2, clampedX, clampedZ, colour,
                  outlineWidth, fillAlpha, everySquare);
}

} // namespace zun::tidemark
