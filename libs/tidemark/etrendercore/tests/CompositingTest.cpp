// The bridge's frames drawn through the render device on the headless
// driver and read back with a capture: the canvas over the sky-box colour
// against the canvas alpha rule, the scene through the bridge's rasteriser
// against the software rasteriser's image of the same triangles, fog, the
// sky box, a hidden UI and a UI-only frame against reviewed images, and the
// capture requests written as PNG files.

#include "libs/hal/render/CaptureRequestList.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/image/DecodePNG.h"
#include "libs/image/RGBAImage.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRFrameCompositor.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/PixelBlend.h"
#include "libs/tidemark/quorl3/graphics/TileHighlight.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "tests/support/golden/GoldenImage.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::render_testing::RenderFixture;

constexpr int32_t WIDTH = 128;
constexpr int32_t HEIGHT = 64;

// A 4 x 4 corner grid with a raised middle, and a textured tile's texels.
class Hills final : public TileHeights {
public:
    int32_t GetCornerHeight(int32_t level, int32_t x, int32_t z) const override
    {
        if (level != 0 || x < 0 || z < 0 || x > 3 || z > 3) {
            return 0;
        }
        return (x == 1 || x == 2) && (z == 1 || z == 2) ? -60 : 0;
    }
};

class Checks final : public RasterTextureSource {
public:
    Checks()
    {
        for (int32_t i = 0; i < 16 * 16; ++i) {
            // A hole in every fifth texel shows the ground's clear colour.
            m_texels[i] = i % 5 == 0 ? 0u : (((i % 16) / 4 + (i / 16) / 4) % 2 == 0 ? 0xFF60C040u : 0xFF803020u);
        }
    }
    const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) override
    {
        size = 16;
        opaque = false;
        return texture == 3 ? m_texels : nullptr;
    }

private:
    uint32_t m_texels[16 * 16];
};

// Ground tiles (one textured, one hidden, one half transparent) and
// highlights, through any toolkit's scene drawer.
void DrawScene(SceneDrawer& scene, Rasteriser3D& rasteriser, RasterTextureSource& textures)
{
    const Hills world;
    rasteriser.SetTextureSource(&textures);
    rasteriser.SetZoom(300);
    scene.SetCamera(300, -1300, -700);
    scene.BeginFrame(1);
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    const int32_t pitch = 316;
    const int32_t yaw = 40;
    for (int32_t z = 2; z >= 0; --z) {
        for (int32_t x = 0; x < 3; ++x) {
            const int32_t base = ((x * 9 + z * 5) << 10) | (4 << 7);
            const int32_t colourSW = x == 2 && z == 2 ? SceneDrawer::HIDDEN_COLOUR : base | 50;
            const int32_t texture = x == 0 && z == 2 ? 3 : -1;
            const int32_t opacity = x == 1 && z == 0 ? 128 : 255;
            scene.DrawPlainTile(world, 0, pSin[pitch], pCos[pitch], pSin[yaw], pCos[yaw], x, z, colourSW, base | 70,
                                base | 90, base | 60, texture, opacity);
        }
    }
    TileHighlight highlight(scene);
    highlight.DrawSquare(world, 0, pSin[pitch], pCos[pitch], pSin[yaw], pCos[yaw], 0, 0, (10 << 10) | (7 << 7) | 90,
                         2, 100, 15);
}

// The device on a 128 x 64 pixel drawable, a core with its compositor, and
// a frame of the context begun.
class CompositingTest : public ::testing::Test {
protected:
    explicit CompositingTest(float scale = 2.0f) : m_fixture(scale) {}
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        ColourPalette::SetBrightness(0.8);
        m_caches = std::make_unique<zun::RenderStateCaches>(8, 8, 8);
        Context().Lock();
        m_core.CreateGPUResources();
        ASSERT_NE(m_core.GetCompositor(), nullptr) << "the bridge's programs build on this driver";
        ASSERT_TRUE(Context().BeginFrame());
    }
    void TearDown() override
    {
        if (m_fixture.Context().IsInsideFrame()) {
            Context().EndFrame();
        }
        m_core.ReleaseGPUResources();
        Context().Unlock();
    }
    zun::RenderContext& Context() { return m_fixture.Context(); }

    // Draws the core's render half and reads it back.
    zun::golden::Image DrawAndCapture()
    {
        m_core.DrawRenderFrame();
        zun::RGBAImage image;
        EXPECT_TRUE(m_core.GetCompositor()->Capture(image));
        zun::golden::Image out;
        out.m_width = image.GetWidth();
        out.m_height = image.GetHeight();
        out.m_rgba.assign(image.GetPixels(), image.GetPixels() + image.GetByteSize());
        return out;
    }
    // The toolkit's frame into the render half, as the hand-off would.
    void HandOver(KVRPixToolkit& toolkit)
    {
        ETFrameData& frame = m_core.GetRenderFrame();
        ETFrameContent& content = m_core.GetRenderContent();
        const ETFrameData logic = m_core.GetLogicFrame();
        toolkit.WriteFrame(m_core);
        toolkit.GetKVRRasteriser3D().EndLogicFrame(m_core);
        frame = m_core.GetLogicFrame();
        content = m_core.GetLogicContent();
        m_core.GetLogicFrame() = logic;
        m_core.GetLogicContent().Clear();
    }

    RenderFixture m_fixture;
    std::unique_ptr<zun::RenderStateCaches> m_caches;
    ETRenderCore m_core;
};

// Every channel within `tolerance`, except at most `outliers` pixels (the
// two rasterisers may split a pixel centre on an edge differently).
::testing::AssertionResult Matches(const zun::golden::Image& actual, const std::vector<uint8_t>& expected,
                                   int tolerance, int outliers)
{
    if (actual.m_rgba.size() != expected.size()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    int bad = 0;
    std::string first;
    for (size_t i = 0; i < expected.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(int(actual.m_rgba[i + c]) - int(expected[i + c])) > tolerance) {
                if (bad == 0) {
                    const size_t pixel = i / 4;
                    first = "pixel (" + std::to_string(pixel % actual.m_width) + ", " +
                            std::to_string(pixel / actual.m_width) + ") channel " + std::to_string(c) + ": " +
                            std::to_string(actual.m_rgba[i + c]) + " against " + std::to_string(expected[i + c]);
                }
                ++bad;
                break;
            }
        }
    }
    if (bad > outliers) {
        return ::testing::AssertionFailure() << bad << " pixels differ; the first: " << first;
    }
    return ::testing::AssertionSuccess();
}

// An ARGB pixel as the screen shows it over an opaque background.
void PutOver(std::vector<uint8_t>& rgba, size_t at, uint32_t pixel, uint32_t background)
{
    const uint32_t alpha = BlendPixelAlpha(pixel);
    const uint32_t shown = alpha == 0 ? background : (alpha == 255 ? pixel : BlendCompose(background, pixel, alpha));
    rgba[at] = uint8_t(shown >> 16);
    rgba[at + 1] = uint8_t(shown >> 8);
    rgba[at + 2] = uint8_t(shown);
    rgba[at + 3] = 255;
}

TEST(CanvasAlphaRuleTest, PaletteColoursBecomeOpaqueAndEverythingElseKeepsItsAlpha)
{
    // Nine pixels: two groups of four lanes and one left over, so the lane
    // and the single-pixel paths both run.
    const uint32_t pixels[9] = {0x00000000u, 0x00804020u, 0x80102030u, 0xFF000000u, 0x00000001u,
                                0x01000000u, 0x00FFFFFFu, 0x7F000000u, 0x00000100u};
    const uint32_t expected[9] = {0x00000000u, 0xFF804020u, 0x80102030u, 0xFF000000u, 0xFF000001u,
                                  0x01000000u, 0xFFFFFFFFu, 0x7F000000u, 0xFF000100u};
    uint32_t out[9] = {};
    zun::tidemark::KVRApplyCanvasAlphaRule(pixels, out, 9);
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(expected)));
    // In place, as the same buffer.
    uint32_t inPlace[9];
    std::copy(std::begin(pixels), std::end(pixels), std::begin(inPlace));
    zun::tidemark::KVRApplyCanvasAlphaRule(inPlace, inPlace, 9);
    EXPECT_TRUE(std::equal(std::begin(inPlace), std::end(inPlace), std::begin(expected)));
}

TEST_F(CompositingTest, A2DFrameIsTheCanvasScaledOverTheSkyBoxByTheAlphaRule)
{
    // A 64 x 32 canvas on the 128 x 64 screen: two screen pixels a canvas
    // pixel, nearest texels at quality 0.
    KVRPixToolkit toolkit(64, 32, 0, 0);
    toolkit.SetScreenSize(WIDTH, HEIGHT);
    toolkit.SetUIScale(2.0f);
    ASSERT_EQ(toolkit.GetCanvasWidth(), 64);
    Pix2D& pix = toolkit.GetPix2D();
    pix.FillRect(4, 4, 20, 10, 0x3060C0);
    pix.FillRectAlpha(14, 8, 30, 16, 0xFFE020, 96);
    pix.FillRectAlpha(40, 20, 10, 8, 0x20FF20, 200);
    // A palette colour without alpha byte is opaque.
    pix.GetPixels()[30 * 64 + 60] = 0x00804020;
    toolkit.SetSkyboxColour(40, 50, 60, 255);
    toolkit.SetSkyboxEnabled(true);
    toolkit.SetUIOnlyFrame();
    HandOver(toolkit);
    const zun::golden::Image image = DrawAndCapture();

    std::vector<uint8_t> expected(size_t(WIDTH) * HEIGHT * 4);
    for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
            PutOver(expected, (size_t(y) * WIDTH + x) * 4, pix.GetPixels()[(y / 2) * 64 + x / 2], 0xFF28323Cu);
        }
    }
    EXPECT_TRUE(Matches(image, expected, 2, 0));
}

TEST_F(CompositingTest, TheSceneMatchesTheSoftwareRenderOfTheSameTriangles)
{
    Checks textures;
    zun::tidemark::OffscreenSoftwarePixToolkit software;
    software.SetCanvasSize(WIDTH, HEIGHT);
    DrawScene(software.GetSceneDrawer(), software.GetRasteriser3D(), textures);

    KVRPixToolkit toolkit(WIDTH, HEIGHT, 0, 0);
    DrawScene(toolkit.GetSceneDrawer(), toolkit.GetRasteriser3D(), textures);
    ASSERT_GT(toolkit.GetKVRRasteriser3D().GetTriangles().size(), 10u);
    HandOver(toolkit);
    const zun::golden::Image image = DrawAndCapture();

    std::vector<uint8_t> expected(size_t(WIDTH) * HEIGHT * 4);
    const uint32_t* pPixels = software.GetPix2D().GetPixels();
    for (size_t i = 0; i < size_t(WIDTH) * HEIGHT; ++i) {
        PutOver(expected, i * 4, pPixels[i], 0xFF000000u);
    }
    EXPECT_TRUE(Matches(image, expected, 3, WIDTH * HEIGHT / 100));
    EXPECT_EQ(m_core.GetCompositor()->GetTextureCount(), 1u);
    EXPECT_GE(KVRRenderer::Instance().GetStatistics().m_vertexSum, 30u);
}

TEST_F(CompositingTest, FogSkyBoxHiddenUIAndUIOnlyFramesMatchTheirImages)
{
    struct Case {
        const char* m_name;
        std::function<void(KVRPixToolkit&)> m_setUp;
    };
    const Case cases[] = {
        {"bridge/scene-and-canvas", [](KVRPixToolkit&) {}},
        {"bridge/fog",
         [](KVRPixToolkit& toolkit) {
             // Towards the sky's colour, from half the distance on.
             toolkit.SetFog(0.8f, 2400);
             toolkit.SetSkyboxColour(90, 140, 210, 255);
             toolkit.SetSkyboxEnabled(true);
         }},
        {"bridge/sky-box",
         [](KVRPixToolkit& toolkit) {
             toolkit.SetSkyboxColour(90, 140, 210, 255);
             toolkit.SetSkyboxEnabled(true);
         }},
        {"bridge/ui-hidden", [](KVRPixToolkit& toolkit) { toolkit.SetUIVisible(false); }},
        {"bridge/ui-only", [](KVRPixToolkit& toolkit) { toolkit.SetUIOnlyFrame(); }},
        {"bridge/ui-filtered",
         [](KVRPixToolkit& toolkit) {
             toolkit.SetUIScale(2.0f);
             toolkit.SetUIQuality(1);
         }},
    };
    Checks textures;
    for (const Case& c : cases) {
        KVRPixToolkit toolkit(WIDTH, HEIGHT, 0, 0);
        toolkit.SetScreenSize(WIDTH, HEIGHT);
        c.m_setUp(toolkit);
        DrawScene(toolkit.GetSceneDrawer(), toolkit.GetRasteriser3D(), textures);
        Pix2D& pix = toolkit.GetPix2D();
        pix.FillRect(2, 2, 40, 12, 0x202040);
        pix.DrawRect(2, 2, 40, 12, 0xE0E0E0);
        pix.FillRectAlpha(50, 40, 30, 16, 0xC02020, 128);
        HandOver(toolkit);
        EXPECT_TRUE(zun::golden::MatchesGolden(c.m_name, DrawAndCapture(), 3)) << c.m_name;
    }
}

TEST_F(CompositingTest, CaptureRequestsBecomePNGFilesOfTheFrame)
{
    zun::CaptureRequestList list;
    m_core.SetScreenshotDirectory(::testing::TempDir());
    const std::string good = ::testing::TempDir() + (::testing::TempDir().back() == '/' ? "" : "/") + "frame.png";
    const std::string bad = ::testing::TempDir() + "/../escaped.png";
    std::remove(good.c_str());
    zun::CaptureRequestList::Append(good);
    zun::CaptureRequestList::Append(bad);
    KVRPixToolkit toolkit(WIDTH, HEIGHT, 0, 0);
    toolkit.GetPix2D().FillRect(0, 0, WIDTH, HEIGHT, 0x336699);
    HandOver(toolkit);
    m_core.DrawRenderFrame();
    EXPECT_EQ(list.GetCount(), 0u);
    std::ifstream file(good, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    zun::RGBAImage decoded;
    ASSERT_TRUE(zun::DecodePNG(decoded, png));
    ASSERT_EQ(decoded.GetWidth(), uint32_t(WIDTH));
    ASSERT_EQ(decoded.GetHeight(), uint32_t(HEIGHT));
    EXPECT_EQ(decoded.GetPixels()[0], 0x33);
    EXPECT_EQ(decoded.GetPixels()[2], 0x99);
    std::remove(good.c_str());
}

// The window keeps showing the frame drawn last: a following frame with the
// same canvas and no scene draws nothing. New pixels, a new placement, a
// skipped frame, a scene, a redraw asked for and a capture all draw.
TEST_F(CompositingTest, AFrameThatShowsNothingNewIsNotDrawnAgain)
{
    KVRPixToolkit toolkit(WIDTH, HEIGHT, 0, 0);
    toolkit.SetScreenSize(WIDTH, HEIGHT);
    Checks textures;
    uint64_t number = 10;
    // Hands the toolkit's frame over as the next frame, draws it, and starts
    // the toolkit's next frame (the other target, a copy of this one).
    const auto present = [&](bool redraw) {
        HandOver(toolkit);
        m_core.GetRenderFrame().m_frameNumber = number++;
        const bool drawn = m_core.DrawRenderFrame(redraw);
        toolkit.NextFrame();
        return drawn;
    };
    toolkit.GetPix2D().FillRect(0, 0, WIDTH, HEIGHT, 0x336699);
    toolkit.SetUIOnlyFrame();
    EXPECT_TRUE(present(false)) << "the first frame";
    zun::RGBAImage shown;
    ASSERT_TRUE(m_core.GetCompositor()->Capture(shown));

    toolkit.SetUIOnlyFrame();
    EXPECT_FALSE(present(false)) << "nothing changed";
    zun::RGBAImage kept;
    ASSERT_TRUE(m_core.GetCompositor()->Capture(kept));
    EXPECT_TRUE(std::equal(kept.GetPixels(), kept.GetPixels() + kept.GetByteSize(), shown.GetPixels()));

    struct Case {
        const char* m_what;
        std::function<void()> m_change;
        bool m_redraw;
    };
    const Case cases[] = {
        {"a pixel changed", [&] { toolkit.GetPix2D().FillRect(5, 5, 1, 1, 0xFFFFFF); }, false},
        {"the UI quality", [&] { toolkit.SetUIQuality(1); }, false},
        {"the sky box", [&] { toolkit.SetSkyboxEnabled(true); }, false},
        {"a skipped frame", [&] { ++number; }, false},
        {"a redraw asked for", [] {}, true},
    };
    for (const Case& c : cases) {
        c.m_change();
        toolkit.SetUIOnlyFrame();
        EXPECT_TRUE(present(c.m_redraw)) << c.m_what;
        toolkit.SetUIOnlyFrame();
        EXPECT_FALSE(present(false)) << "after " << c.m_what;
    }
    // Pixels count, not drawing: the same pixels again are nothing new.
    toolkit.GetPix2D().FillRect(5, 5, 1, 1, 0xFFFFFF);
    toolkit.SetUIOnlyFrame();
    EXPECT_FALSE(present(false)) << "the same pixels drawn again";

    // A capture reads the drawable, which must hold the frame.
    zun::CaptureRequestList list;
    m_core.SetScreenshotDirectory(::testing::TempDir());
    const std::string path = ::testing::TempDir() + (::testing::TempDir().back() == '/' ? "" : "/") + "kept.png";
    zun::CaptureRequestList::Append(path);
    toolkit.SetUIOnlyFrame();
    EXPECT_TRUE(present(false)) << "a capture";
    EXPECT_EQ(list.GetCount(), 0u);
    std::remove(path.c_str());

    // A scene is drawn every frame, the same as it may be.
    DrawScene(toolkit.GetSceneDrawer(), toolkit.GetRasteriser3D(), textures);
    EXPECT_TRUE(present(false)) << "a scene";
    DrawScene(toolkit.GetSceneDrawer(), toolkit.GetRasteriser3D(), textures);
    EXPECT_TRUE(present(false)) << "the same scene again";
    toolkit.SetUIOnlyFrame();
    EXPECT_TRUE(present(false)) << "the frame after a scene";
}

// A title-like frame k of a canvas: the whole canvas drawn again every
// frame, as the title screen does (cleared, a picture, a box), with two
// flames that burn and wobble at the sides and a pixel that toggles on a
// block's edge or the canvas's corner; frames 5 and 6 are the same.
// Without the picture the flames burn over nothing: see-through and
// partly see-through pixels that come and go.
void DrawTitleLikeFrame(Pix2D& pix, int32_t k, bool picture = true)
{
    const int32_t width = pix.GetWidth();
    const int32_t height = pix.GetHeight();
    const int32_t frame = k == 6 ? 5 : k;
    pix.Clear();
    for (int32_t y = 0; picture && y < height; ++y) {
        pix.FillRect(0, y, width, 1, uint32_t(0x102040 + (y * 3 % 64) * 0x10000));
    }
    pix.FillRect(width / 3, height / 4, width / 3, height / 2, 0x404040);
    pix.DrawRect(width / 3, height / 4, width / 3, height / 2, 0xFFFF00);
    const int32_t wobble = (frame * 7) % 11 - 5;
    const int32_t flameWidth = width / 8;
    const int32_t flames[2] = {width / 20 + wobble, width - width / 20 - flameWidth - wobble};
    uint32_t seed = 12345u + uint32_t(frame) * 7919u;
    for (const int32_t left : flames) {
        for (int32_t y = height / 8; y < height - 4; ++y) {
            for (int32_t x = left; x < left + flameWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int32_t intensity = int32_t(seed >> 24);
                if (intensity > 40) {
                    pix.FillRectAlpha(x, y, 1, 1, 0xFF8020 + uint32_t(intensity) * 0x100, intensity);
                }
            }
        }
    }
    const int32_t corners[4][2] = {{63, 15}, {64, 16}, {width - 1, height - 1}, {0, 0}};
    const int32_t* pCorner = corners[frame % 4];
    pix.FillRect(pCorner[0], pCorner[1], 1, 1, frame % 2 == 0 ? 0xFFFFFF : 0x00FF00);
}

// The same on a 512 x 256 pixel drawable.
class LargeCompositingTest : public CompositingTest {
protected:
    LargeCompositingTest() : CompositingTest(8.0f) {}
    static constexpr int32_t LARGE_WIDTH = 512;
    static constexpr int32_t LARGE_HEIGHT = 256;
};

// Filtering at one screen pixel a canvas pixel gives the canvas's own
// pixels, so such a frame is the same with nearest texels; a scaled canvas
// is still filtered.
TEST_F(LargeCompositingTest, FilteredCanvasesAreFilteredOnlyWhenScaled)
{
    struct Case {
        const char* m_what;
        int32_t m_canvasWidth;
        int32_t m_canvasHeight;
        float m_uiScale;
        bool m_sameAsNearest;
    };
    const Case cases[] = {
        {"one to one", LARGE_WIDTH, LARGE_HEIGHT, 1.0f, true},
        {"twice", LARGE_WIDTH / 2, LARGE_HEIGHT / 2, 2.0f, false},
        {"scaled by 4/3", 384, 192, 4.0f / 3.0f, false},
    };
    for (const Case& c : cases) {
        std::vector<zun::golden::Image> images;
        for (const int32_t quality : {0, 2}) {
            KVRPixToolkit toolkit(c.m_canvasWidth, c.m_canvasHeight, 0, 0);
            toolkit.SetScreenSize(LARGE_WIDTH, LARGE_HEIGHT);
            toolkit.SetUIScale(c.m_uiScale);
            ASSERT_EQ(toolkit.GetCanvasWidth(), c.m_canvasWidth) << c.m_what;
            toolkit.SetUIQuality(quality);
            DrawTitleLikeFrame(toolkit.GetPix2D(), 1);
            toolkit.SetUIOnlyFrame();
            HandOver(toolkit);
            ASSERT_TRUE(m_core.DrawRenderFrame(true)) << c.m_what;
            zun::RGBAImage image;
            ASSERT_TRUE(m_core.GetCompositor()->Capture(image));
            zun::golden::Image& out = images.emplace_back();
            out.m_width = image.GetWidth();
            out.m_height = image.GetHeight();
            out.m_rgba.assign(image.GetPixels(), image.GetPixels() + image.GetByteSize());
        }
        EXPECT_EQ(images[0].m_rgba == images[1].m_rgba, c.m_sameAsNearest) << c.m_what;
    }
}

// The title's frames drawn in parts (only what each frame changed, uploaded
// and composited over the frame before, presents in between) come out as
// the same frames drawn whole, at one screen pixel a canvas pixel with
// nearest texels and at a scale that is no whole number with filtered ones,
// over a sky box and over black (drawn without clearing first), under a
// picture and over nothing.
TEST_F(LargeCompositingTest, TitleFramesDrawnInPartsMatchTheWholeFrames)
{
    struct Case {
        const char* m_what;
        int32_t m_canvasWidth;
        int32_t m_canvasHeight;
        float m_uiScale;
        int32_t m_quality;
        bool m_skyBox;
        bool m_picture;
    };
    const Case cases[] = {
        {"one to one, nearest", LARGE_WIDTH, LARGE_HEIGHT, 1.0f, 0, true, true},
        {"one to one, filtered", LARGE_WIDTH, LARGE_HEIGHT, 1.0f, 2, true, true},
        {"scaled, filtered", 384, 192, 4.0f / 3.0f, 1, true, true},
        {"one to one, nearest, over nothing", LARGE_WIDTH, LARGE_HEIGHT, 1.0f, 0, true, false},
        {"one to one, over black", LARGE_WIDTH, LARGE_HEIGHT, 1.0f, 2, false, true},
        {"one to one, over black, over nothing", LARGE_WIDTH, LARGE_HEIGHT, 1.0f, 0, false, false},
        {"scaled, filtered, over black, over nothing", 384, 192, 4.0f / 3.0f, 1, false, false},
    };
    constexpr int32_t FRAMES = 9;
    for (const Case& c : cases) {
        // Both runs draw the same frames; the second draws every one whole.
        std::vector<zun::golden::Image> parts;
        std::vector<zun::golden::Image> wholes;
        for (const bool whole : {false, true}) {
            KVRPixToolkit toolkit(c.m_canvasWidth, c.m_canvasHeight, 0, 0);
            toolkit.SetScreenSize(LARGE_WIDTH, LARGE_HEIGHT);
            toolkit.SetUIScale(c.m_uiScale);
            ASSERT_EQ(toolkit.GetCanvasWidth(), c.m_canvasWidth) << c.m_what;
            toolkit.SetUIQuality(c.m_quality);
            toolkit.SetSkyboxColour(40, 50, 60, 255);
            toolkit.SetSkyboxEnabled(c.m_skyBox);
            uint64_t number = 100;
            for (int32_t k = 0; k < FRAMES; ++k) {
                DrawTitleLikeFrame(toolkit.GetPix2D(), k, c.m_picture);
                toolkit.SetUIOnlyFrame();
                HandOver(toolkit);
                m_core.GetRenderFrame().m_frameNumber = number++;
                const bool drawn = m_core.DrawRenderFrame(whole);
                EXPECT_EQ(drawn, whole || k != 6) << c.m_what << " frame " << k << ": only frame 6 is frame 5 again";
                const uint64_t uploaded = KVRRenderer::Instance().GetStatistics().m_canvasPixelsUploaded;
                const uint64_t canvas = uint64_t(c.m_canvasWidth) * uint64_t(c.m_canvasHeight);
                if (whole || k == 0) {
                    EXPECT_EQ(uploaded, canvas) << c.m_what << " frame " << k;
                } else if (k != 6) {
                    EXPECT_GT(uploaded, 0u) << c.m_what << " frame " << k;
                    EXPECT_LT(uploaded, canvas) << c.m_what << " frame " << k << " went up in parts";
                }
                zun::RGBAImage image;
                ASSERT_TRUE(m_core.GetCompositor()->Capture(image));
                zun::golden::Image out;
                out.m_width = image.GetWidth();
                out.m_height = image.GetHeight();
                out.m_rgba.assign(image.GetPixels(), image.GetPixels() + image.GetByteSize());
                (whole ? wholes : parts).push_back(std::move(out));
                toolkit.NextFrame();
                // The drawable is presented between frames, as the window's.
                Context().EndFrame();
                Context().Present();
                ASSERT_TRUE(Context().BeginFrame());
            }
        }
        ASSERT_EQ(parts.size(), wholes.size());
        for (size_t k = 0; k < parts.size(); ++k) {
            EXPECT_TRUE(Matches(parts[k], wholes[k].m_rgba, 0, 0)) << c.m_what << " frame " << k;
        }
    }
}

} // namespace
