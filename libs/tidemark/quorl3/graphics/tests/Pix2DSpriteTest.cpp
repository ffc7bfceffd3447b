#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <gtest/gtest.h>

namespace {

using zun::SpriteSheet;
using zun::tidemark::IndexedSprite;
using zun::tidemark::Pix2D;
using zun::tidemark::Sprite32;
using zun::tidemark::testcanvas::Canvas;
using zun::tidemark::testcanvas::MakeSprite;
using zun::tidemark::testcanvas::PatternSprite;

// A 3 x 2 sprite at offset (2, 1) of a 6 x 4 frame: a 0 pixel, a pixel of
// alpha 0 (opaque) and half-transparent ones.
vmk::shared_ptr<Sprite32> OffsetSprite()
{
    return MakeSprite(3, 2, {0x00000000, 0x00112233, 0xFF445566,  //
                             0x80FF0000, 0xFF00FF00, 0x000000FF},
                      2, 1, 6, 4);
}

TEST(Pix2DSpriteTest, DrawSpriteCopiesNonZeroPixelsOpaqueAtItsOffsets)
{
    Canvas canvas(8, 6, 0xFF101010);
    canvas.m_pix2D.DrawSprite(*OffsetSprite(), 1, 2);
    EXPECT_EQ(canvas.At(3, 3), 0xFF101010u) << "pixel 0 is skipped";
    EXPECT_EQ(canvas.At(4, 3), 0xFF112233u) << "alpha 0 counts as opaque";
    EXPECT_EQ(canvas.At(5, 3), 0xFF445566u);
    EXPECT_EQ(canvas.At(3, 4), 0xFFFF0000u) << "no blending";
    EXPECT_EQ(canvas.At(5, 4), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(2, 3), 0xFF101010u);

    Canvas opaque(8, 6, 0xFF101010);
    opaque.m_pix2D.DrawSpriteOpaque(*OffsetSprite(), 1, 2);
    EXPECT_EQ(opaque.At(3, 3), 0xFF000000u) << "every pixel, 0 as black";
    EXPECT_EQ(opaque.At(3, 4), 0xFFFF0000u);
}

TEST(Pix2DSpriteTest, AlphaDrawingBlendsByThePixelsAlphaTimesTheOpacity)
{
    Canvas canvas(8, 6, 0xFF000000);
    canvas.m_pix2D.DrawSpriteAlpha(*OffsetSprite(), 1, 2, 255);
    EXPECT_EQ(canvas.At(3, 4), 0xFF800000u) << "half red over black";
    EXPECT_EQ(canvas.At(4, 3), 0xFF112233u);
    Canvas faint(8, 6, 0xFF000000);
    faint.m_pix2D.DrawSpriteAlpha(*OffsetSprite(), 1, 2, 51);
    EXPECT_EQ(faint.At(5, 3), 0xFF0E1114u) << "0x44 x 51 / 255 = 13.6, 0x55 -> 17, 0x66 -> 20.4, rounded";
    EXPECT_EQ(faint.At(3, 4), 0xFF1A0000u) << "128 x 51 / 255 = 26 of 255 red";
}

TEST(Pix2DSpriteTest, TintMixesTheColourAndThePixelsAndKeepsTransparency)
{
    Canvas canvas(8, 6, 0xFF101010);
    canvas.m_pix2D.DrawSpriteTinted(*OffsetSprite(), 1, 2, 64, 0xFFFFFF);
    // white x 191 / 256 + pixel x 64 / 256 per channel
    EXPECT_EQ(canvas.At(5, 3), 0xFFCFD3D7u) << "190 + 0x44 x 64 / 256 = 207, 190 + 21, 190 + 25";
    EXPECT_EQ(canvas.At(3, 3), 0xFF101010u);
    Canvas full(8, 6, 0xFF000000);
    full.m_pix2D.DrawSpriteTinted(*OffsetSprite(), 1, 2, 300, 0xFFFFFF);
    EXPECT_EQ(full.At(3, 4), 0xFF800000u) << "at 255 and more the sprite blends by its own alpha";
}

TEST(Pix2DSpriteTest, ScaledDrawingStretchesTheFullFrame)
{
    // The 3 x 2 sprite at (2, 1) of its 6 x 4 frame, frame drawn 12 x 8:
    // each sprite pixel becomes a 2 x 2 block at (2 x offset).
    Canvas canvas(14, 10);
    canvas.m_pix2D.DrawSpriteScaled(*OffsetSprite(), 1, 1, 12, 8);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 14; ++x) {
            const int32_t u = (x - 1) / 2 - 2;
            const int32_t v = (y - 1) / 2 - 1;
            uint32_t expected = 0;
            if (x >= 1 && y >= 1 && u >= 0 && u < 3 && v >= 0 && v < 2) {
                const uint32_t source = OffsetSprite()->GetPixels()[v * 3 + u];
                expected = source != 0 ? (source | 0xFF000000) : 0;
            }
            ASSERT_EQ(canvas.At(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(Pix2DSpriteTest, ScalingDownAveragesTheNonZeroPixelsOfEachArea)
{
    auto sprite = MakeSprite(4, 2, {0xFF000000, 0xFF0000FF, 0, 0,  //
                                    0xFF00FF00, 0xFFFF0000, 0, 0xFF303030});
    Canvas canvas(2, 1, 0xFF777777);
    canvas.m_pix2D.DrawSpriteScaledDown(*sprite, 0, 0, 2, 1);
    EXPECT_EQ(canvas.At(0, 0), 0xFF3F3F3Fu) << "the average of four pixels";
    EXPECT_EQ(canvas.At(1, 0), 0xFF303030u) << "transparent pixels do not count";
    Canvas empty(1, 1, 0xFF777777);
    empty.m_pix2D.DrawSpriteScaledDown(*MakeSprite(2, 2, {0, 0, 0, 0}), 0, 0, 1, 1);
    EXPECT_EQ(empty.At(0, 0), 0xFF777777u);
}

TEST(Pix2DSpriteTest, IndexedSpritesDrawTheirPaletteWithIndexZeroTransparent)
{
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = 4;
    layout.fullHeight = 3;
    layout.palette = {0xFF0000, 0x00FF00};
    zun::testcontent::SheetSprite plain;
    plain.x = 1;
    plain.y = 1;
    plain.width = 2;
    plain.height = 2;
    plain.indexes = {0, 1, 2, 1};
    zun::testcontent::SheetSprite withAlpha = plain;
    withAlpha.alpha = {255, 255, 128, 0};
    layout.sprites = {plain, withAlpha};
    SpriteSheet sheet;
    ASSERT_TRUE(sheet.Decode(zun::testcontent::WriteSpriteSheet(layout)));
    auto palette = IndexedSprite::PaletteOf(sheet);
    auto first = IndexedSprite::FromSheet(sheet, 0, palette);
    auto second = IndexedSprite::FromSheet(sheet, 1, palette);

    Canvas canvas(6, 4, 0xFF000000);
    canvas.m_pix2D.DrawIndexedSprite(*first, 0, 0);
    EXPECT_EQ(canvas.At(1, 1), 0xFF000000u);
    EXPECT_EQ(canvas.At(2, 1), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(1, 2), 0xFF00FF00u);
    canvas.m_pix2D.DrawIndexedSprite(*second, 3, 0);
    EXPECT_EQ(canvas.At(4, 2), 0xFF008000u) << "blended by the alpha plane";
    EXPECT_EQ(canvas.At(5, 2), 0xFF000000u) << "alpha 0 draws nothing";

    Canvas scaled(8, 6);
    scaled.m_pix2D.DrawIndexedSpriteScaled(*first, 0, 0, 8, 6);
    EXPECT_EQ(scaled.At(4, 2), 0xFFFF0000u);
    EXPECT_EQ(scaled.At(5, 3), 0xFFFF0000u);
    EXPECT_EQ(scaled.At(2, 5), 0xFF00FF00u);
    EXPECT_EQ(scaled.At(1, 1), 0u);
}

TEST(Pix2DSpriteTest, RotationByNothingIsAPlainDrawAndAQuarterTurnTurnsThePixels)
{
    auto sprite = PatternSprite(4, 6, [](int x, int y) { return uint32_t(0xFF000000 | (x + 1) << 16 | (y + 1)); });
    Canvas plain(20, 20);
    plain.m_pix2D.DrawSprite(*sprite, 10 - 2, 10 - 3);
    Canvas rotated(20, 20);
    rotated.m_pix2D.DrawSpriteRotated(*sprite, 10, 10, 0, 4096);
    EXPECT_EQ(rotated.Pixels(), plain.Pixels());

    // A quarter turn clockwise: the target pixel (10 + dx, 10 + dy) shows
    // the frame pixel (2 + dy, 3 - dx).
    Canvas quarter(20, 20);
    quarter.m_pix2D.DrawSpriteRotated(*sprite, 10, 10, 16384, 4096);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const int32_t u = 2 + (y - 10);
            const int32_t v = 3 - (x - 10);
            const uint32_t expected = (u >= 0 && u < 4 && v >= 0 && v < 6) ? sprite->GetPixels()[v * 4 + u] : 0;
            ASSERT_EQ(quarter.At(x, y), expected) << x << ", " << y;
        }
    }
    // The same turn through the pivot form with the centre as pivot.
    Canvas pivot(20, 20);
    pivot.m_pix2D.DrawSpriteRotatedScaled(*sprite, 2, 3, 10 * 16, 10 * 16, 16384, 4096);
    EXPECT_EQ(pivot.Pixels(), quarter.Pixels());
}

TEST(Pix2DSpriteTest, MaskedDrawingFollowsTheSpansAsFarAsBothArraysReach)
{
    auto sprite = PatternSprite(10, 10, [](int x, int y) { return uint32_t(0xFF000000 | x << 8 | y); });
    Canvas canvas(8, 8);
    const int32_t starts[] = {0, 2, -3, 1};
    const int32_t widths[] = {8, 2, 5, -1, 99};
    canvas.m_pix2D.DrawSpriteMasked(*sprite, 1, 1, 3, 4, 6, 6, starts, widths);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const int32_t r = y - 1;
            const int32_t c = x - 1;
            bool on = r >= 0 && r < 4 && c >= 0 && c < 6;
            if (on) {
                on = c >= starts[r] && c < starts[r] + widths[r];
            }
            const uint32_t expected = on ? (0xFF000000 | uint32_t(3 + c) << 8 | uint32_t(4 + r)) : 0;
            ASSERT_EQ(canvas.At(x, y), expected) << x << ", " << y;
        }
    }
}

// Each family of sprite drawing at the edges of a clip, checked by eye once.
TEST(Pix2DGoldenTest, Sprites)
{
    auto face = PatternSprite(12, 10, [](int x, int y) -> uint32_t {
        if ((x - 6) * (x - 6) + (y - 5) * (y - 5) > 22) {
            return 0;
        }
        if ((x == 4 || x == 8) && y == 3) {
            return 0x000001;
        }
        if (y == 7 && x >= 4 && x <= 8) {
            return 0x000001;
        }
        return 0xFFE0C020 - uint32_t(y * 0x080800);
    });
    face->SetOffsets(1, 1);
    face->SetFullSize(14, 12);
    auto arrow = PatternSprite(9, 9, [](int x, int y) -> uint32_t {
        const bool shaft = x == 4 && y >= 2;
        const bool head = y <= 4 && std::abs(x - 4) <= y;
        return (shaft || head) ? (y < 3 ? 0xFFFF4040 : 0xFF4040FF) : 0;
    });
    Canvas canvas(96, 64);
    Pix2D& pix = canvas.m_pix2D;
    pix.FillRect(0, 0, 96, 64, 0x303848);
    pix.SetClip(4, 4, 92, 60);
    pix.DrawSprite(*face, 0, 0);                     // offsets, cut at top-left
    pix.DrawSpriteOpaque(*face, 16, 2);              // cut at top, background black
    pix.DrawSpriteAlpha(*face, 32, 6, 128);
    pix.DrawSpriteTinted(*face, 48, 6, 100, 0xFF0000);
    pix.DrawSpriteScaled(*face, 64, 2, 28, 24);      // doubled, cut at right
    pix.DrawSpriteScaledAlpha(*face, 4, 20, 21, 9, 200);
    pix.DrawSpriteScaledDown(*face, 28, 22, 7, 6);
    for (int32_t i = 0; i < 4; ++i) {
        pix.DrawSpriteRotated(*arrow, 44 + i * 12, 34, i * 10923, 4096);
    }
    pix.DrawSpriteRotatedScaled(*arrow, 4, 8, 88 * 16 + 8, 58 * 16, 8192, 6144); // cut at bottom-right
    pix.DrawSpriteRotatedRect(*face, 2, 44, 20, 18, 7, 6, 0.5, 384);               // cut at left and bottom
    const int32_t starts[] = {3, 1, 0, 0, 0, 1, 3};
    const int32_t widths[] = {6, 10, 12, 12, 12, 10, 6};
    pix.DrawSpriteMasked(*face, 26, 44, 1, 2, 12, 7, starts, widths);
    pix.DrawSpriteRotatedMasked(*face, 42, 46, 12, 7, 7, 6, 256, 256, starts, widths);
    auto framed = face->Copy();
    framed->Expand(1);
    framed->AddOutline(0x000001);
    framed->AddShadow(0x80FFFF);
    framed->FlipHorizontal();
    pix.DrawSprite(*framed, 56, 42); // effects, mirrored
    pix.SetClip(0, 0, 96, 64);
    pix.DrawRect(3, 3, 90, 58, 0x808080);
    EXPECT_TRUE(zun::golden::MatchesGolden("pix2d/sprites", canvas.Image(), 0));
}

} // namespace
