#include "libs/image/DecodeRAWSprite.h"
#include "libs/image/ImageLog.h"
#include "libs/image/SpriteSheet.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zun::DecodeRAWSprite;
using zun::RGBAImage;
using zun::SpriteSheet;
using zun::testcontent::SheetLayout;
using zun::testcontent::SheetSprite;
using zun::testcontent::WriteSpriteSheet;

std::vector<std::string> g_sheetWarnings;

class SpriteSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sheetWarnings.clear();
        m_previous = zun::g_imageWarnings.SetSink([](const char* message) { g_sheetWarnings.emplace_back(message); });
    }
    void TearDown() override { zun::g_imageWarnings.SetSink(m_previous); }

    // Two sprites in a 6 x 5 frame: a 3 x 2 one at (1, 2) and a 2 x 2 one
    // at (4, 0) with an alpha plane. Palette entry 2 is black.
    static SheetLayout TwoSprites()
    {
        SheetLayout layout;
        layout.fullWidth = 6;
        layout.fullHeight = 5;
        layout.palette = {0x112233, 0x000000, 0xFFFFFF};
        SheetSprite first;
        first.x = 1;
        first.y = 2;
        first.width = 3;
        first.height = 2;
        first.indexes = {0, 1, 2, 3, 0, 1};
        SheetSprite second;
        second.x = 4;
        second.y = 0;
        second.width = 2;
        second.height = 2;
        second.indexes = {1, 1, 3, 0};
        second.alpha = {255, 128, 0, 77};
        layout.sprites = {first, second};
        return layout;
    }

    zun::WarningChannel::Sink m_previous = nullptr;
};

TEST_F(SpriteSheetTest, DecodesWhatTheWriterWrote)
{
    const zun::testcontent::Bytes bytes = WriteSpriteSheet(TwoSprites());
    SpriteSheet sheet;
    ASSERT_TRUE(sheet.Decode(bytes));
    EXPECT_EQ(sheet.GetFullWidth(), 6);
    EXPECT_EQ(sheet.GetFullHeight(), 5);
    ASSERT_EQ(sheet.GetCount(), 2u);
    EXPECT_EQ(sheet.GetPaletteCount(), 3u);
    EXPECT_EQ(sheet.GetPalette()[0], 0u);
    EXPECT_EQ(sheet.GetPalette()[1], 0x112233u);
    EXPECT_EQ(sheet.GetPalette()[2], 1u) << "a listed black stays visible";
    EXPECT_EQ(sheet.GetPalette()[3], 0xFFFFFFu);

    const zun::SpriteSheetFrame& first = sheet.GetFrame(0);
    EXPECT_EQ(first.m_xOffset, 1);
    EXPECT_EQ(first.m_yOffset, 2);
    EXPECT_EQ(first.m_width, 3);
    EXPECT_EQ(first.m_height, 2);
    EXPECT_EQ(std::vector<uint8_t>(first.m_indexes.begin(), first.m_indexes.end()),
              (std::vector<uint8_t>{0, 1, 2, 3, 0, 1}));
    EXPECT_TRUE(first.m_alpha.empty());
    const zun::SpriteSheetFrame& second = sheet.GetFrame(1);
    EXPECT_EQ(std::vector<uint8_t>(second.m_alpha.begin(), second.m_alpha.end()),
              (std::vector<uint8_t>{255, 128, 0, 77}));
    EXPECT_TRUE(g_sheetWarnings.empty());
}

TEST_F(SpriteSheetTest, EmptySpritesAndAnEmptyPaletteAreAllowed)
{
    SheetLayout layout;
    layout.fullWidth = 4;
    layout.fullHeight = 4;
    layout.sprites.resize(3);
    layout.sprites[1].x = 4; // empty, at the frame's edge
    SpriteSheet sheet;
    ASSERT_TRUE(sheet.Decode(WriteSpriteSheet(layout)));
    EXPECT_EQ(sheet.GetCount(), 3u);
    EXPECT_EQ(sheet.GetFrame(1).m_width, 0);
}

TEST_F(SpriteSheetTest, EveryCutShortSheetIsRefused)
{
    const zun::testcontent::Bytes bytes = WriteSpriteSheet(TwoSprites());
    for (size_t length = 0; length < bytes.size(); ++length) {
        SpriteSheet sheet;
        EXPECT_FALSE(sheet.Decode(std::span<const uint8_t>(bytes.data(), length))) << "length " << length;
        EXPECT_EQ(sheet.GetCount(), 0u);
    }
}

struct BrokenSheet {
    const char* name;
    std::function<void(SheetLayout&)> change;
    std::function<void(zun::testcontent::Bytes&)> patch;
    const char* warning;
};

class BrokenSheetTest : public SpriteSheetTest, public ::testing::WithParamInterface<BrokenSheet> {};

TEST_P(BrokenSheetTest, IsRefusedWithAWarning)
{
    SheetLayout layout = TwoSprites();
    if (GetParam().change) {
        GetParam().change(layout);
    }
    zun::testcontent::Bytes bytes = WriteSpriteSheet(layout);
    if (GetParam().patch) {
        GetParam().patch(bytes);
    }
    SpriteSheet sheet;
    EXPECT_FALSE(sheet.Decode(bytes, "test.sheet"));
    EXPECT_EQ(sheet.GetCount(), 0u);
    EXPECT_EQ(sheet.GetFullWidth(), 0);
    ASSERT_EQ(g_sheetWarnings.size(), 1u);
    EXPECT_EQ(g_sheetWarnings[0], std::string("test.sheet: ") + GetParam().warning);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, BrokenSheetTest,
    ::testing::Values(
        BrokenSheet{"NoSprites", [](SheetLayout& s) { s.sprites.clear(); }, nullptr, "sprite count out of range"},
        BrokenSheet{"TooManySprites", nullptr, [](zun::testcontent::Bytes& b) { b[0] = 0x10; b[1] = 0x01; }, "sprite count out of range"},
        // 60000 sprites declared in a few dozen bytes: refused before the
        // frame table is made.
        BrokenSheet{"CountBeyondTheBytes", nullptr, [](zun::testcontent::Bytes& b) { b[0] = 0x0F; b[1] = 0xFF; }, "cut short"},
        BrokenSheet{"FrameTooWide", [](SheetLayout& s) { s.fullWidth = 4097; }, nullptr, "full size out of range"},
        BrokenSheet{"FrameAreaTooLarge", [](SheetLayout& s) { s.fullWidth = 4096; s.fullHeight = 2048; }, nullptr,
                    "full size out of range"},
        BrokenSheet{"IndexPastThePalette", [](SheetLayout& s) { s.sprites[0].indexes[3] = 4; }, nullptr,
                    "palette index past the palette"},
        BrokenSheet{"SpriteOutsideItsFrame", [](SheetLayout& s) { s.sprites[1].x = 5; }, nullptr,
                    "sprite outside its full frame"},
        BrokenSheet{"SpriteTallerThanItsFrame", [](SheetLayout& s) { s.sprites[0].y = 4; }, nullptr,
                    "sprite outside its full frame"},
        BrokenSheet{"UnknownFlags", nullptr, [](zun::testcontent::Bytes& b) { b[7 + 9 + 8] |= 0x80; }, "unknown sprite flags"},
        BrokenSheet{"TrailingBytes", nullptr, [](zun::testcontent::Bytes& b) { b.push_back(0); }, "bytes after the last sprite"}),
    [](const ::testing::TestParamInfo<BrokenSheet>& info) { return std::string(info.param.name); });

TEST_F(SpriteSheetTest, ARawSpriteIsItsFullFrameInRgba)
{
    SheetLayout layout = TwoSprites();
    layout.sprites.erase(layout.sprites.begin());
    RGBAImage image;
    ASSERT_TRUE(DecodeRAWSprite(image, WriteSpriteSheet(layout)));
    ASSERT_EQ(image.GetWidth(), 6u);
    ASSERT_EQ(image.GetHeight(), 5u);
    auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = image.GetPixels() + (y * 6 + x) * 4;
        return std::vector<uint8_t>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{0, 0, 0, 0})) << "outside the sprite";
    EXPECT_EQ(pixel(4, 0), (std::vector<uint8_t>{0x11, 0x22, 0x33, 255}));
    EXPECT_EQ(pixel(5, 0), (std::vector<uint8_t>{0x11, 0x22, 0x33, 128}));
    EXPECT_EQ(pixel(4, 1), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(pixel(5, 1), (std::vector<uint8_t>{0, 0, 0, 0})) << "index 0 whatever its alpha";
}

TEST_F(SpriteSheetTest, ARawSpriteHasExactlyOneSprite)
{
    RGBAImage image;
    EXPECT_FALSE(DecodeRAWSprite(image, WriteSpriteSheet(TwoSprites())));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_FALSE(DecodeRAWSprite(image, zun::testcontent::Bytes{1, 2, 3}));
}

} // namespace
