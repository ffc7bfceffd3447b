#include "libs/math/colour/ColourUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zun::ColourUtils;

uint16_t Hsl(int hue, int saturation, int lightness)
{
    return static_cast<uint16_t>(hue << 10 | saturation << 7 | lightness);
}

TEST(ColourUtils, HslTableMatchesItsFormulaForEveryEntry)
{
    EXPECT_EQ(ColourUtils::HSLToRGB(0), 0u);
    const float exponent = ColourUtils::GetBrightnessExponent();
    EXPECT_GE(exponent, 0.685f);
    EXPECT_LE(exponent, 0.715f);
    for (uint32_t c = 0; c < 65536; ++c) {
        ASSERT_EQ(ColourUtils::HSLToRGB(static_cast<uint16_t>(c)), ColourUtils::ComputeHSLToRGB(static_cast<uint16_t>(c), exponent))
            << c;
    }
}

TEST(ColourUtils, HslEntriesForAKnownExponent)
{
    // Lightness 127 is near white; the saturation used is never 0, so red
    // (on the hue's high side) is at least blue.
    const uint32_t nearWhite = ColourUtils::ComputeHSLToRGB(127, 0.7f);
    const uint32_t red = nearWhite >> 16;
    const uint32_t green = (nearWhite >> 8) & 0xFF;
    const uint32_t blue = nearWhite & 0xFF;
    EXPECT_GE(std::min({red, green, blue}), 250u);
    EXPECT_GE(red, blue);
    // Hue 0, full saturation, half lightness: a strong red.
    const uint32_t strongRed = ColourUtils::ComputeHSLToRGB(Hsl(0, 7, 64), 0.7f);
    EXPECT_GT(strongRed >> 16, 240u);
    EXPECT_LT(strongRed & 0xFF, 40u);
    // Every channel stays a byte, whatever the exponent.
    for (const float exponent : {0.685f, 0.715f}) {
        for (uint32_t c = 0; c < 65536; c += 97) {
            EXPECT_EQ(ColourUtils::ComputeHSLToRGB(static_cast<uint16_t>(c), exponent) & 0xFF000000u, 0u);
        }
    }
}

TEST(ColourUtils, RgbToHsl)
{
    const std::pair<uint32_t, uint16_t> cases[] = {
        {0x000000, 0},
        {0xFFFFFF, 127},                 // lightness 255 >> 1, saturation 0
        {0xFF0000, Hsl(0, 7, 63)},       // red: hue 0
        {0x00FF00, Hsl(21, 7, 63)},      // green: 2 sixths -> 85 >> 2
        {0x0000FF, Hsl(42, 7, 63)},      // blue: 4 sixths -> 170 >> 2
        {0xFF00FF, Hsl(53, 7, 63)},      // magenta: hue -1 sixth wraps to 213 >> 2
        {0xFF0080, Hsl(58, 7, 63)},      // hue -0.5 sixth wraps to 234 >> 2
        {0xFFF0F0, Hsl(0, 0, 123)},      // high lightness shifts the saturation away
    };
    for (const auto& [rgb, hsl] : cases) {
        EXPECT_EQ(ColourUtils::RGBToHSL(rgb), hsl) << std::hex << rgb;
    }
}

TEST(ColourUtils, ScaleLightness)
{
    const uint16_t colour = Hsl(33, 5, 100);
    EXPECT_EQ(ColourUtils::ScaleLightness(colour, 64), Hsl(33, 5, 50));
    EXPECT_EQ(ColourUtils::ScaleLightness(colour, 128), colour);
    EXPECT_EQ(ColourUtils::ScaleLightness(colour, 256), Hsl(33, 5, 127));
    EXPECT_EQ(ColourUtils::ScaleLightness(colour, 0xFFFFFFFFu), Hsl(33, 5, 127));
}

TEST(ColourUtils, BlendHsl)
{
    const uint16_t colour = Hsl(10, 3, 100);
    EXPECT_EQ(ColourUtils::BlendHSL(colour, 50, 6, 20, 128), Hsl(50, 6, 20));
    EXPECT_EQ(ColourUtils::BlendHSL(colour, 50, 6, 20, 0), colour);
    EXPECT_EQ(ColourUtils::BlendHSL(colour, -1, -1, -1, 128), colour);
    EXPECT_EQ(ColourUtils::BlendHSL(colour, -1, -1, 0, 64), Hsl(10, 3, 50));
    // A move down rounds towards minus infinity: 10 + floor(-10 / 128) = 9,
    // where truncation would leave 10. A move up by less than one stays.
    EXPECT_EQ(ColourUtils::BlendHSL(colour, 0, -1, -1, 1), Hsl(9, 3, 100));
    EXPECT_EQ(ColourUtils::BlendHSL(colour, 20, -1, -1, 1), colour);
}

TEST(ColourUtils, TintRgb)
{
    const uint32_t colour = 0x406080;
    EXPECT_EQ(ColourUtils::TintRGB(colour, 50, 0, 0), colour);
    EXPECT_EQ(ColourUtils::TintRGB(colour, 200, 256, 0), 0xFFFFFFu);
    EXPECT_EQ(ColourUtils::TintRGB(colour, -3, 256, 0), 0x000000u);
    EXPECT_EQ(ColourUtils::TintRGB(colour, 64, 256, 0), 0x808080u);
    EXPECT_EQ(ColourUtils::TintRGB(0x000000, 64, 128, 0), 0x404040u);
    EXPECT_EQ(ColourUtils::TintRGB(0x102030, 0, 0, 256), 0x204060u);
    EXPECT_EQ(ColourUtils::TintRGB(0x808080, 0, 0, 256), 0xFFFFFFu); // 0x80 x 512 caps at 0xFFFF
    EXPECT_EQ(ColourUtils::TintRGB(0x808080, 0, 0, -128), 0x404040u);
    // Brightness below -256 would make the channels negative and spill into
    // their neighbours: they stop at 0.
    EXPECT_EQ(ColourUtils::TintRGB(0xFFFFFF, 0, 0, -256), 0u);
    EXPECT_EQ(ColourUtils::TintRGB(0xFFFFFF, 0, 0, -300), 0u);
    EXPECT_EQ(ColourUtils::TintRGB(0x102030, 0, 0, 0x7FFFFFFF), 0xFFFFFFu);
}

TEST(ColourUtils, FloatConversionsBothWays)
{
    struct Case {
        float rgb[3];
        float hsl[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0.5f}},
        {{0, 1, 0}, {1.0f / 3, 1, 0.5f}},
        {{0, 0, 1}, {2.0f / 3, 1, 0.5f}},
        {{1, 0, 1}, {5.0f / 6, 1, 0.5f}}, // green below blue: hue wraps by +6 sixths
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{0.75f, 0.5f, 0.25f}, {1.0f / 12, 0.5f, 0.5f}},
        {{0.9f, 0.8f, 0.85f}, {11.0f / 12, 1.0f / 3, 0.85f}},
    };
    for (const Case& test : cases) {
        float h, s, l;
        ColourUtils::RGBToHSLFloat(test.rgb[0], test.rgb[1], test.rgb[2], h, s, l);
        EXPECT_NEAR(h, test.hsl[0], 1e-5f);
        EXPECT_NEAR(s, test.hsl[1], 1e-5f);
        EXPECT_NEAR(l, test.hsl[2], 1e-5f);
        float r, g, b;
        ColourUtils::HSLToRGBFloat(test.hsl[0], test.hsl[1], test.hsl[2], r, g, b);
        EXPECT_NEAR(r, test.rgb[0], 1e-5f);
        EXPECT_NEAR(g, test.rgb[1], 1e-5f);
        EXPECT_NEAR(b, test.rgb[2], 1e-5f);
    }
}

} // namespace
