#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"

#include <gtest/gtest.h>

namespace {

using zun::tidemark::OffscreenSoftwarePixToolkit;
using zun::tidemark::SharedPixels;

TEST(OffscreenSoftwarePixToolkitTest, EachSizeBindsNewZeroedPixelsThatTheSurfaceKeepsAlive)
{
    OffscreenSoftwarePixToolkit toolkit;
    EXPECT_EQ(toolkit.GetPix2D().GetWidth(), 0);
    EXPECT_EQ(toolkit.GetPix2D().GetPixels(), nullptr);

    toolkit.SetCanvasSize(16, 8);
    // Nobody else holds the pixels: the surface's and the rasteriser's
    // references keep them.
    EXPECT_EQ(toolkit.GetPix2D().GetSharedPixels().use_count(), 2);
    toolkit.GetPix2D().FillRect(0, 0, 16, 8, 0x123456);
    EXPECT_EQ(toolkit.GetPix2D().GetPixel(15, 7), 0xFF123456u);

    const SharedPixels first = toolkit.GetPix2D().GetSharedPixels();
    toolkit.SetCanvasSize(4, 4);
    EXPECT_NE(toolkit.GetPix2D().GetSharedPixels().get(), first.get());
    EXPECT_EQ(toolkit.GetPix2D().GetPixel(3, 3), 0u) << "new pixels are zeroed";
    EXPECT_EQ((*first)[0], 0xFF123456u) << "the caller's reference keeps the old image";

    toolkit.SetCanvasSize(0, 9);
    EXPECT_EQ(toolkit.GetPix2D().GetPixels(), nullptr);
    toolkit.GetPix2D().FillRect(0, 0, 9, 9, 1);
    toolkit.SetMinimumSize(3, 3);
    toolkit.SetUIOnlyFrame();
}

TEST(OffscreenSoftwarePixToolkitTest, SizesPastTheCapBindNothing)
{
    int warnings = 0;
    static int* s_pWarnings = nullptr;
    s_pWarnings = &warnings;
    zun::WarningChannel::Sink previous =
        zun::tidemark::g_graphicsWarnings.SetSink([](const char*) { ++*s_pWarnings; });
    OffscreenSoftwarePixToolkit toolkit;
    // 65536 x 65536 wraps to 0 in 32 bits.
    toolkit.SetCanvasSize(65536, 65536);
    EXPECT_EQ(toolkit.GetPix2D().GetPixels(), nullptr);
    toolkit.SetCanvasSize(16384, 2048);
    EXPECT_EQ(toolkit.GetPix2D().GetPixels(), nullptr);
    toolkit.SetCanvasSize(OffscreenSoftwarePixToolkit::MAX_SIDE, 1);
    EXPECT_NE(toolkit.GetPix2D().GetPixels(), nullptr);
    EXPECT_EQ(warnings, 2);
    zun::tidemark::g_graphicsWarnings.SetSink(previous);
}

TEST(OffscreenSoftwarePixToolkitDeathTest, ItHasNoScreenToInvalidateOrHandOff)
{
    OffscreenSoftwarePixToolkit toolkit;
    EXPECT_DEATH(toolkit.InvalidateRegion(0, 0, 1, 1), "What part of \"Offscreen\" do you not understand\\?");
    EXPECT_DEATH(toolkit.NextFrame(), "What part of \"Offscreen\" do you not understand\\?");
}

} // namespace
