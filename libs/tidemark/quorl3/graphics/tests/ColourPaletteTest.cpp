#include "libs/math/colour/ColourUtils.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using zun::ColourUtils;
using zun::tidemark::ColourPalette;

TEST(ColourPaletteTest, StartsAsTheRunsTableAndFollowsTheBrightness)
{
    const uint32_t* pTable = ColourPalette::GetTable();
    for (uint32_t hsl : {0u, 127u, 0x3F7Fu, 0xABCDu, 0xFFFFu}) {
        EXPECT_EQ(pTable[hsl], ColourUtils::HSLToRGB(uint16_t(hsl))) << hsl;
    }
    EXPECT_FLOAT_EQ(float(ColourPalette::GetBrightness()), ColourUtils::GetBrightnessExponent());

    ColourPalette::SetBrightness(0.6);
    pTable = ColourPalette::GetTable();
    EXPECT_DOUBLE_EQ(ColourPalette::GetBrightness(), double(0.6f));
    for (uint32_t hsl : {0u, 127u, 0x3F7Fu, 0xABCDu, 0xFFFFu}) {
        EXPECT_EQ(pTable[hsl], ColourUtils::ComputeHSLToRGB(uint16_t(hsl), 0.6f)) << hsl;
    }
    // A lower exponent brightens: a mid grey gets lighter than at 0.9.
    const uint32_t bright = pTable[64];
    ColourPalette::SetBrightness(0.9);
    EXPECT_GT(ColourPalette::GetTable()[64] & 0xFF, 0u);
    EXPECT_LT(ColourPalette::GetTable()[64] & 0xFF, bright & 0xFF);
}

TEST(ColourPaletteTest, ABrightnessThatIsNoExponentKeepsTheTable)
{
    zun::WarningChannel::Sink previous = zun::tidemark::g_graphicsWarnings.SetSink([](const char*) {});
    ColourPalette::SetBrightness(0.8);
    const uint32_t before = ColourPalette::GetTable()[0x1234];
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ColourPalette::SetBrightness(bad);
        EXPECT_DOUBLE_EQ(ColourPalette::GetBrightness(), double(0.8f));
        EXPECT_EQ(ColourPalette::GetTable()[0x1234], before);
    }
    zun::tidemark::g_graphicsWarnings.SetSink(previous);
}

} // namespace
