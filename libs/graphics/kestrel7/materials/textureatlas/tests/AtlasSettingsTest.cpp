// Settings records of atlased materials: slot values and texel blocks, the
// KS7 and KS5 layouts, overflow and wrap bits, and the saturating
// encodings that content with out-of-range floats runs into.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasMaterialSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace zun::graphics;
using Settings = TextureAtlasMaterialSettings;

uint16_t Read16(const Settings& settings, int32_t word, int32_t channel)
{
    return static_cast<uint16_t>(settings.GetByte(word, channel) << 8 | settings.GetByte(word, channel + 1));
}

TEST(AtlasSettingsTest, SlotValuesAndTexelBlocksFollowTheFortyTwoByThirtyTwoGrid)
{
    struct Case {
        int32_t slot;
        uint16_t value;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {41, 41, 123, 0},
        {42, 256, 0, 4},
        {1343, 41 + 256 * 31, 123, 124},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::GetSlotValue(c.slot), c.value) << c.slot;
        EXPECT_EQ(Settings::GetSlotTexelX(c.slot), c.x) << c.slot;
        EXPECT_EQ(Settings::GetSlotTexelY(c.slot), c.y) << c.slot;
    }
    // Columns 126 and 127 stay unused.
    EXPECT_EQ(Settings::GetSlotTexelX(41) + Settings::SLOT_PIXELS_X, 126);
}

TEST(AtlasSettingsTest, EncodingsSaturateInsteadOfWrapping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        uint16_t n16;
        uint16_t paramF;
    };
    const Case cases[] = {
        {0.0f, 32767, 20400}, {1.0f, 49151, 22950}, {2.0f, 65535, 25500},  {-2.0f, 0, 15300},
        {3.0f, 65535, 28050}, {-3.0f, 0, 12750},    {100.0f, 65535, 65535}, {-100.0f, 0, 0},
        {nan, 0, 0},          {inf, 65535, 65535},  {-inf, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::EncodeN16(c.x), c.n16) << c.x;
        EXPECT_EQ(Settings::EncodeParamF(c.x), c.paramF) << c.x;
    }
    EXPECT_EQ(Settings::EncodeScaled(nan, 0.01f, 8192.0f, 7.9998779296875), 0);
    EXPECT_EQ(Settings::EncodeScaled(1e9f, 0.01f, 8192.0f, 7.9998779296875), 65535);
    EXPECT_EQ(Settings::EncodeScaled(40.0f, 0.0f, 32.0f, 2047.96875), 65535);
}

TEST(AtlasSettingsTest, WrapBitsTakeBothModes)
{
    struct Case {
        int32_t u;
        int32_t v;
        uint8_t bits;
    };
    const Case cases[] = {
        {3, 1, 9}, {0, 0, 3}, {1, 1, 12}, {2, 2, 0}, {1, 3, 6}, {MaterialSettings::WRAP_MODE_UNSET, 1, 0}, {0, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::EncodeWrapBits(c.u, c.v), c.bits) << c.u << " " << c.v;
    }
}

TEST(AtlasSettingsTest, AKS7RecordPlacesEveryField)
{
    MaterialSettings params;
    params.m_ks7 = true;
    params.m_paramB = 1.0f;
    params.m_paramC = 2.0f;
    params.m_paramD = 0.5f;
    params.m_paramE = 1.0f;
    params.m_paramF = 1.0f;
    params.m_paramG = 2.0f;
    params.m_colour = 0x112233;
    params.m_vectorA = {1.0f, -1.0f};
    params.m_vectorB = {0.0f, 2.0f};
    params.m_vectorC = {-2.0f, 0.5f};
    params.m_wrapModeU = 3;
    params.m_wrapModeV = 1;
    Settings settings(params);
    EXPECT_TRUE(settings.IsKS7());
    EXPECT_FALSE(settings.IsValid());

    settings.SetTextureSlots({300, 7, 9}, {1, 257, 3}, {4, 8, 16});
    EXPECT_TRUE(settings.IsValid());
    // Word 0: column 0 (300 keeps 44), row 0, column 1, row 1 (257 keeps 1).
    EXPECT_EQ(settings.GetByte(0, 0), 44);
    EXPECT_EQ(settings.GetByte(0, 1), 1);
    EXPECT_EQ(settings.GetByte(0, 2), 7);
    EXPECT_EQ(settings.GetByte(0, 3), 1);
    EXPECT_EQ(settings.GetByte(1, 0), 9);
    EXPECT_EQ(settings.GetByte(1, 1), 3);
    EXPECT_EQ(Read16(settings, 1, 2), 2047);
    EXPECT_EQ(settings.GetByte(2, 0), 4);
    EXPECT_EQ(settings.GetByte(2, 1), 8);
    EXPECT_EQ(settings.GetByte(2, 2), 16);
    EXPECT_EQ(settings.GetByte(2, 3), 9);
    EXPECT_EQ(Read16(settings, 3, 0), 0);
    EXPECT_EQ(Read16(settings, 3, 2), Settings::EncodeN16(0.5f));
    EXPECT_EQ(Read16(settings, 4, 0), 7);
    EXPECT_EQ(Read16(settings, 4, 2), 22950);
    EXPECT_EQ(settings.GetByte(5, 0), 0x11);
    EXPECT_EQ(settings.GetByte(5, 1), 0x22);
    EXPECT_EQ(settings.GetByte(5, 2), 0x33);
    EXPECT_EQ(settings.GetByte(5, 3), 255);
    // m_paramG = 2.0: R 255, G 127, B A the 16 bits of 13107.
    EXPECT_EQ(settings.GetByte(6, 0), 255);
    EXPECT_EQ(settings.GetByte(6, 1), 127);
    EXPECT_EQ(Read16(settings, 6, 2), 13107);
    EXPECT_EQ(settings.GetByte(7, 0), 127);
    EXPECT_EQ(Read16(settings, 7, 1), 13107);
    // Overflow bits: column 0 (bit 0) and row 1 (bit 3).
    EXPECT_EQ(settings.GetByte(7, 3), 0x09);
    EXPECT_EQ(Read16(settings, 8, 0), 49151);
    EXPECT_EQ(Read16(settings, 8, 2), 16383);
    EXPECT_EQ(Read16(settings, 9, 0), 32767);
    EXPECT_EQ(Read16(settings, 9, 2), 65535);
    for (int32_t word = 10; word < 12; ++word) {
        for (int32_t channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(settings.GetByte(word, channel), 0);
        }
    }
}

TEST(AtlasSettingsTest, AKS5RecordPlacesTwoTexturesAndItsShorterLayout)
{
    MaterialSettings params;
    params.m_ks5ParamA = 10.0f;
    params.m_paramF = -1.0f;
    params.m_paramG = 0.5f;
    params.m_colour = 0x445566; // not part of the KS5 layout
    params.m_vectorA = {0.0f, 0.0f};
    params.m_wrapModeU = 3;
    params.m_wrapModeV = 1;
    Settings settings(params);
    settings.SetTextureSlots({5, 300, 400}, {6, 7, 8}, {4, 2, 1});
    EXPECT_FALSE(settings.IsKS7());
    EXPECT_EQ(settings.GetByte(0, 0), 5);
    EXPECT_EQ(settings.GetByte(0, 1), 6);
    EXPECT_EQ(settings.GetByte(0, 2), 44);
    EXPECT_EQ(settings.GetByte(0, 3), 7);
    EXPECT_EQ(settings.GetByte(1, 0), 4);
    EXPECT_EQ(settings.GetByte(1, 1), 2);
    // Column 1 overflows (bit 2); the third texture is not part of KS5.
    EXPECT_EQ(settings.GetByte(1, 2), 0x04);
    EXPECT_EQ(settings.GetByte(1, 3), 9);
    EXPECT_EQ(Read16(settings, 2, 0), 32767);
    EXPECT_EQ(Read16(settings, 3, 0), 2550);
    EXPECT_EQ(Read16(settings, 3, 2), 17850);
    EXPECT_EQ(settings.GetByte(4, 0), 127);
    EXPECT_EQ(settings.GetByte(4, 1), 0);
    EXPECT_EQ(Read16(settings, 4, 2), 3276);
    EXPECT_EQ(Read16(settings, 5, 0), 32767);
    for (int32_t word = 7; word < 12; ++word) {
        for (int32_t channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(settings.GetByte(word, channel), 0) << word;
        }
    }
}

TEST(AtlasSettingsTest, ColourZeroLeavesTheColourTexelEmpty)
{
    MaterialSettings params;
    params.m_ks7 = true;
    const Settings settings(params);
    for (int32_t channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(settings.GetByte(5, channel), 0);
    }
    EXPECT_FALSE(Settings().HasData());
}

} // namespace
