#include "libs/image/ImageLog.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TextureWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::MemoryLoader;
using zun::testcontent::SheetLayout;
using zun::testcontent::SheetSprite;
using zun::testcontent::TextureLayout;
using zun::tidemark::TextureDefinition;
using zun::tidemark::TextureSet;

constexpr int32_t TEXTURE_ARCHIVE = 9;
constexpr int32_t SPRITE_ARCHIVE = 8;

// A 4 x 2 picture: columns 0 and 1 red, 2 and 3 blue on the top row,
// the bottom row green but for a clear (index 0) last pixel.
Bytes Picture()
{
    SheetLayout layout;
    layout.fullWidth = 4;
    layout.fullHeight = 2;
    layout.palette = {0xC00000, 0x0000C0, 0x00C000};
    SheetSprite sprite;
    sprite.width = 4;
    sprite.height = 2;
    sprite.indexes = {1, 1, 2, 2, 3, 3, 3, 0};
    layout.sprites.push_back(sprite);
    return zun::testcontent::WriteSpriteSheet(layout);
}

Bytes Definition(uint16_t colour, uint16_t group, bool holes = false, uint8_t direction = 0, uint8_t speed = 0)
{
    TextureLayout layout;
    layout.averageColour = colour;
    layout.spriteGroup = group;
    layout.hasHoles = holes;
    layout.direction = direction;
    layout.speed = speed;
    return zun::testcontent::WriteTextureDefinition(layout);
}

class TextureSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousImage = zun::g_imageWarnings.SetSink([](const char*) {});
        m_previousGraphics = zun::tidemark::g_graphicsWarnings.SetSink([](const char*) {});
        ArchiveBuilder textures;
        textures.AddFile(0, 0, Definition(1234, 10));
        textures.AddFile(0, 1, Definition(2000, 10, true));
        textures.AddFile(0, 2, Bytes{1, 2, 3});           // cut short
        textures.AddFile(0, 3, Definition(3000, 99));     // no picture
        textures.AddFile(0, 5, Definition(4000, 10, false, TextureDefinition::SCROLL_RIGHT, 16));
        textures.AddFile(0, 6, Definition(5000, 11));     // a broken picture
        ArchiveBuilder sprites;
        sprites.AddFile(10, 0, Picture());
        sprites.AddFile(11, 0, Bytes{9, 9});
        m_loader.AddArchive(TEXTURE_ARCHIVE, textures);
        m_loader.AddArchive(SPRITE_ARCHIVE, sprites);
        m_loader.SetMasterIndexFromIndexes();
        m_pTextures = m_loader.Open(TEXTURE_ARCHIVE);
        m_pSprites = m_loader.Open(SPRITE_ARCHIVE);
        m_loader.SetImmediate(false);
    }
    void TearDown() override
    {
        zun::g_imageWarnings.SetSink(m_previousImage);
        zun::tidemark::g_graphicsWarnings.SetSink(m_previousGraphics);
    }
    // Polls until loading ends, at most a few rounds.
    void LoadAll(TextureSet& set)
    {
        for (int round = 0; round < 10 && set.GetLoadingProgress() < 100; ++round) {
            m_loader.Update();
        }
        ASSERT_EQ(set.GetLoadingProgress(), 100);
    }

    MemoryLoader m_loader;
    zun::tidemark::Xr4* m_pTextures = nullptr;
    zun::tidemark::Xr4* m_pSprites = nullptr;
    zun::WarningChannel::Sink m_previousImage = nullptr;
    zun::WarningChannel::Sink m_previousGraphics = nullptr;
};

TEST_F(TextureSetTest, ProgressRisesToAHundredWithFailuresCounted)
{
    TextureSet set(*m_pTextures, *m_pSprites, 20, 64, 1.0);
    EXPECT_EQ(set.GetLoadingProgress(), 0) << "no index yet";
    EXPECT_EQ(set.GetAverageColour(0), 0);
    int32_t last = 0;
    for (int round = 0; round < 10 && last < 100; ++round) {
        m_loader.Update();
        const int32_t progress = set.GetLoadingProgress();
        EXPECT_GE(progress, last);
        EXPECT_LE(progress, 100);
        last = progress;
    }
    EXPECT_EQ(last, 100);
    struct Case {
        int32_t m_id;
        int32_t m_colour;
        bool m_texels;
    };
    const Case cases[] = {{0, 1234, true}, {1, 2000, true}, {2, 0, false}, {3, 0, false}, {4, 0, false},
                          {5, 4000, true}, {6, 0, false},   {7, 0, false}, {-1, 0, false}, {1 << 30, 0, false}};
    for (const Case& test : cases) {
        EXPECT_EQ(set.GetAverageColour(test.m_id), test.m_colour) << test.m_id;
        int32_t size = 0;
        bool opaque = false;
        EXPECT_EQ(set.GetTexels(test.m_id, size, opaque) != nullptr, test.m_texels) << test.m_id;
    }
}

TEST_F(TextureSetTest, TexelsAreTheScaledPictureWithBrightnessAndHoles)
{
    TextureSet set(*m_pTextures, *m_pSprites, 20, 64, 1.0);
    LoadAll(set);
    int32_t size = 0;
    bool opaque = false;
    const uint32_t* pTexels = set.GetTexels(0, size, opaque);
    ASSERT_NE(pTexels, nullptr);
    EXPECT_EQ(size, 64);
    EXPECT_TRUE(opaque);
    // Texel (u, v) shows picture pixel (u x 4 / 64, v x 2 / 64).
    EXPECT_EQ(pTexels[0], 0xFFC00000u);
    EXPECT_EQ(pTexels[31], 0xFFC00000u);
    EXPECT_EQ(pTexels[32], 0xFF0000C0u);
    EXPECT_EQ(pTexels[32 * 64], 0xFF00C000u);
    EXPECT_EQ(pTexels[63 * 64 + 63], 0xFF000000u) << "without holes, a clear pixel is black";

    const uint32_t* pHoles = set.GetTexels(1, size, opaque);
    ASSERT_NE(pHoles, nullptr);
    EXPECT_FALSE(opaque);
    EXPECT_EQ(pHoles[63 * 64 + 63], 0u);
    EXPECT_EQ(pHoles[0], 0xFFC00000u);

    // A new brightness drops the expanded texels; the next use applies it.
    EXPECT_EQ(set.GetExpandedCount(), 2);
    set.SetBrightness(0.5);
    EXPECT_EQ(set.GetExpandedCount(), 0);
    pTexels = set.GetTexels(0, size, opaque);
    const uint32_t expected = uint32_t(std::lround(255.0 * std::pow(192.0 / 255.0, 0.5)));
    EXPECT_EQ(pTexels[0], 0xFF000000u | (expected << 16));
    set.SetBrightness(std::nan(""));
    set.SetBrightness(-1.0);
    EXPECT_EQ(set.GetBrightness(), 0.5);

    TextureSet small(*m_pTextures, *m_pSprites, 20, 100, 1.0);
    EXPECT_EQ(small.GetSize(), 128) << "sizes other than 64 are 128";
}

TEST_F(TextureSetTest, OnlyTheKeptNumberStayExpandedLeastRecentFirst)
{
    TextureSet set(*m_pTextures, *m_pSprites, 2, 64, 1.0);
    LoadAll(set);
    int32_t size = 0;
    bool opaque = false;
    set.GetTexels(0, size, opaque);
    set.GetTexels(1, size, opaque);
    set.GetTexels(0, size, opaque); // 1 is now the oldest
    set.GetTexels(5, size, opaque);
    EXPECT_EQ(set.GetExpandedCount(), 2);
    EXPECT_TRUE(set.IsExpanded(0));
    EXPECT_FALSE(set.IsExpanded(1));
    EXPECT_TRUE(set.IsExpanded(5));
}

TEST_F(TextureSetTest, AnimationScrollsTheTexels)
{
    TextureSet set(*m_pTextures, *m_pSprites, 20, 64, 1.0);
    LoadAll(set);
    int32_t size = 0;
    bool opaque = false;
    // Scrolling right one texel per cycle: after 3 cycles, texel u shows
    // what u - 3 showed.
    set.Animate(3);
    const uint32_t* pTexels = set.GetTexels(5, size, opaque);
    ASSERT_NE(pTexels, nullptr);
    EXPECT_EQ(pTexels[34], 0xFFC00000u);
    EXPECT_EQ(pTexels[35], 0xFF0000C0u);
    EXPECT_EQ(pTexels[2], 0xFF0000C0u) << "wrapped from the right";
    EXPECT_EQ(pTexels[3], 0xFFC00000u);
    // A whole turn of the texture comes back; the still texture never moves.
    set.Animate(64 * 16 - 3);
    pTexels = set.GetTexels(5, size, opaque);
    EXPECT_EQ(pTexels[32], 0xFF0000C0u);
    EXPECT_EQ(pTexels[31], 0xFFC00000u);
    set.Animate(-1000000);
    EXPECT_EQ(set.GetTexels(0, size, opaque)[32], 0xFF0000C0u);
}

TEST(TextureDefinitionTest, DecodeRefusesAnythingButOneWholeDefinition)
{
    TextureLayout good;
    good.averageColour = 0xBEEF;
    good.spriteGroup = 700;
    good.direction = TextureDefinition::SCROLL_UP;
    good.speed = 9;
    good.hasHoles = true;
    TextureDefinition definition;
    ASSERT_TRUE(definition.Decode(zun::testcontent::WriteTextureDefinition(good)));
    EXPECT_EQ(definition.m_averageColour, 0xBEEF);
    EXPECT_EQ(definition.m_spriteGroup, 700);
    EXPECT_EQ(definition.m_direction, TextureDefinition::SCROLL_UP);
    EXPECT_EQ(definition.m_speed, 9);
    EXPECT_TRUE(definition.m_hasHoles);

    Bytes longer = zun::testcontent::WriteTextureDefinition(good);
    longer.push_back(0);
    Bytes badFlags = zun::testcontent::WriteTextureDefinition(good);
    badFlags[3] = 3;
    TextureLayout badVersion = good;
    badVersion.version = 2;
    TextureLayout badDirection = good;
    badDirection.direction = 5;
    const Bytes refused[] = {Bytes{}, Bytes{1, 2, 3, 4, 5, 6, 7}, longer, badFlags,
                             zun::testcontent::WriteTextureDefinition(badVersion),
                             zun::testcontent::WriteTextureDefinition(badDirection)};
    for (const Bytes& bytes : refused) {
        TextureDefinition kept = definition;
        EXPECT_FALSE(kept.Decode(bytes));
        EXPECT_EQ(kept.m_spriteGroup, 700) << "a refused definition changes nothing";
    }
}

} // namespace
