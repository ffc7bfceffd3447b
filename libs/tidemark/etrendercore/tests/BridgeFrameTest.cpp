// The render bridge's logic-side frame: screen and canvas conversions, the
// window requests and their order, the frame-rate caps, the bridge's
// rasteriser recording the scene and queueing textures, the canvas kept
// over the two UI targets, and the capture requests.

#include "libs/hal/render/CaptureRequestList.h"
#include "libs/image/DecodePNG.h"
#include "libs/image/RGBAImage.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/ETRenderCore_RenderThread.h"
#include "libs/tidemark/etrendercore/KVRPixTarget.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRasteriser3D.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;

TEST(KVRPixTargetTest, ConversionsScaleRoundHalfAwayAndTakeTheOffsetOneWay)
{
    struct Case {
        const char* m_what;
        int32_t m_screenW, m_screenH, m_canvasW, m_canvasH, m_offsetX, m_offsetY;
        int32_t m_x, m_y;
        int32_t m_canvasX, m_canvasY;  // ScreenToCanvas(x, y)
        int32_t m_screenX, m_screenY;  // CanvasSizeToScreen(x, y)
    };
    const Case cases[] = {
        {"same size", 800, 600, 800, 600, 0, 0, 17, 33, 17, 33, 17, 33},
        {"half-size canvas", 1000, 600, 500, 300, 0, 0, 3, 5, 2, 3, 6, 10},
        {"halves round away from zero", 1000, 600, 500, 300, 0, 0, -3, -5, -2, -3, -6, -10},
        {"offset only from the screen side", 1000, 600, 500, 300, 100, 20, 301, 20, 101, 0, 602, 40},
        {"left of the offset is negative", 1000, 600, 500, 300, 100, 0, 99, 0, -1, 0, 198, 0},
        {"thirds", 900, 900, 300, 300, 0, 0, 4, 5, 1, 2, 12, 15},
        {"screen size 0 maps one to one", 0, 0, 300, 300, 10, 0, 40, 40, 30, 40, 40, 40},
        {"canvas size 0", 800, 600, 0, 0, 0, 0, 40, 40, 0, 0, 0, 0},
        {"far outside saturates", 2, 2, 1000, 1000, 0, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 4294967, -4294967},
    };
    for (const Case& c : cases) {
        KVRPixTarget target;
        target.SetScreenSize(c.m_screenW, c.m_screenH);
        target.SetCanvasSize(c.m_canvasW, c.m_canvasH);
        target.SetCanvasOffset(c.m_offsetX, c.m_offsetY);
        int32_t x = 0;
        int32_t y = 0;
        target.ScreenToCanvas(c.m_x, c.m_y, x, y);
        EXPECT_EQ(x, c.m_canvasX) << c.m_what;
        EXPECT_EQ(y, c.m_canvasY) << c.m_what;
        target.CanvasSizeToScreen(c.m_x, c.m_y, x, y);
        EXPECT_EQ(x, c.m_screenX) << c.m_what;
        EXPECT_EQ(y, c.m_screenY) << c.m_what;
    }
}

TEST(KVRPixTargetTest, EachUITargetStartsAsACopyOfTheLastFrame)
{
    // Frame 1 draws everything, frame 2 only a message box over it: frame
    // 3 must show both, not frame 1 alone.
    KVRPixToolkit toolkit(8, 4, 0, 0);
    toolkit.GetPix2D().FillRect(0, 0, 8, 4, 0x112233);
    const uint32_t* pFirst = toolkit.GetKVRPix2D().GetPixels();
    toolkit.NextFrame();
    const uint32_t* pSecond = toolkit.GetKVRPix2D().GetPixels();
    ASSERT_NE(pFirst, pSecond) << "the shown target is not drawn into";
    EXPECT_EQ(pSecond[0], 0xFF112233u);
    toolkit.GetPix2D().FillRect(2, 1, 2, 2, 0xABCDEF);
    toolkit.NextFrame();
    const uint32_t* pThird = toolkit.GetKVRPix2D().GetPixels();
    EXPECT_EQ(pThird, pFirst);
    EXPECT_EQ(pThird[0], 0xFF112233u);
    EXPECT_EQ(pThird[1 * 8 + 2], 0xFFABCDEFu) << "the partial redraw of frame 2 is kept";
    // A new canvas size starts clear.
    toolkit.SetCanvasSize(6, 3);
    EXPECT_EQ(toolkit.GetKVRPix2D().GetPixels()[0], 0u);
}

// Every differing pixel lies in a listed rectangle, the rectangles stay in
// the canvas and on whole blocks, and a Flip that copies only them leaves
// the next target equal to the frame handed over. Pixels on the blocks'
// edges and the canvas's last row and column, separate areas, and more
// areas than the list keeps.
TEST(KVRPixTargetTest, ChangesCoverEveryChangedPixelAndTheFlipCopiesThem)
{
    constexpr int32_t W = 640;
    constexpr int32_t H = 134;
    constexpr int32_t B = KVRPixTarget::BLOCK_WIDTH;
    constexpr int32_t R = KVRPixTarget::BAND_HEIGHT;
    struct Case {
        const char* m_what;
        std::vector<std::array<int32_t, 2>> m_pixels;
        std::vector<ETCanvasRect> m_expected;
    };
    // Blocks as on a chessboard: no two touch, 45 areas.
    std::vector<std::array<int32_t, 2>> scattered;
    for (int32_t band = 0; band * R < H; ++band) {
        for (int32_t block = band % 2; block * B < W; block += 2) {
            scattered.push_back({block * B + 1, band * R + 1});
        }
    }
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a block's last pixel", {{B - 1, R - 1}}, {{0, 0, B, R}}},
        {"the next block's first", {{B, R}}, {{B, R, 2 * B, 2 * R}}},
        {"the canvas's last pixel", {{W - 1, H - 1}}, {{9 * B, 8 * R, W, H}}},
        {"two areas apart", {{5, 5}, {W - 3, 20}}, {{0, 0, B, R}, {9 * B, R, W, 2 * R}}},
        {"one area down two bands", {{70, 10}, {70, 20}}, {{B, 0, 2 * B, 2 * R}}},
        {"an area widening as it goes down", {{10, 10}, {10, 20}, {70, 20}}, {{0, 0, 2 * B, 2 * R}}},
        {"more areas than are kept", scattered, {{0, 0, W, H}}},
    };
    for (const Case& c : cases) {
        KVRPixTarget target;
        target.SetCanvasSize(W, H);
        std::vector<ETCanvasRect> changes;
        EXPECT_FALSE(target.FindChanges(changes)) << "new targets: everything changed";
        uint32_t* pFirst = target.GetCurrent()->data();
        for (int32_t i = 0; i < W * H; ++i) {
            pFirst[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        }
        target.Flip();
        uint32_t* pPixels = target.GetCurrent()->data();
        for (const auto& pixel : c.m_pixels) {
            pPixels[pixel[1] * W + pixel[0]] ^= 0x00010101u;
        }
        ASSERT_TRUE(target.FindChanges(changes)) << c.m_what;
        ASSERT_EQ(changes.size(), c.m_expected.size()) << c.m_what;
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].m_left, c.m_expected[i].m_left) << c.m_what << " " << i;
            EXPECT_EQ(changes[i].m_top, c.m_expected[i].m_top) << c.m_what << " " << i;
            EXPECT_EQ(changes[i].m_right, c.m_expected[i].m_right) << c.m_what << " " << i;
            EXPECT_EQ(changes[i].m_bottom, c.m_expected[i].m_bottom) << c.m_what << " " << i;
        }
        const std::vector<uint32_t> handed(pPixels, pPixels + W * H);
        target.Flip(&changes);
        const uint32_t* pNext = target.GetCurrent()->data();
        EXPECT_TRUE(std::equal(handed.begin(), handed.end(), pNext)) << c.m_what << ": the next target is the frame";
        EXPECT_TRUE(target.FindChanges(changes));
        EXPECT_TRUE(changes.empty()) << c.m_what;
    }
}

// The comparison looks only where the 2D surface's record says the frame
// drew, and a clear skips bands known to be 0: a way of drawing that the
// record missed would leave a change unfound, and the next target (brought
// up to date by copying only the changes) would differ from the frame. Frames
// of random drawing, cleared first or drawn over, through the surface's
// operations and its raw pixels; after each hand-over the next target must
// equal the frame handed over, and a cleared canvas must be all 0.
TEST(KVRPixToolkitFrameTest, TheNextTargetIsTheFrameWhateverDrewIt)
{
    constexpr int32_t W = 150;
    constexpr int32_t H = 90; // five bands and a short one
    KVRPixToolkit toolkit(W, H, 0, 0);
    std::mt19937 random(11);
    const auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    Sprite32 sprite(6, 9);
    for (int32_t i = 0; i < 6 * 9; ++i) {
        sprite.GetPixels()[i] = i % 3 != 0 ? 0x00406080u + uint32_t(i) : 0u;
    }
    int32_t skippedBands = 0;
    for (int32_t frame = 0; frame < 400; ++frame) {
        Pix2D& pix = toolkit.GetPix2D();
        // 0: cleared and drawn, 1: drawn over the frame before, 2: cleared
        // only, 3: nothing drawn.
        const int32_t kind = pick(0, 3);
        if (kind == 0 || kind == 2) {
            pix.Clear();
            const uint32_t* pPixels = toolkit.GetTarget().GetCurrent()->data();
            ASSERT_TRUE(std::all_of(pPixels, pPixels + W * H, [](uint32_t pixel) { return pixel == 0; }))
                << "frame " << frame << ": cleared";
        }
        for (int32_t n = kind < 2 ? pick(1, 3) : 0; n > 0; --n) {
            const int32_t x = pick(-20, W);
            const int32_t y = pick(-20, H);
            const uint32_t colour = uint32_t(pick(0, 0xFFFFFF));
            if (pick(0, 4) == 0) {
                pix.SetClip(pick(0, W / 2), pick(0, H / 2), pick(W / 2, W), pick(H / 2, H));
            }
            switch (pick(0, 7)) {
            case 0:
                pix.FillRect(x, y, pick(1, 40), pick(1, 20), colour);
                break;
            case 1:
                pix.Line(x, y, pick(-20, W + 20), pick(-20, H + 20), colour);
                break;
            case 2:
                pix.FillPie(x, y, pick(1, 25), pick(0, 2047), pick(1, 1500), colour);
                break;
            case 3:
                pix.DrawSprite(sprite, x, y);
                break;
            case 4:
                pix.FillRectAlpha(x, y, pick(1, 40), pick(1, 20), colour, pick(1, 254));
                break;
            case 5:
                // Raw pixels, anywhere.
                pix.GetPixels()[size_t(pick(0, H - 1)) * W + size_t(pick(0, W - 1))] = colour | 0xFF000000u;
                break;
            case 6: {
                // Raw pixels on the rows asked for.
                const int32_t top = pick(0, H - 1);
                const int32_t bottom = pick(top + 1, H);
                pix.GetPixelsForRows(top, bottom)[size_t(pick(top, bottom - 1)) * W + size_t(pick(0, W - 1))] =
                    colour;
                break;
            }
            default:
                pix.DrawSpriteScaled(sprite, x, y, pick(1, 30), pick(1, 30));
                break;
            }
            pix.ResetClip();
        }
        const std::span<const uint8_t> record = pix.GetWriteRecord();
        skippedBands += int32_t(std::count(record.begin(), record.end(), uint8_t(Pix2D::BAND_KEPT)));
        const uint32_t* pFrame = toolkit.GetTarget().GetCurrent()->data();
        const std::vector<uint32_t> handed(pFrame, pFrame + W * H);
        toolkit.NextFrame();
        const uint32_t* pNext = toolkit.GetTarget().GetCurrent()->data();
        ASSERT_TRUE(std::equal(handed.begin(), handed.end(), pNext)) << "frame " << frame << " (kind " << kind << ")";
    }
    EXPECT_GT(skippedBands, 0) << "the record spared bands from the comparison";
}

// A writer that keeps the canvas's pixels from one frame and writes through
// them in a later one bypasses the write record: the comparison would not
// look at its band, or Clear would skip it, and the change would never reach
// the screen. Builds with debug checks stop there. The same frames with the
// pixels taken anew in each frame that writes are fine: the frames handed
// over are what was drawn.
TEST(KVRPixToolkitFrameDeathTest, AWriterKeepingThePixelsAcrossFramesIsCaught)
{
    constexpr int32_t W = 70;
    constexpr int32_t H = 40; // bands 0-15, 16-31, 32-39
    struct Case {
        const char* m_what;
        // Frame by frame: 'r' draws a rectangle in band 1 (the writer's
        // pixel not in it), 'w' writes a pixel in band 1, 'c' clears then
        // writes it, 'C' writes it then clears, '.' draws nothing.
        const char* m_frames;
        const char* m_caught; // what the check says
    };
    const Case cases[] = {
        {"into the target handed over", "rw", "not compared .* pixel \\(5, 20\\) is 0x00000000, was 0x00ABCDEF"},
        {"into the current target, unseen", "r.w", "not compared .* pixel \\(5, 20\\) is 0x00ABCDEF, was 0x00000000"},
        {"into a band just cleared", "..c", "taken as all 0 without a look, but pixel \\(5, 20\\) is 0x00ABCDEF"},
        {"into a band then skipped by Clear", "..C", "Clear skipped band 1 as all 0, but pixel \\(5, 20\\) is 0x00ABCDEF"},
    };
    // The writer takes the pixels in frame 0; `fresh` takes them anew in
    // each frame.
    const auto run = [&](const Case& c, bool fresh) {
        KVRPixToolkit toolkit(W, H, 0, 0);
        Pix2D& pix = toolkit.GetPix2D();
        uint32_t* const pKept = pix.GetPixels();
        for (const char* pStep = c.m_frames; *pStep != 0; ++pStep) {
            if (pStep != c.m_frames) {
                toolkit.NextFrame();
            }
            const auto write = [&] { (fresh ? pix.GetPixels() : pKept)[20 * W + 5] = 0x00ABCDEFu; };
            switch (*pStep) {
            case 'r':
                pix.FillRect(30, 18, 10, 4, 0x445566);
                break;
            case 'w':
                write();
                break;
            case 'c':
                pix.Clear();
                write();
                break;
            case 'C':
                write();
                pix.Clear();
                break;
            default:
                break;
            }
        }
        const uint32_t* pFrame = toolkit.GetTarget().GetCurrent()->data();
        const std::vector<uint32_t> handed(pFrame, pFrame + W * H);
        toolkit.NextFrame();
        const uint32_t* pNext = toolkit.GetTarget().GetCurrent()->data();
        EXPECT_TRUE(std::equal(handed.begin(), handed.end(), pNext)) << c.m_what << ": the frame handed over";
    };
    for (const Case& c : cases) {
        run(c, true);
        if constexpr (Pix2D::CHECKS_WRITE_RECORD) {
            EXPECT_DEATH(run(c, false), c.m_caught) << c.m_what;
        }
    }
    if constexpr (!Pix2D::CHECKS_WRITE_RECORD) {
        GTEST_SKIP() << "this build has no debug checks: only the writers that take the pixels each frame ran";
    }
}

TEST(KVRPixToolkitFrameTest, OptionsAreClampedAndHandedOverWithTheFrame)
{
    ETRenderCore core;
    KVRPixToolkit toolkit(64, 32, 0, 0);
    struct FogCase {
        float m_intensity;
        float m_kept;
    };
    for (const FogCase& c : {FogCase{0.5f, 0.5f}, FogCase{-1.0f, 0.0f}, FogCase{7.0f, 1.0f},
                             FogCase{std::nanf(""), 0.0f}}) {
        toolkit.SetFog(c.m_intensity, 3000);
        EXPECT_FLOAT_EQ(toolkit.GetFogIntensity(), c.m_kept);
    }
    toolkit.SetFog(0.75f, 2800);
    toolkit.SetSkyboxColour(10, 20, 30, 255);
    toolkit.SetSkyboxEnabled(true);
    toolkit.SetUIVisible(false);
    toolkit.SetUIQuality(9);
    toolkit.SetUIOnlyFrame();
    toolkit.GetTarget().SetCanvasOffset(5, 6);
    toolkit.WriteFrame(core);
    const ETFrameData& frame = core.GetLogicFrame();
    EXPECT_FLOAT_EQ(frame.m_fogIntensity, 0.75f);
    EXPECT_EQ(frame.m_fogDistance, 2800);
    EXPECT_EQ(frame.m_skyboxColour[2], 30);
    EXPECT_TRUE(frame.m_skyboxEnabled);
    EXPECT_FALSE(frame.m_uiVisible);
    EXPECT_EQ(frame.m_uiQuality, 2);
    EXPECT_EQ(frame.m_canvasOffsetX, 5);
    const ETFrameContent& content = core.GetLogicContent();
    EXPECT_TRUE(content.m_uiOnly);
    EXPECT_EQ(content.m_uiPixels.get(), toolkit.GetTarget().GetCurrent().get());
    EXPECT_EQ(content.m_uiWidth, 64);
}

TEST(KVRPixToolkitFrameTest, NextFrameHandsTheCanvasOverAtTheBarrier)
{
    ETRenderCore core(nullptr, 0);
    ETRenderCore_RenderThread::Instance().RegisterRenderThread(core);
    KVRPixToolkit toolkit(8, 4, 0, 0);
    std::thread logic([&] {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        toolkit.GetPix2D().FillRect(0, 0, 8, 4, 0x112233);
        toolkit.SetUIOnlyFrame();
        toolkit.NextFrame();
        // Frame 2 redraws only a message box.
        toolkit.GetPix2D().FillRect(2, 1, 2, 2, 0xABCDEF);
        toolkit.NextFrame();
    });
    KVRRenderer::Instance().RenderFrame(false);
    {
        const ETFrameContent& first = core.GetRenderContent();
        ASSERT_TRUE(first.m_uiPixels);
        EXPECT_EQ((*first.m_uiPixels)[9], 0xFF112233u);
        EXPECT_TRUE(first.m_uiOnly);
    }
    KVRRenderer::Instance().RenderFrame(false);
    logic.join();
    const ETFrameContent& second = core.GetRenderContent();
    ASSERT_TRUE(second.m_uiPixels);
    EXPECT_EQ((*second.m_uiPixels)[0], 0xFF112233u) << "frame 1 kept under the partial redraw";
    EXPECT_EQ((*second.m_uiPixels)[1 * 8 + 2], 0xFFABCDEFu);
    EXPECT_FALSE(second.m_uiOnly) << "a new frame has its scene again";
    KVRRenderer::Instance().ReleaseFrame();
}

// A 2 x 2 texture (id 5) and a texture that is never loaded (id 6).
class TinyTextures final : public RasterTextureSource {
public:
    const uint32_t* GetTexels(int32_t texture, int32_t& size, bool& opaque) override
    {
        ++m_requests;
        size = 2;
        opaque = false;
        return texture == 5 ? m_texels : nullptr;
    }
    uint32_t m_texels[4] = {0xFF0000FFu, 0, 0xFF00FF00u, 0xFFFF0000u};
    int m_requests = 0;
};

RasterTriangle MakeTriangle(int32_t texture, uint8_t opacity, int32_t far = 10)
{
    RasterTriangle triangle;
    triangle.m_corners[0] = {1, 1, 100, 0xFF0000, 0.0f, 0.0f};
    triangle.m_corners[1] = {far, 1, 100, 0x00FF00, 2.0f, 0.0f};
    triangle.m_corners[2] = {1, 10, 100, 0x0000FF, 0.0f, 2.0f};
    triangle.m_texture = texture;
    triangle.m_opacity = opacity;
    return triangle;
}

TEST(KVRRasteriser3DTest, RecordsTheSceneWithItsClipAndQueuesEachTextureOnce)
{
    ETRenderCore core;
    TinyTextures textures;
    KVRRasteriser3D rasteriser;
    rasteriser.SetTargetSize(64, 48);
    rasteriser.SetTextureSource(&textures);
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    rasteriser.SetClipRect(4, 5, 30, 40);
    rasteriser.ApplyClipRect();
    rasteriser.SetBlending(false);
    rasteriser.DrawTriangle(MakeTriangle(5, 128));
    rasteriser.DrawTriangle(MakeTriangle(6, 255));
    rasteriser.SetBlending(true);
    rasteriser.DrawTriangle(MakeTriangle(-1, 0));  // invisible
    rasteriser.DrawTriangle(MakeTriangle(-1, 255, Rasteriser3D::GUARD_BAND + 1));  // beyond any screen
    rasteriser.FillTriangle(0, 0, 9, 0, 0, 9, 0x12345678u, 100);

    ASSERT_EQ(rasteriser.GetTriangles().size(), 4u);
    const ETSceneTriangle& clipped = rasteriser.GetTriangles()[1];
    EXPECT_EQ(clipped.m_clip[0], 4);
    EXPECT_EQ(clipped.m_clip[3], 40);
    EXPECT_FALSE(clipped.m_blending);
    const ETSceneTriangle& fill = rasteriser.GetTriangles()[3];
    EXPECT_EQ(fill.m_triangle.m_corners[1].m_colour, 0x345678u) << "a 24-bit colour";
    EXPECT_EQ(fill.m_triangle.m_corners[1].m_depth, 0) << "fills have no depth";
    EXPECT_EQ(fill.m_triangle.m_opacity, 100);
    ASSERT_EQ(rasteriser.GetQueuedTextures().size(), 1u) << "texture 5 once; 6 is not loaded";
    EXPECT_EQ(rasteriser.GetQueuedTextures()[0].m_texels[3], 0xFFFF0000u);

    rasteriser.EndLogicFrame(core);
    EXPECT_TRUE(rasteriser.GetTriangles().empty());
    EXPECT_EQ(core.GetLogicContent().m_triangles.size(), 4u);
    ASSERT_EQ(core.GetLogicContent().m_textureUpdates.size(), 1u);
    EXPECT_EQ(core.GetLogicContent().m_textureUpdates[0].m_size, 2);

    // Sent textures are not sent again, until invalidated.
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    EXPECT_TRUE(rasteriser.GetQueuedTextures().empty());
    rasteriser.InvalidateTextures();
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    EXPECT_EQ(rasteriser.GetQueuedTextures().size(), 1u);
}

TEST(KVRRasteriser3DTest, NewGPUResourcesGetEveryTextureAgain)
{
    ETRenderCore core;
    TinyTextures textures;
    KVRRasteriser3D rasteriser;
    rasteriser.SetTargetSize(64, 48);
    rasteriser.SetTextureSource(&textures);
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    rasteriser.EndLogicFrame(core);
    core.GetLogicContent().Clear();
    // A context reset: the textures sent went with the old resources.
    core.ReleaseGPUResources();
    core.CreateGPUResources();
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    rasteriser.EndLogicFrame(core);
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    EXPECT_EQ(rasteriser.GetQueuedTextures().size(), 1u);
}

TEST(KVRRasteriser3DTest, ABrightnessChangeSendsTheMappedTexturesAgain)
{
    ETRenderCore core;
    TinyTextures textures;
    KVRPixToolkit toolkit(64, 48, 0, 0);
    KVRRasteriser3D& rasteriser = toolkit.GetKVRRasteriser3D();
    rasteriser.SetTargetSize(64, 48);
    rasteriser.SetTextureSource(&textures);
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    ASSERT_EQ(rasteriser.GetQueuedTextures().size(), 1u);
    rasteriser.EndLogicFrame(core);

    // Refused values keep the brightness and the sent textures.
    for (const double refused : {0.0, -1.0, std::nan("")}) {
        toolkit.SetBrightness(refused);
        rasteriser.DrawTriangle(MakeTriangle(5, 255));
        EXPECT_TRUE(rasteriser.GetQueuedTextures().empty()) << refused;
    }
    EXPECT_EQ(toolkit.GetBrightness(), 1.0);
    toolkit.SetBrightness(0.675);
    EXPECT_EQ(toolkit.GetBrightness(), 0.675);
    rasteriser.DrawTriangle(MakeTriangle(5, 255));
    EXPECT_EQ(rasteriser.GetQueuedTextures().size(), 1u);
}

// A flat 4 x 4 corner grid.
class FlatWorld final : public TileHeights {
public:
    int32_t GetCornerHeight(int32_t, int32_t, int32_t) const override { return 0; }
};

TEST(KVRRasteriser3DTest, TheGroundSwitchDropsTheTilesButKeepsTheHover)
{
    ColourPalette::SetBrightness(0.8);
    KVRPixToolkit toolkit(128, 96, 0, 0);
    KVRRasteriser3D& rasteriser = toolkit.GetKVRRasteriser3D();
    EXPECT_TRUE(rasteriser.IsGroundDrawing());
    EXPECT_TRUE(rasteriser.IsModelDrawing());
    EXPECT_EQ(rasteriser.GetClickBoxMode(), 1);
    SceneDrawer& scene = toolkit.GetSceneDrawer();
    EXPECT_EQ(scene.GetModelDrawer().GetClickBoxMode(), 1) << "the drawer's mode is the rasteriser's";
    rasteriser.SetClickBoxMode(0);
    EXPECT_EQ(scene.GetModelDrawer().GetClickBoxMode(), 0);

    FlatWorld world;
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    scene.SetCamera(64, -1300, -700);
    // The pointer over the tile's middle.
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int32_t depth = 0;
    ASSERT_TRUE(scene.Project(0, 1300, 764, pSin[316], pCos[316], pSin[0], pCos[0], pointerX, pointerY, depth));
    scene.GetMousePick().Reset(pointerX, pointerY, true);
    // The plain tile and a shaped one (shape 7: four triangles) over it.
    const GroundTileModel shaped(7, 1, -1, 0, 0, 0, 0, 0, 0, 50, 50, 50, 50, 90, 90, 90, 90, 0, 0);
    auto drawTile = [&] {
        scene.BeginFrame(1);
        scene.DrawPlainTile(world, 0, pSin[316], pCos[316], pSin[0], pCos[0], 0, 0, 50, 50, 50, 50, -1, 255);
        scene.DrawShapedTile(world, shaped, 1, pSin[316], pCos[316], pSin[0], pCos[0], 0, 0);
    };
    drawTile();
    const size_t drawn = rasteriser.GetTriangles().size();
    EXPECT_EQ(drawn, 6u);
    const int32_t hoverX = scene.GetHoverX();
    EXPECT_EQ(hoverX, 0);
    rasteriser.SetGroundDrawing(false);
    drawTile();
    EXPECT_EQ(rasteriser.GetTriangles().size(), drawn) << "no ground while the switch is off";
    EXPECT_EQ(scene.GetHoverX(), hoverX) << "the hover tile is still found";
    EXPECT_EQ(scene.GetHoverZ(), 0);
}

TEST(ETRenderCoreWindowTest, RequestsApplyInTheOrderOfTheirValuesAndSurviveUndrawnFrames)
{
    ETRenderCore core(nullptr, 0);
    ETRenderCore_RenderThread::Instance().RegisterRenderThread(core);
    std::vector<uint32_t> applied;
    core.SetWindowRequestListener([&](uint32_t request) { applied.push_back(request); });
    // Made in the reverse order on the logic side.
    std::thread logic([&] {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        core.RequestFullscreen(1);
        core.RequestCanvasSize(320, 200);
        core.RequestTopmost(1);
        core.RequestWindowed();
        core.RequestWindowSize(640, 400);
        KVRRenderer::Instance().PresentLogicFrame();
        // A later topmost value replaces the pending one.
        core.RequestTopmost(0);
        KVRRenderer::Instance().PresentLogicFrame();
    });
    KVRRenderer::Instance().RenderFrame(false);
    KVRRenderer::Instance().RenderFrame(false);
    logic.join();
    const ETFrameData& frame = core.GetRenderFrame();
    EXPECT_EQ(frame.m_windowRequests, ETFrameData::REQUEST_ALL) << "nothing applied yet, nothing lost";
    EXPECT_EQ(frame.m_windowTopmost, 0);
    EXPECT_EQ(frame.m_requestedWidth, 640);
    core.ApplyWindowRequests();
    EXPECT_EQ(applied, (std::vector<uint32_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(core.GetRenderFrame().m_windowRequests, 0u);
    EXPECT_EQ(core.GetAppliedCanvasWidth(), 320);
    EXPECT_TRUE(core.IsFullscreen()) << "full screen (16) comes after windowed (2)";
    KVRRenderer::Instance().ReleaseFrame();
}

TEST(ETRenderCoreWindowTest, FrameRateCapsAreClampedAndNoLimitIsTheDisplaysRate)
{
    ETRenderCore core;
    struct Case {
        int32_t m_value;
        int32_t m_kept;
    };
    for (const Case& c : {Case{60, 60}, Case{0, 60}, Case{-5, 60}, Case{1, 1}, Case{100000, 240}, Case{30, 30}}) {
        EXPECT_EQ(core.SetFrameRateCaps(c.m_value), c.m_kept) << c.m_value;
    }
}

TEST(ETRenderCoreCaptureTest, TheApplicationsCoreMakesTheListAndKeepsOnlyPNGsInTheFolder)
{
    EXPECT_FALSE(zun::CaptureRequestList::Exists());
    ETRenderCore core(nullptr, 0);
    ASSERT_TRUE(zun::CaptureRequestList::Exists()) << "scripts append from the start";
    core.SetScreenshotDirectory("/shots/");
    const struct {
        const char* m_path;
        bool m_allowed;
    } cases[] = {
        {"/shots/a.png", true},
        {"/shots//b.png", false},
        {"/shots/sub/c.png", false},
        {"/shots/../etc/d.png", false},
        {"/shots/e.PNG", false},
        {"/shots/.png", false},
        {"/shots/f.png.sh", false},
        {"/other/g.png", false},
        {"/shotsx/h.png", false},
        {"/shots/i\\j.png", false},
        {"/shots/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core.IsCapturePathAllowed(c.m_path), c.m_allowed) << c.m_path;
        zun::CaptureRequestList::Append(c.m_path);
    }
    core.SetScreenshotDirectory("/shots");
    EXPECT_TRUE(core.IsCapturePathAllowed("/shots/a.png")) << "with or without the trailing slash";
    EXPECT_EQ(core.TakeCaptureRequests(), (std::vector<std::string>{"/shots/a.png"}));
    EXPECT_EQ(zun::CaptureRequestList::Instance().GetCount(), 0u) << "the skipped ones are gone too";
}

TEST(ETRenderCoreCaptureTest, ACaptureIsWrittenAsAPNGOfTheImage)
{
    zun::RGBAImage image;
    image.Reset(3, 2);
    for (uint32_t i = 0; i < 24; ++i) {
        image.GetPixels()[i] = uint8_t(i * 10);
    }
    const std::string path = ::testing::TempDir() + "bridge-capture.png";
    ASSERT_TRUE(ETRenderCore::WriteCapture(image, path));
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    zun::RGBAImage decoded;
    ASSERT_TRUE(zun::DecodePNG(decoded, png));
    ASSERT_EQ(decoded.GetWidth(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(decoded.GetPixels(), decoded.GetPixels() + 24),
              std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + 24));
    std::remove(path.c_str());
    zun::RGBAImage empty;
    EXPECT_FALSE(ETRenderCore::WriteCapture(empty, path));
    EXPECT_FALSE(ETRenderCore::WriteCapture(image, ::testing::TempDir() + "missing-folder/x.png"));
}

} // namespace
