#include "libs/tidemark/etrendercore/KVRPix2D.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zun::tidemark::KVRPix2D;
using zun::tidemark::KVRPixToolkit;
using zun::tidemark::Sprite32;

vmk::shared_ptr<Sprite32> Map(int32_t width, int32_t height, std::vector<uint32_t> pixels)
{
    auto map = vmk::make_shared<Sprite32>(width, height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        map->GetPixels()[i] = pixels[i];
    }
    return map;
}

std::vector<uint32_t> PixelsOf(const Sprite32& sprite)
{
    return std::vector<uint32_t>(sprite.GetPixels(), sprite.GetPixels() + sprite.GetPixelCount());
}

TEST(KVRPix2DTest, ASurfaceDrawsIntoItsPixelMapAndKeepsItAlive)
{
    vmk::shared_ptr<KVRPix2D> surface;
    Sprite32* pMap = nullptr;
    {
        auto map = Map(4, 3, {});
        pMap = map.get();
        surface = KVRPix2D::CreateForPixMap(map);
    }
    EXPECT_EQ(surface->GetWidth(), 4);
    surface->FillRect(1, 1, 2, 1, 0x00FF00);
    EXPECT_EQ(pMap->GetPixels()[4 + 1], 0xFF00FF00u);
    EXPECT_EQ(surface->GetPixMap().get(), pMap);
    surface->SetPixMap({});
    EXPECT_EQ(surface->GetPixels(), nullptr);
}

TEST(KVRPix2DTest, ResizingFiltersBetweenPixelCentres)
{
    auto map = Map(2, 2, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    EXPECT_EQ(PixelsOf(*KVRPix2D::ResizePixMap(*map, 2, 2)), PixelsOf(*map)) << "the same size is the same image";
    EXPECT_EQ(PixelsOf(*KVRPix2D::ResizePixMap(*map, 1, 1)), (std::vector<uint32_t>{0xFF404040}))
        << "one pixel: the average of all four";
    auto wide = KVRPix2D::ResizePixMap(*map, 4, 1);
    // Centres at 0.25, 0.75, 1.25, 1.75 of the source row pair, both rows
    // weighed half: the ends clamp to the outer pixels.
    EXPECT_EQ(PixelsOf(*wide), (std::vector<uint32_t>{0xFF008000, 0xFF206020, 0xFF602060, 0xFF800080}));
    auto uniform = Map(3, 3, std::vector<uint32_t>(9, 0x80203040));
    for (uint32_t pixel : PixelsOf(*KVRPix2D::ResizePixMap(*uniform, 7, 5))) {
        ASSERT_EQ(pixel, 0x80203040u);
    }
    auto clear = KVRPix2D::ResizePixMap(*Map(2, 1, {0, 0x00FFFFFF}), 3, 1);
    EXPECT_EQ(clear->GetPixels()[0], 0u) << "alpha 0 stays transparent";
    EXPECT_EQ(clear->GetPixels()[2], 0xFFFFFFFFu) << "a pixel of alpha 0 counted as opaque";
    EXPECT_EQ(KVRPix2D::ResizePixMap(*map, 0, 4)->GetPixels(), nullptr);
    EXPECT_EQ(KVRPix2D::ResizePixMap(Sprite32(), 4, 4)->GetWidth(), 4);
}

TEST(KVRPix2DTest, MirroringCopies)
{
    auto map = Map(3, 1, {1, 2, 3});
    auto mirrored = KVRPix2D::MirrorPixMap(*map);
    EXPECT_EQ(PixelsOf(*mirrored), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(PixelsOf(*map), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(KVRPixToolkitTest, TheInterfaceScaleSetsTheCanvasFromTheScreen)
{
    KVRPixToolkit toolkit(1530, 1006, 765, 503);
    EXPECT_EQ(toolkit.GetCanvasWidth(), 1530);
    EXPECT_EQ(toolkit.GetPix2D().GetWidth(), 1530);
    struct Case {
        float scale;
        float kept;
        int32_t width, height;
    };
    const Case cases[] = {
        {2.0f, 2.0f, 765, 503},   {1.0f, 1.0f, 1530, 1006}, {0.5f, 1.0f, 1530, 1006}, {7.0f, 5.0f, 765, 503},
        {1.5f, 1.5f, 1020, 671},  // 1006 / 1.5 = 670.67
        {NAN, 1.0f, 1530, 1006},  {-3.0f, 1.0f, 1530, 1006},
    };
    for (const Case& c : cases) {
        toolkit.SetUIScale(c.scale);
        EXPECT_FLOAT_EQ(toolkit.GetUIScale(), c.kept) << c.scale;
        EXPECT_EQ(toolkit.GetCanvasWidth(), c.width) << c.scale;
        EXPECT_EQ(toolkit.GetCanvasHeight(), c.height) << c.scale;
        EXPECT_EQ(toolkit.GetPix2D().GetWidth(), c.width) << "the surface follows the canvas";
        EXPECT_EQ(toolkit.GetPix2D().GetHeight(), c.height);
    }
    toolkit.SetUIScale(2.0f);
    EXPECT_FLOAT_EQ(toolkit.GetCanvasScale(), 2.0f);
    toolkit.SetScreenSize(1000, 600);
    EXPECT_EQ(toolkit.GetCanvasWidth(), 765) << "raised to the minimum";
    EXPECT_EQ(toolkit.GetCanvasHeight(), 503);
}

TEST(KVRPixToolkitTest, VisibilityQualityAndFrames)
{
    KVRPixToolkit toolkit(100, 80, 0, 0);
    EXPECT_TRUE(toolkit.IsUIVisible());
    toolkit.SetUIVisible(false);
    EXPECT_FALSE(toolkit.IsUIVisible());
    for (auto [quality, kept] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 2}, std::pair{-1, 0}}) {
        toolkit.SetUIQuality(quality);
        EXPECT_EQ(toolkit.GetUIQuality(), kept);
    }
    toolkit.GetPix2D().FillRect(0, 0, 100, 80, 0xFFFFFF);
    toolkit.InvalidateRegion(0, 0, 10, 10);
    toolkit.SetUIOnlyFrame();
    EXPECT_TRUE(toolkit.IsUIOnlyFrame());
    toolkit.NextFrame();
    EXPECT_FALSE(toolkit.IsUIOnlyFrame());
    toolkit.SetCanvasSize(0, -5);
    EXPECT_EQ(toolkit.GetCanvasWidth(), 1) << "at least one pixel";
    zun::WarningChannel::Sink previous = zun::tidemark::g_graphicsWarnings.SetSink([](const char*) {});
    toolkit.SetCanvasSize(100000, 10);
    EXPECT_EQ(toolkit.GetCanvasWidth(), 1) << "refused";
    zun::tidemark::g_graphicsWarnings.SetSink(previous);
}

TEST(KVRPixToolkitTest, ResizeKeepsTheAreaInsideTheCanvasOnNewPixels)
{
    KVRPixToolkit toolkit(1024, 768, 0, 0);
    const uint32_t* pOld = toolkit.GetKVRPix2D().GetPixels();
    toolkit.Resize(129, 0, 765, 503);
    EXPECT_EQ(toolkit.GetAreaX(), 129);
    EXPECT_EQ(toolkit.GetAreaWidth(), 765);
    EXPECT_EQ(toolkit.GetAreaHeight(), 503);
    EXPECT_NE(toolkit.GetKVRPix2D().GetPixels(), pOld) << "rebound to new pixels";
    // An area reaching past the canvas is cut at its edge.
    toolkit.Resize(1000, -4, 765, 900);
    EXPECT_EQ(toolkit.GetAreaX(), 1000);
    EXPECT_EQ(toolkit.GetAreaY(), 0);
    EXPECT_EQ(toolkit.GetAreaWidth(), 24);
    EXPECT_EQ(toolkit.GetAreaHeight(), 768);
}

} // namespace
