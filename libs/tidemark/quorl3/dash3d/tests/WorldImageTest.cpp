// A small scene drawn through World::Draw and the software scene drawer,
// against a reference image: ground with a raised middle, a shaped tile, a
// wall, a loc standing on the middle and a tile highlight.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using zun::tidemark::HighlightRecord;
using zun::tidemark::ModelLit;
using zun::tidemark::ModelSource;
using zun::tidemark::OffscreenSoftwarePixToolkit;
using zun::tidemark::TypeCode;
using zun::tidemark::World;

constexpr int32_t IMAGE_SIZE = 10;

// A box of the given half width and height standing on its origin, one
// flat colour per side.
vmk::shared_ptr<ModelSource> Box(int32_t half, int32_t height, const int32_t (&colours)[6])
{
    vmk::shared_ptr<ModelLit> model = ModelLit::Create();
    model->m_vertexCount = 8;
    model->m_vertexX = ModelLit::IntArray(8);
    model->m_vertexY = ModelLit::IntArray(8);
    model->m_vertexZ = ModelLit::IntArray(8);
    for (int32_t i = 0; i < 8; ++i) {
        model->m_vertexX[i] = (i & 1) ? half : -half;
        model->m_vertexY[i] = (i & 2) ? 0 : -height;
        model->m_vertexZ[i] = (i & 4) ? half : -half;
    }
    const int32_t sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const int32_t normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    model->m_faceCount = 12;
    for (ModelLit::IntArray* pArray : {&model->m_faceA, &model->m_faceB, &model->m_faceC, &model->m_faceColourA,
                                       &model->m_faceColourB, &model->m_faceColourC}) {
        *pArray = ModelLit::IntArray(12);
    }
    auto vertex = [&](int32_t i, int axis) {
        return axis == 0 ? model->m_vertexX[i] : (axis == 1 ? model->m_vertexY[i] : model->m_vertexZ[i]);
    };
    for (int32_t side = 0; side < 6; ++side) {
        for (int32_t part = 0; part < 2; ++part) {
            const int32_t face = side * 2 + part;
            int32_t a = sides[side][0];
            int32_t b = sides[side][1 + part];
            int32_t c = sides[side][2 + part];
            int64_t u[3];
            int64_t v[3];
            for (int k = 0; k < 3; ++k) {
                u[k] = vertex(b, k) - vertex(a, k);
                v[k] = vertex(c, k) - vertex(a, k);
            }
            const int64_t cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            if (cross[0] * normals[side][0] + cross[1] * normals[side][1] + cross[2] * normals[side][2] < 0) {
                std::swap(b, c);
            }
            model->m_faceA[face] = a;
            model->m_faceB[face] = b;
            model->m_faceC[face] = c;
            model->m_faceColourA[face] = colours[side];
            model->m_faceColourC[face] = -1;
        }
    }
    model->CalculateBounds();
    return vmk::static_pointer_cast<ModelSource>(model);
}

TEST(WorldImageTest, ASmallSceneMatchesTheReferenceImage)
{
    zun::tidemark::ColourPalette::SetBrightness(0.8);
    // Corner heights: the middle of the 3 x 3 patch at x 3..5, z 6..8 raised.
    std::vector<int32_t> heights(size_t(IMAGE_SIZE + 1) * (IMAGE_SIZE + 1), 0);
    for (int32_t x : {4, 5}) {
        for (int32_t z : {7, 8}) {
            heights[size_t(x * (IMAGE_SIZE + 1) + z)] = -60;
        }
    }
    OffscreenSoftwarePixToolkit toolkit;
    toolkit.SetCanvasSize(128, 96);
    toolkit.GetRasteriser3D().SetZoom(400);
    World world(1, IMAGE_SIZE, IMAGE_SIZE, 25, heights.data(), &toolkit.GetRasteriser3D());
    const int32_t baseY[9] = {1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300, 1300};
    ASSERT_TRUE(World::InitVisibility(baseY, 9, 500, 800, 128, 96));

    auto at = [&](int32_t x, int32_t z) { return heights[size_t(x * (IMAGE_SIZE + 1) + z)]; };
    for (int32_t x = 3; x <= 5; ++x) {
        for (int32_t z = 6; z <= 8; ++z) {
            const int32_t base = (((x * 9 + z * 5) % 60) << 10) | (4 << 7);
            const int32_t shape = x == 5 && z == 6 ? 2 : 0;
            const int32_t sand = (7 << 10) | (3 << 7) | 90;
            world.SetTile(0, x, z, shape, 1, -1, at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1), base | 50,
                          base | 70, base | 90, base | 60, sand, sand, sand, sand, 0x208020, 0xC0C080);
        }
    }
    const int32_t stone[6] = {40, 50, 60, 70, 45, 55};
    const int32_t red[6] = {(0 << 10) | (6 << 7) | 50, (0 << 10) | (6 << 7) | 60, (0 << 10) | (6 << 7) | 70,
                            (0 << 10) | (6 << 7) | 80, (0 << 10) | (6 << 7) | 55, (0 << 10) | (6 << 7) | 65};
    // A wall along the west edge of (3, 8) and a loc on the raised middle.
    ASSERT_TRUE(world.AddWall(0, 3, 8, 0, Box(64, 120, stone), {}, 1, 0, TypeCode::MakeLoc(3, 8, 0, false, 1, 0), 0));
    ASSERT_TRUE(world.AddLoc(0, 4, 7, -60, 1, 1, Box(40, 90, red), 0, TypeCode::MakeLoc(4, 7, 0, false, 2, 2), 10));
    HighlightRecord outline;
    outline.m_colour = (10 << 10) | (7 << 7) | 90;
    outline.m_outlineWidth = 1;
    outline.m_flags = HighlightRecord::FLAG_TILE_OUTLINE;
    world.SetSquareHighlight(0, 3, 6, outline);

    toolkit.GetSceneDrawer().BeginFrame(1);
    world.Draw(toolkit.GetSceneDrawer(), 3 * 128 + 300, -1300, 6 * 128 - 700, 316, 40, 0);
    world.FlushDeferredHighlights();

    const zun::tidemark::Pix2D& pix = toolkit.GetPix2D();
    const zun::golden::Image image =
        zun::tidemark::testcanvas::ImageOfPixels(pix.GetPixels(), pix.GetWidth(), pix.GetHeight());
    EXPECT_TRUE(zun::golden::MatchesGolden("scene/world-small-scene", image, 0));
}

} // namespace
