#include "libs/image/ImageLog.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::MemoryLoader;
using zun::testcontent::SheetLayout;
using zun::testcontent::SheetSprite;
using zun::tidemark::IndexedSprite;
using zun::tidemark::PixFont;
using zun::tidemark::Sprite32;
using zun::tidemark::Xr4;

constexpr int32_t SPRITES = 8;
constexpr int32_t METRICS = 13;

Bytes ThreeSpriteSheet()
{
    SheetLayout layout;
    layout.fullWidth = 4;
    layout.fullHeight = 4;
    layout.palette = {0xAA0000, 0x00BB00};
    for (uint32_t i = 0; i < 3; ++i) {
        SheetSprite sprite;
        sprite.x = i;
        sprite.width = 1;
        sprite.height = 2;
        sprite.indexes = {uint8_t(1 + i % 2), 0};
        layout.sprites.push_back(sprite);
    }
    return zun::testcontent::WriteSpriteSheet(layout);
}

std::vector<std::string> g_loadWarnings;

// Archive 8 with sprite sheets (by id and by name) and font glyphs, archive
// 13 with font metrics, both served from memory.
class SpriteLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_loadWarnings.clear();
        m_previousImage = zun::g_imageWarnings.SetSink([](const char* m) { g_loadWarnings.emplace_back(m); });
        m_previousGraphics =
            zun::tidemark::g_graphicsWarnings.SetSink([](const char* m) { g_loadWarnings.emplace_back(m); });

        ArchiveBuilder sprites;
        sprites.AddFile(0, 0, ThreeSpriteSheet());
        sprites.AddFile(1, 0, Bytes{0, 1, 2});                         // not a sheet
        sprites.AddFile(2, 0, ThreeSpriteSheet(), "button");
        sprites.Group(2).name = "interface";
        sprites.AddFile(5, 0, zun::testcontent::TestFontSheet(), "plain");
        sprites.Group(5).name = "fonts";
        sprites.AddFile(6, 0, zun::testcontent::TestFontSheet());      // metrics broken
        sprites.AddFile(7, 0, zun::testcontent::TestFontSheet());      // no metrics
        ArchiveBuilder metrics;
        metrics.AddFile(5, 0, zun::testcontent::TestFontMetrics(), "plain");
        metrics.Group(5).name = "fonts";
        metrics.AddFile(6, 0, Bytes{1, 2, 3});
        m_loader.AddArchive(SPRITES, sprites);
        m_loader.AddArchive(METRICS, metrics);
        m_loader.SetMasterIndexFromIndexes();
        m_pSprites = m_loader.Open(SPRITES);
        m_pMetrics = m_loader.Open(METRICS);
        m_loader.Update();
        ASSERT_TRUE(m_pSprites->HasIndex());
        ASSERT_TRUE(m_pMetrics->HasIndex());
        m_loader.SetImmediate(false);
    }
    void TearDown() override
    {
        zun::g_imageWarnings.SetSink(m_previousImage);
        zun::tidemark::g_graphicsWarnings.SetSink(m_previousGraphics);
    }

    MemoryLoader m_loader;
    Xr4* m_pSprites = nullptr;
    Xr4* m_pMetrics = nullptr;
    zun::WarningChannel::Sink m_previousImage = nullptr;
    zun::WarningChannel::Sink m_previousGraphics = nullptr;
};

TEST_F(SpriteLoadTest, SpritesAreEmptyUntilTheirGroupArrives)
{
    EXPECT_FALSE(Sprite32::Load(*m_pSprites, 0, 0));
    EXPECT_TRUE(Sprite32::LoadSet(*m_pSprites, 0, 0).empty());
    m_loader.Update();
    auto first = Sprite32::Load(*m_pSprites, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetPixels()[0], 0xAA0000u);
    const auto set = Sprite32::LoadSet(*m_pSprites, 0, 0);
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[1]->GetPixels()[0], 0x00BB00u);
    EXPECT_EQ(set[2]->GetXOffset(), 2);
    EXPECT_TRUE(g_loadWarnings.empty());
}

TEST_F(SpriteLoadTest, MissingAndBrokenFilesGiveNothing)
{
    m_loader.SetImmediate(true);
    EXPECT_FALSE(Sprite32::Load(*m_pSprites, 40, 0));
    EXPECT_FALSE(Sprite32::Load(*m_pSprites, 0, 3));
    EXPECT_TRUE(IndexedSprite::LoadAll(*m_pSprites, 40, 0).empty());
    EXPECT_TRUE(g_loadWarnings.empty());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(Sprite32::Load(*m_pSprites, 1, 0));
        m_loader.Update();
    }
    EXPECT_FALSE(Sprite32::Load(*m_pSprites, 1, 0));
    ASSERT_FALSE(g_loadWarnings.empty());
    EXPECT_EQ(g_loadWarnings[0], "sprites 8/1/0: header cut short");
}

TEST_F(SpriteLoadTest, SpritesLoadByFileAndGroupName)
{
    m_loader.SetImmediate(true);
    EXPECT_EQ(Sprite32::LoadSetByName(*m_pSprites, "button", "interface").size(), 3u);
    EXPECT_TRUE(Sprite32::LoadByName(*m_pSprites, "BUTTON", "Interface")) << "names fold case";
    EXPECT_FALSE(Sprite32::LoadByName(*m_pSprites, "interface", "button")) << "file name first";
    auto indexed = IndexedSprite::LoadByName(*m_pSprites, "button", "interface");
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->GetHeight(), 2);
    EXPECT_EQ(indexed->GetPalette()[indexed->GetIndexes()[0]], 0xAA0000u);
    const auto all = IndexedSprite::LoadAllByName(*m_pSprites, "button", "interface");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetPalette(), all[2]->GetPalette()) << "one palette for the sheet";
    EXPECT_TRUE(IndexedSprite::LoadAllByName(*m_pSprites, "nothing", "interface").empty());
}

TEST_F(SpriteLoadTest, AFontNeedsBothItsGlyphsAndItsMetrics)
{
    m_loader.SetImmediate(true);
    for (int attempt = 0; attempt < 3; ++attempt) {
        PixFont::Load(*m_pSprites, *m_pMetrics, 5, 0);
        m_loader.Update();
    }
    auto font = PixFont::Load(*m_pSprites, *m_pMetrics, 5, 0);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->CanDraw());
    EXPECT_EQ(font->GetLineHeight(), 10);
    EXPECT_EQ(font->StringWidth("ab c"), 6 + 6 + 4 + 6);
    EXPECT_TRUE(PixFont::LoadNamed(*m_pSprites, *m_pMetrics, "fonts", "plain"));
    EXPECT_FALSE(PixFont::LoadNamed(*m_pSprites, *m_pMetrics, "plain", "fonts"));

    for (int attempt = 0; attempt < 3; ++attempt) {
        PixFont::Load(*m_pSprites, *m_pMetrics, 6, 0);
        PixFont::Load(*m_pSprites, *m_pMetrics, 7, 0);
        m_loader.Update();
    }
    g_loadWarnings.clear();
    EXPECT_FALSE(PixFont::Load(*m_pSprites, *m_pMetrics, 6, 0));
    ASSERT_EQ(g_loadWarnings.size(), 1u);
    EXPECT_EQ(g_loadWarnings[0], "font 6/0: 3 bytes, not 260");
    EXPECT_FALSE(PixFont::Load(*m_pSprites, *m_pMetrics, 7, 0));
}

} // namespace
