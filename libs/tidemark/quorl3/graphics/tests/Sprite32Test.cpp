#include "libs/image/RGBAImage.h"
#include "libs/tidemark/quorl3/graphics/DecodePngToPixMap.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/content/PngWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::SpriteSheet;
using zun::tidemark::Sprite32;
using zun::tidemark::testcanvas::MakeSprite;

std::vector<uint32_t> PixelsOf(const Sprite32& sprite)
{
    return std::vector<uint32_t>(sprite.GetPixels(), sprite.GetPixels() + sprite.GetPixelCount());
}

// Rows of a sprite as text: '.' for 0, '#' for the first colour below, and
// so on, so that the expected shapes read as pictures.
std::vector<std::string> Picture(const Sprite32& sprite, const std::vector<uint32_t>& colours)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < sprite.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < sprite.GetWidth(); ++x) {
            const uint32_t pixel = sprite.GetPixels()[y * sprite.GetWidth() + x];
            char c = '?';
            if (pixel == 0) {
                c = '.';
            }
            for (size_t i = 0; i < colours.size(); ++i) {
                if (pixel == colours[i]) {
                    c = "#os"[i];
                }
            }
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

class Sprite32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_warnings.clear();
        m_previous = zun::tidemark::g_graphicsWarnings.SetSink([](const char* m) { m_warnings.emplace_back(m); });
    }
    void TearDown() override { zun::tidemark::g_graphicsWarnings.SetSink(m_previous); }

    static inline std::vector<std::string> m_warnings;
    zun::WarningChannel::Sink m_previous = nullptr;
};

TEST_F(Sprite32Test, ABlankSpriteIsZeroedAndBadSizesGiveAnEmptyOne)
{
    Sprite32 blank(3, 2);
    EXPECT_EQ(PixelsOf(blank), std::vector<uint32_t>(6, 0));
    EXPECT_EQ(blank.GetFullWidth(), 3);
    EXPECT_EQ(blank.GetFullHeight(), 2);
    for (auto size : {std::pair{0, 5}, std::pair{-3, 4}, std::pair{4, INT32_MIN}}) {
        Sprite32 empty(size.first, size.second);
        EXPECT_EQ(empty.GetPixels(), nullptr);
        EXPECT_EQ(empty.GetWidth(), 0);
    }
    EXPECT_TRUE(m_warnings.empty());
    Sprite32 huge(Sprite32::MAX_SIDE + 1, 1);
    EXPECT_EQ(huge.GetPixels(), nullptr);
    Sprite32 area(16384, 16384);
    EXPECT_EQ(area.GetPixels(), nullptr) << "each side allowed, the area not";
    EXPECT_EQ(m_warnings.size(), 2u);
}

TEST_F(Sprite32Test, CopiesOwnTheirPixels)
{
    auto sprite = MakeSprite(2, 1, {1, 2}, 3, 4, 9, 9);
    auto copy = sprite->Copy();
    copy->GetPixels()[0] = 7;
    EXPECT_EQ(sprite->GetPixels()[0], 1u);
    EXPECT_EQ(copy->GetXOffset(), 3);
    EXPECT_EQ(copy->GetFullHeight(), 9);
    Sprite32 assigned;
    assigned = *sprite;
    assigned.GetPixels()[1] = 8;
    EXPECT_EQ(sprite->GetPixels()[1], 2u);
}

TEST_F(Sprite32Test, FlipsMirrorThePixelsAndTheOffsetsInTheFrame)
{
    auto sprite = MakeSprite(3, 2, {1, 2, 3,  //
                                    4, 5, 6},
                             1, 2, 6, 5);
    sprite->FlipHorizontal();
    EXPECT_EQ(PixelsOf(*sprite), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(sprite->GetXOffset(), 2) << "6 - 3 - 1";
    sprite->FlipVertical();
    EXPECT_EQ(PixelsOf(*sprite), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(sprite->GetYOffset(), 1) << "5 - 2 - 2";
}

TEST_F(Sprite32Test, ExpandAddsRoomOnEverySide)
{
    auto sprite = MakeSprite(2, 1, {1, 2}, 1, 1, 4, 3);
    sprite->Expand(2);
    EXPECT_EQ(sprite->GetWidth(), 6);
    EXPECT_EQ(sprite->GetHeight(), 5);
    EXPECT_EQ(sprite->GetFullWidth(), 8);
    EXPECT_EQ(sprite->GetFullHeight(), 7);
    EXPECT_EQ(sprite->GetXOffset(), 1);
    EXPECT_EQ(sprite->GetPixels()[2 * 6 + 2], 1u);
    EXPECT_EQ(sprite->GetPixels()[2 * 6 + 3], 2u);
    EXPECT_EQ(sprite->GetPixels()[0], 0u);
    sprite->Expand(0);
    sprite->Expand(-4);
    EXPECT_EQ(sprite->GetWidth(), 6);
}

TEST_F(Sprite32Test, OutlineAndShadowJudgeNeighboursOnTheUnchangedPixels)
{
    const uint32_t body = 0xFF00FF00;
    const uint32_t edge = 0x000001;
    auto dot = MakeSprite(5, 5, {0, 0, 0, 0, 0,     //
                                 0, 0, 0, 0, 0,     //
                                 0, 0, body, 0, 0,  //
                                 0, 0, 0, 0, 0,     //
                                 0, 0, 0, 0, 0});
    auto outlined = dot->Copy();
    outlined->AddOutline(edge);
    // A plus: one pixel wide, not grown from the pixels it just set.
    EXPECT_EQ(Picture(*outlined, {body, edge}),
              (std::vector<std::string>{".....", "..o..", ".o#o.", "..o..", "....."}));

    auto diagonal = MakeSprite(4, 4, {body, 0, 0, 0,  //
                                      0, 0, 0, 0,     //
                                      0, 0, 0, 0,     //
                                      0, 0, 0, body});
    diagonal->AddShadow(edge);
    EXPECT_EQ(Picture(*diagonal, {body, edge}), (std::vector<std::string>{"#...", ".o..", "....", "...#"}))
        << "the shadow pixel set at (1, 1) casts no shadow itself";
    // An opaque pixel keeps its colour; a colour 1 outline stays visible.
    auto solid = MakeSprite(2, 1, {body, body});
    solid->AddOutline(edge);
    solid->AddShadow(edge);
    EXPECT_EQ(PixelsOf(*solid), (std::vector<uint32_t>{body, body}));
}

TEST_F(Sprite32Test, FullSizePlacesThePixelsAtTheirOffsets)
{
    auto sprite = MakeSprite(2, 1, {5, 6}, 2, 1, 4, 3);
    sprite->ToFullSize();
    EXPECT_EQ(sprite->GetWidth(), 4);
    EXPECT_EQ(sprite->GetXOffset(), 0);
    EXPECT_EQ(PixelsOf(*sprite), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 5, 6, 0, 0, 0, 0}));
    // Pixels outside the frame (an expanded sprite's) are cut away.
    auto wide = MakeSprite(3, 1, {1, 2, 3}, -1, 0, 2, 1);
    wide->ToFullSize();
    EXPECT_EQ(PixelsOf(*wide), (std::vector<uint32_t>{2, 3}));
}

TEST_F(Sprite32Test, ColourShiftClampsEachChannelAndKeepsTransparency)
{
    auto sprite = MakeSprite(4, 1, {0, 0x80F01020, 0x00101010, 0xFF000005});
    sprite->ColourShift(20, -30, 300);
    EXPECT_EQ(PixelsOf(*sprite), (std::vector<uint32_t>{0, 0x80FF00FF, 0x002400FF, 0xFF1400FF}));
    auto dark = MakeSprite(1, 1, {0x00050505});
    dark->ColourShift(-10, -10, -10);
    EXPECT_EQ(dark->GetPixels()[0], 1u) << "black stays a visible pixel";
}

TEST_F(Sprite32Test, SheetSpritesExpandWithTheirAlphaPlane)
{
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = 3;
    layout.fullHeight = 2;
    layout.palette = {0x102030, 0x000000};
    zun::testcontent::SheetSprite sprite;
    sprite.x = 1;
    sprite.width = 2;
    sprite.height = 2;
    sprite.indexes = {1, 2, 0, 1};
    zun::testcontent::SheetSprite withAlpha = sprite;
    withAlpha.alpha = {128, 255, 255, 0};
    layout.sprites = {sprite, withAlpha};
    SpriteSheet sheet;
    ASSERT_TRUE(sheet.Decode(zun::testcontent::WriteSpriteSheet(layout)));
    auto plain = Sprite32::FromSheet(sheet, 0);
    EXPECT_EQ(PixelsOf(*plain), (std::vector<uint32_t>{0x102030, 1, 0, 0x102030}));
    EXPECT_EQ(plain->GetXOffset(), 1);
    EXPECT_EQ(plain->GetFullWidth(), 3);
    auto blended = Sprite32::FromSheet(sheet, 1);
    EXPECT_EQ(PixelsOf(*blended), (std::vector<uint32_t>{0x80102030, 0xFF000001, 0, 0}));
    auto indexed = zun::tidemark::IndexedSprite::FromSheet(sheet, 1, zun::tidemark::IndexedSprite::PaletteOf(sheet));
    EXPECT_EQ(PixelsOf(*Sprite32::FromIndexed(*indexed)), PixelsOf(*blended));
    EXPECT_FALSE(Sprite32::FromSheet(sheet, 2));
}

TEST_F(Sprite32Test, PngPixelsOfAlphaZeroBecomeZero)
{
    const zun::testcontent::Bytes rgba = {10, 20, 30, 0, 10, 20, 30, 128, 0, 0, 0, 255};
    auto sprite = zun::tidemark::DecodePngToPixMap(zun::testcontent::WriteRgbaPng(3, 1, rgba));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(PixelsOf(*sprite), (std::vector<uint32_t>{0, 0x800A141E, 0xFF000000}));
    EXPECT_FALSE(zun::tidemark::DecodePngToPixMap(zun::testcontent::BytesOf("not a png")));
    auto blank = zun::tidemark::RGBAImageToSprite32(zun::RGBAImage());
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->GetWidth(), 0);
    const zun::testcontent::Bytes png = zun::testcontent::WriteRgbaPng(3, 1, rgba);
    auto shared = vmk::make_shared<const vmk::vector<uint8_t>>(png.begin(), png.end());
    EXPECT_EQ(PixelsOf(*zun::tidemark::DecodePngToSprite(shared)), PixelsOf(*sprite));
}

} // namespace
