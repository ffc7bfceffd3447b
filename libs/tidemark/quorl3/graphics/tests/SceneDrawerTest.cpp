#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TileHighlight.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using zun::tidemark::OffscreenSoftwarePixToolkit;
using zun::tidemark::RasterTextureSource;
using zun::tidemark::SceneDrawer;
using zun::tidemark::TileHeights;
using zun::tidemark::TileHighlight;
using zun::tidemark::Trig;

// A 4 x 4 corner grid (3 x 3 tiles) with a raised middle.
class SmallWorld final : public TileHeights {
public:
    int32_t GetCornerHeight(int32_t level, int32_t x, int32_t z) const override
    {
        if (level != 0 || x < 0 || z < 0 || x > 3 || z > 3) {
            return 0;
        }
        return (x == 1 || x == 2) && (z == 1 || z == 2) ? -60 : 0;
    }
};

class GrassTexture final : public RasterTextureSource {
public:
    GrassTexture()
    {
        for (int32_t i = 0; i < 64 * 64; ++i) {
            m_texels[i] = ((i % 64) / 4 + (i / 64) / 4) % 3 == 0 ? 0xFF60C040u : 0xFF308020u;
        }
    }
    const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) override
    {
        size = 64;
        opaque = true;
        return texture == 3 ? m_texels : nullptr;
    }

private:
    uint32_t m_texels[64 * 64];
};

constexpr int32_t PITCH = 316;
constexpr int32_t YAW = 40;
constexpr int32_t CAMERA_X = 300;
constexpr int32_t CAMERA_Y = -1300;
constexpr int32_t CAMERA_Z = -700;

struct Scene {
    Scene()
    {
        toolkit.SetCanvasSize(128, 96);
        toolkit.GetRasteriser3D().SetTextureSource(&grass);
        toolkit.GetRasteriser3D().SetZoom(400);
        scene().SetCamera(CAMERA_X, CAMERA_Y, CAMERA_Z);
    }
    SceneDrawer& scene() { return toolkit.GetSceneDrawer(); }
    void DrawGround()
    {
        const int32_t* pSin = Trig::GetSinTable();
        const int32_t* pCos = Trig::GetCosTable();
        for (int32_t z = 2; z >= 0; --z) {
            for (int32_t x = 0; x < 3; ++x) {
                const int32_t base = ((x * 9 + z * 5) << 10) | (4 << 7);
                int32_t texture = -1;
                int32_t colourSW = base | 50;
                if (x == 2 && z == 2) {
                    colourSW = SceneDrawer::HIDDEN_COLOUR;
                }
                if (x == 0 && z == 2) {
                    texture = 3;
                }
                scene().DrawPlainTile(world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], x, z, colourSW,
                                      base | 70, base | 90, base | 60, texture, 255);
            }
        }
    }

    OffscreenSoftwarePixToolkit toolkit;
    GrassTexture grass;
    SmallWorld world;
};

TEST(SceneDrawerTest, GroundAndHighlightsMatchTheReferenceImage)
{
    // The palette follows the brightness option; the image is made at 0.8.
    zun::tidemark::ColourPalette::SetBrightness(0.8);
    Scene scene;
    scene.scene().BeginFrame(1);
    scene.DrawGround();
    TileHighlight highlight(scene.scene());
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    const int32_t yellow = (10 << 10) | (7 << 7) | 90;
    const int32_t white = 127;
    // One square with every edge, one filled with two edges, a loc's 2 x 1
    // footprint outlined outside only, and a centred one with every square.
    highlight.DrawSquare(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 0, 0, yellow, 2, 0, 15);
    highlight.DrawSquare(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 256, 0, white, 1, 120,
                         TileHighlight::EDGE_NORTH | TileHighlight::EDGE_WEST);
    highlight.DrawLocSquares(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 1, 1, 2, 1, white, 3, 0,
                             false);
    highlight.DrawCentredSquares(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 128, 384 - 64, 2,
                                 1, yellow, 1, 60, true);
    const zun::tidemark::Pix2D& pix = scene.toolkit.GetPix2D();
    zun::golden::Image image;
    image.m_width = uint32_t(pix.GetWidth());
    image.m_height = uint32_t(pix.GetHeight());
    for (int32_t i = 0; i < pix.GetWidth() * pix.GetHeight(); ++i) {
        const uint32_t pixel = pix.GetPixels()[i];
        image.m_rgba.push_back(uint8_t(pixel >> 16));
        image.m_rgba.push_back(uint8_t(pixel >> 8));
        image.m_rgba.push_back(uint8_t(pixel));
        image.m_rgba.push_back(uint8_t(pixel >> 24));
    }
    EXPECT_TRUE(zun::golden::MatchesGolden("scene/ground-and-highlights", image, 0));
}

TEST(SceneDrawerTest, HoverAndClickRecordTheLastGroundTriangleHit)
{
    Scene scene;
    SceneDrawer& drawer = scene.scene();
    EXPECT_EQ(drawer.GetHoverX(), -1);
    // Find where tile (1, 1) lands: its middle, raised.
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t depth = 0;
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    ASSERT_TRUE(drawer.Project(192 - CAMERA_X, -60 - CAMERA_Y, 192 - CAMERA_Z, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], sx, sy,
                               depth));

    drawer.GetMousePick().Reset(sx, sy, true);
    drawer.RequestClick(sx, sy);
    drawer.BeginFrame(2);
    scene.DrawGround();
    EXPECT_EQ(drawer.GetHoverX(), 1);
    EXPECT_EQ(drawer.GetHoverZ(), 1);
    EXPECT_EQ(drawer.GetClickedX(), 1);
    EXPECT_EQ(drawer.GetClickedZ(), 1);
    EXPECT_EQ(drawer.GetClickedLevel(), 0);

    // A later tile drawn over the same point (a bridge's level above) wins.
    const int32_t colour = (30 << 10) | (3 << 7) | 60;
    drawer.DrawPlainTile(scene.world, 1, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 1, 1, colour, colour,
                         colour, colour, -1, 255);
    EXPECT_EQ(drawer.GetClickedLevel(), 1);
    // A hidden tile records nothing.
    drawer.DrawPlainTile(scene.world, 2, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 1, 1,
                         SceneDrawer::HIDDEN_COLOUR, colour, colour, colour, -1, 255);
    EXPECT_EQ(drawer.GetClickedLevel(), 1);

    // A new frame forgets the hover tile; without a click request the
    // clicked tile stays as it was.
    drawer.CancelClick();
    drawer.GetMousePick().Reset(0, 0, true);
    drawer.BeginFrame(3);
    EXPECT_EQ(drawer.GetHoverX(), -1);
    EXPECT_EQ(drawer.GetHoverZ(), -1);
    scene.DrawGround();
    EXPECT_EQ(drawer.GetHoverX(), -1) << "the pointer is off the ground";
    EXPECT_EQ(drawer.GetClickedX(), 1);
}

TEST(SceneDrawerTest, HighlightsClampWidthsAndFootprintsAndDrawNothingEmpty)
{
    Scene scene;
    TileHighlight highlight(scene.scene());
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    auto drawn = [&scene]() {
        uint32_t count = 0;
        const zun::tidemark::Pix2D& pix = scene.toolkit.GetPix2D();
        for (int32_t i = 0; i < pix.GetWidth() * pix.GetHeight(); ++i) {
            count += pix.GetPixels()[i] != 0 ? 1 : 0;
        }
        return count;
    };
    highlight.DrawSquare(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 128, 128, 127, 0, 0, 15);
    highlight.DrawSquare(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 128, 128, 127, 5, 0, 0);
    EXPECT_EQ(drawn(), 0u) << "no width and no alpha, or no edges";
    highlight.DrawSquare(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 128, 128, 127, INT32_MAX, 0,
                         15);
    const uint32_t clamped = drawn();
    EXPECT_GT(clamped, 0u);
    EXPECT_LT(clamped, 128u * 96u) << "an outline wider than the clamp does not cover the canvas";
    // Footprints and positions from content: bounded and without overflow.
    highlight.DrawLocSquares(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], INT32_MAX, INT32_MIN,
                             INT32_MAX, INT32_MAX, 127, 1, 10, true);
    highlight.DrawCentredSquares(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], INT32_MIN, INT32_MAX,
                                 -5, 1 << 30, 127, 1, 10, false);
}

} // namespace
