#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/SceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TileHighlight.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using zun::tidemark::GroundTileModel;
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

    // The shaped ground of tile (x, z) at the world's corner heights.
    GroundTileModel ShapedTile(int32_t shape, int32_t rotation, int32_t texture, int32_t x, int32_t z,
                               const int32_t (&underlay)[4], const int32_t (&overlay)[4]) const
    {
        return GroundTileModel(shape, rotation, texture, x, z, world.GetCornerHeight(0, x, z),
                               world.GetCornerHeight(0, x + 1, z), world.GetCornerHeight(0, x + 1, z + 1),
                               world.GetCornerHeight(0, x, z + 1), underlay[0], underlay[1], underlay[2], underlay[3],
                               overlay[0], overlay[1], overlay[2], overlay[3], 0, 0);
    }
    void DrawShaped(const GroundTileModel& model, int32_t level, int32_t x, int32_t z)
    {
        const int32_t* pSin = Trig::GetSinTable();
        const int32_t* pCos = Trig::GetCosTable();
        scene().DrawShapedTile(world, model, level, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], x, z);
    }
    uint32_t DrawnPixels()
    {
        uint32_t count = 0;
        const zun::tidemark::Pix2D& pix = toolkit.GetPix2D();
        for (int32_t i = 0; i < pix.GetWidth() * pix.GetHeight(); ++i) {
            count += pix.GetPixels()[i] != 0 ? 1 : 0;
        }
        return count;
    }
    zun::golden::Image Image()
    {
        const zun::tidemark::Pix2D& pix = toolkit.GetPix2D();
        return zun::tidemark::testcanvas::ImageOfPixels(pix.GetPixels(), pix.GetWidth(), pix.GetHeight());
    }

    OffscreenSoftwarePixToolkit toolkit;
    GrassTexture grass;
    SmallWorld world;
};

// Grass underlays and sand overlays, lighter towards the north-east.
constexpr int32_t GRASS[4] = {(21 << 10) | (5 << 7) | 40, (21 << 10) | (5 << 7) | 60, (21 << 10) | (5 << 7) | 80,
                              (21 << 10) | (5 << 7) | 50};
constexpr int32_t SAND[4] = {(7 << 10) | (3 << 7) | 70, (7 << 10) | (3 << 7) | 90, (7 << 10) | (3 << 7) | 105,
                             (7 << 10) | (3 << 7) | 80};
// A textured overlay's corners hold their lightness alone.
constexpr int32_t LIT[4] = {64, 90, 110, 80};
constexpr int32_t HIDDEN[4] = {SceneDrawer::HIDDEN_COLOUR, SceneDrawer::HIDDEN_COLOUR, SceneDrawer::HIDDEN_COLOUR,
                               SceneDrawer::HIDDEN_COLOUR};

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
    EXPECT_TRUE(zun::golden::MatchesGolden("scene/ground-and-highlights", scene.Image(), 0));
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

TEST(SceneDrawerTest, ShapedGroundMatchesTheReferenceImage)
{
    zun::tidemark::ColourPalette::SetBrightness(0.8);
    Scene scene;
    scene.scene().BeginFrame(1);
    struct Tile {
        int32_t x, z, shape, rotation, texture;
        const int32_t (&underlay)[4];
        const int32_t (&overlay)[4];
    };
    // Back to front. Texture 3 is the grass texture, 99 one the set lacks
    // (drawn in the overlay's grey); (2, 1) has no underlay and (2, 2) an
    // invisible overlay.
    const Tile tiles[] = {
        {1, 2, 11, 2, 99, GRASS, LIT}, {2, 2, 6, 3, -1, GRASS, HIDDEN}, {0, 1, 12, 3, 3, GRASS, LIT},
        {1, 1, 4, 0, -1, GRASS, SAND}, {2, 1, 9, 1, -1, HIDDEN, SAND},  {0, 0, 2, 0, -1, GRASS, SAND},
        {1, 0, 7, 1, -1, GRASS, SAND}, {2, 0, 10, 2, -1, GRASS, SAND},
    };
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    scene.scene().DrawPlainTile(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 0, 2, GRASS[0],
                                GRASS[1], GRASS[2], GRASS[3], -1, 255);
    for (const Tile& tile : tiles) {
        scene.DrawShaped(scene.ShapedTile(tile.shape, tile.rotation, tile.texture, tile.x, tile.z, tile.underlay,
                                          tile.overlay),
                         0, tile.x, tile.z);
    }
    EXPECT_TRUE(zun::golden::MatchesGolden("scene/shaped-ground", scene.Image(), 0));
}

TEST(SceneDrawerTest, WholeShapesDrawLikePlainTiles)
{
    // Shape 0 is the underlay over the whole square, shape 1 the overlay:
    // the same two triangles as a plain tile, textured the same way up.
    zun::tidemark::ColourPalette::SetBrightness(0.8);
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    struct Case {
        int32_t shape;
        int32_t texture;
        const int32_t (&colours)[4];
    };
    for (const Case& c : {Case{0, -1, GRASS}, Case{1, -1, SAND}, Case{1, 3, LIT}}) {
        SCOPED_TRACE(c.shape * 10 + c.texture);
        Scene plain;
        plain.scene().DrawPlainTile(plain.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 1, 1,
                                    c.colours[0], c.colours[1], c.colours[2], c.colours[3], c.texture, 255);
        Scene shaped;
        shaped.DrawShaped(shaped.ShapedTile(c.shape, 2, c.texture, 1, 1, c.colours, c.colours), 0, 1, 1);
        ASSERT_GT(plain.DrawnPixels(), 100u);
        EXPECT_TRUE(plain.Image().m_rgba == shaped.Image().m_rgba);
    }
}

TEST(SceneDrawerTest, ShapedTilesRecordHoverAndClickOnTheirDrawnFacesOnly)
{
    Scene scene;
    SceneDrawer& drawer = scene.scene();
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    auto screenOf = [&](int32_t fineX, int32_t fineZ, int32_t& sx, int32_t& sy) {
        int32_t depth = 0;
        const int32_t y = SceneDrawer::GroundHeight(scene.world, 0, fineX, fineZ);
        ASSERT_TRUE(drawer.Project(fineX - CAMERA_X, y - CAMERA_Y, fineZ - CAMERA_Z, pSin[PITCH], pCos[PITCH],
                                   pSin[YAW], pCos[YAW], sx, sy, depth));
    };
    // Shape 9 turned once: the underlay is the triangle at the north-west
    // corner (here not drawn), the overlay the rest.
    const GroundTileModel model = scene.ShapedTile(9, 1, -1, 2, 1, HIDDEN, SAND);
    int32_t hiddenX = 0;
    int32_t hiddenY = 0;
    screenOf(2 * 128 + 16, 128 + 112, hiddenX, hiddenY);
    int32_t overlayX = 0;
    int32_t overlayY = 0;
    screenOf(2 * 128 + 96, 128 + 32, overlayX, overlayY);

    drawer.GetMousePick().Reset(hiddenX, hiddenY, true);
    drawer.RequestClick(hiddenX, hiddenY);
    drawer.BeginFrame(1);
    scene.DrawShaped(model, 0, 2, 1);
    EXPECT_EQ(drawer.GetHoverX(), -1) << "no face is drawn under the pointer";
    EXPECT_EQ(drawer.GetClickedX(), -1);
    EXPECT_GT(scene.DrawnPixels(), 0u);

    // Over the overlay, with the ground switched off: nothing more is
    // drawn, but the tile is found; a later tile over the point wins.
    const uint32_t drawn = scene.DrawnPixels();
    drawer.GetMousePick().Reset(overlayX, overlayY, true);
    drawer.RequestClick(overlayX, overlayY);
    drawer.BeginFrame(2);
    drawer.GetRasteriser3D().SetGroundDrawing(false);
    drawer.DrawPlainTile(scene.world, 0, pSin[PITCH], pCos[PITCH], pSin[YAW], pCos[YAW], 2, 1, GRASS[0], GRASS[1],
                         GRASS[2], GRASS[3], -1, 255);
    EXPECT_EQ(drawer.GetClickedLevel(), 0);
    scene.DrawShaped(model, 2, 2, 1);
    drawer.GetRasteriser3D().SetGroundDrawing(true);
    EXPECT_EQ(scene.DrawnPixels(), drawn);
    EXPECT_EQ(drawer.GetHoverX(), 2);
    EXPECT_EQ(drawer.GetHoverZ(), 1);
    EXPECT_EQ(drawer.GetClickedX(), 2);
    EXPECT_EQ(drawer.GetClickedZ(), 1);
    EXPECT_EQ(drawer.GetClickedLevel(), 2);
}

TEST(SceneDrawerTest, ShapedTilesUnderTheCameraOrMalformedDrawNothing)
{
    Scene scene;
    SceneDrawer& drawer = scene.scene();
    // The camera low over tile (1, 1): its corners reach before the near
    // plane and behind the camera.
    drawer.SetCamera(192, -70, 150);
    drawer.GetMousePick().Reset(64, 48, true);
    drawer.BeginFrame(1);
    scene.DrawShaped(scene.ShapedTile(12, 0, 3, 1, 1, GRASS, LIT), 0, 1, 1);
    EXPECT_EQ(scene.DrawnPixels(), 0u);
    EXPECT_EQ(drawer.GetHoverX(), -1);

    // Records filled in by hand: indices outside the points, arrays that
    // do not agree, too many points.
    drawer.SetCamera(CAMERA_X, CAMERA_Y, CAMERA_Z);
    GroundTileModel badIndex = scene.ShapedTile(2, 0, -1, 1, 1, GRASS, SAND);
    badIndex.m_faceVertexA[0] = 4;
    badIndex.m_faceVertexB[1] = -1;
    scene.DrawShaped(badIndex, 0, 1, 1);
    GroundTileModel shortColours = scene.ShapedTile(10, 0, -1, 1, 1, GRASS, SAND);
    shortColours.m_faceColourC = GroundTileModel::IntArray(2);
    scene.DrawShaped(shortColours, 0, 1, 1);
    GroundTileModel manyPoints = scene.ShapedTile(10, 0, -1, 1, 1, GRASS, SAND);
    manyPoints.m_vertexX = GroundTileModel::IntArray(7);
    manyPoints.m_vertexY = GroundTileModel::IntArray(7);
    manyPoints.m_vertexZ = GroundTileModel::IntArray(7);
    scene.DrawShaped(manyPoints, 0, 1, 1);
    EXPECT_EQ(scene.DrawnPixels(), 0u);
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
