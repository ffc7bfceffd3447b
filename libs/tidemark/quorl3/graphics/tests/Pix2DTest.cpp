#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

using zun::tidemark::Pix2D;
using zun::tidemark::testcanvas::Canvas;

constexpr uint32_t SENTINEL = 0x12345678;

TEST(Pix2DBindingTest, BindingResetsTheClipAndAnEmptyBindingDrawsNothing)
{
    Canvas canvas(8, 6);
    Pix2D& pix = canvas.m_pix2D;
    pix.SetClip(1, 1, 3, 3);
    pix.SetBuffer(pix.GetSharedPixels(), 8, 6);
    EXPECT_EQ(pix.GetClipRight(), 8);
    EXPECT_EQ(pix.GetClipBottom(), 6);

    Pix2D unbound;
    unbound.FillRect(0, 0, 10, 10, 0xFF);
    unbound.Line(0, 0, 5, 5, 0xFF);
    unbound.FillCircle(2, 2, 3, 0xFF);
    unbound.Clear();
    EXPECT_EQ(unbound.GetPixel(0, 0), 0u);
    EXPECT_EQ(unbound.GetWidth(), 0);
}

TEST(Pix2DBindingTest, ClearZeroesEveryPixelWhateverTheClipAndGetPixelIsBounded)
{
    Canvas canvas(5, 4, SENTINEL);
    canvas.m_pix2D.SetClip(1, 1, 2, 2);
    canvas.m_pix2D.Clear();
    for (uint32_t pixel : canvas.Pixels()) {
        EXPECT_EQ(pixel, 0u);
    }
    EXPECT_EQ(canvas.At(-1, 0), 0u);
    EXPECT_EQ(canvas.At(5, 0), 0u);
    EXPECT_EQ(canvas.At(0, 4), 0u);
}

// The write record: each kind of drawing marks the bands of the rows it
// drew in (every band with a changed pixel, and no band it stayed out of);
// pixels handed out for writing of their own, or a new binding, end it.
TEST(Pix2DWriteRecordTest, DrawingMarksTheBandsOfItsRows)
{
    constexpr int32_t W = 40;
    constexpr int32_t H = 100; // bands of 16 rows: 0-15, ..., 96-99
    constexpr int32_t BANDS = 7;
    const zun::tidemark::PixFont font = zun::tidemark::testcanvas::TestFont();
    const auto sprite = zun::tidemark::testcanvas::PatternSprite(4, 5, [](int32_t x, int32_t y) {
        return (x + y) % 2 != 0 ? 0xFF00FFu : 0u;
    });
    const uint8_t coverage[6] = {255, 128, 0, 64, 255, 255};
    const uint32_t bitRows[3] = {0x5, 0x2, 0x7};
    struct Case {
        const char* m_what;
        std::function<void(Pix2D&)> m_draw;
        std::vector<int32_t> m_written; // {-1}: the record ended
    };
    const Case cases[] = {
        {"a rectangle", [](Pix2D& pix) { pix.FillRect(0, 20, 10, 13, 0xFF); }, {1, 2}},
        {"a rectangle clipped away", [](Pix2D& pix) { pix.FillRect(50, 20, 10, 13, 0xFF); }, {}},
        {"a clipped rectangle",
         [](Pix2D& pix) {
             pix.SetClip(0, 40, W, 50);
             pix.FillRect(0, 0, W, H, 0xFF);
         },
         {2, 3}},
        {"an outline", [](Pix2D& pix) { pix.DrawRect(2, 15, 20, 3, 0xFF); }, {0, 1}},
        {"a line", [](Pix2D& pix) { pix.Line(3, 5, 30, 40, 0xFF); }, {0, 1, 2}},
        {"a line upwards", [](Pix2D& pix) { pix.LineAlpha(30, 70, 3, 66, 0xFF, 100); }, {4}},
        {"a pie", [](Pix2D& pix) { pix.FillPie(20, 50, 10, 0, 512, 0xFF); }, {2, 3}},
        {"a circle at the bottom", [](Pix2D& pix) { pix.FillCircle(20, 95, 10, 0xFF); }, {5, 6}},
        {"a coverage mask", [&](Pix2D& pix) { pix.DrawCoverage(coverage, 2, 3, 5, 47, 0xFF, 255); }, {2, 3}},
        {"a shadowed mask", [&](Pix2D& pix) { pix.DrawCoverageShadowed(coverage, 2, 3, 5, 45, 0xFF, 0); }, {2, 3}},
        {"bit rows", [&](Pix2D& pix) { pix.DrawBitRows(bitRows, 3, 3, 5, 62, 0xFF, -1); }, {3, 4}},
        {"a sprite", [&](Pix2D& pix) { pix.DrawSprite(*sprite, 7, 30); }, {1, 2}},
        {"a scaled sprite", [&](Pix2D& pix) { pix.DrawSpriteScaled(*sprite, 0, 60, 20, 20); }, {3, 4}},
        {"text", [&](Pix2D& pix) { font.DrawString("Ab", 2, 70, 0xFFFFFF, 0, pix); }, {3, 4}},
        {"rows asked for", [](Pix2D& pix) { pix.GetPixelsForRows(33, 34)[33 * W] = 1; }, {2}},
        {"pixels handed out", [](Pix2D& pix) { pix.GetPixels()[99 * W] = 1; }, {-1}},
        {"shared pixels handed out", [](Pix2D& pix) { (*pix.GetSharedPixels())[0] = 1; }, {-1}},
        {"a new binding", [](Pix2D& pix) { pix.SetBuffer(pix.GetSharedPixels(), W, H); }, {-1}},
    };
    for (const Case& c : cases) {
        Canvas canvas(W, H, 0x00ABCDEFu);
        Pix2D& pix = canvas.m_pix2D;
        EXPECT_TRUE(pix.GetWriteRecord().empty()) << "no record before it starts";
        pix.StartWriteRecord({});
        const std::vector<uint32_t> before = canvas.Pixels();
        c.m_draw(pix);
        const std::vector<uint32_t> after = canvas.Pixels();
        const std::span<const uint8_t> record = pix.GetWriteRecord();
        if (c.m_written == std::vector<int32_t>{-1}) {
            EXPECT_TRUE(record.empty()) << c.m_what;
            continue;
        }
        ASSERT_EQ(record.size(), size_t(BANDS)) << c.m_what;
        std::vector<int32_t> written;
        for (int32_t band = 0; band < BANDS; ++band) {
            if (record[band] == Pix2D::BAND_WRITTEN) {
                written.push_back(band);
            } else {
                EXPECT_EQ(record[band], Pix2D::BAND_KEPT) << c.m_what << " band " << band;
            }
            for (int32_t i = band * 16 * W; i < std::min(band + 1, BANDS) * 16 * W && i < W * H; ++i) {
                if (before[size_t(i)] != after[size_t(i)]) {
                    EXPECT_EQ(record[band], Pix2D::BAND_WRITTEN) << c.m_what << ": changed in band " << band;
                    break;
                }
            }
        }
        EXPECT_EQ(written, c.m_written) << c.m_what;
    }
}

// Clear zeroes every band but those known to be 0 and untouched since the
// record started, and leaves every band cleared.
TEST(Pix2DWriteRecordTest, ClearSkipsOnlyTheBandsKnownToBeZero)
{
    constexpr int32_t W = 8;
    constexpr int32_t H = 40; // bands 0-15, 16-31, 32-39
    Canvas canvas(W, H, 0xFF112233u);
    Pix2D& pix = canvas.m_pix2D;
    uint32_t* const pPixels = pix.GetPixels();
    // Band 1 said to be 0 (it is not, so a skip shows), band 2 said to be 0
    // but drawn in since.
    const uint8_t zero[3] = {0, 1, 1};
    pix.StartWriteRecord(zero);
    pix.FillRect(0, 35, 1, 1, 0xFF);
    if constexpr (Pix2D::CHECKS_WRITE_RECORD) {
        // This build reads the bands Clear skips: the false 0 stops it.
        EXPECT_DEATH(pix.Clear(), "skipped band 1 as all 0, but pixel \\(0, 16\\) is 0xFF112233");
        // Made 0 as said, behind the record's back.
        std::fill(pPixels + 16 * W, pPixels + 32 * W, 0u);
    }
    pix.Clear();
    EXPECT_EQ(canvas.At(3, 5), 0u) << "not known to be 0";
    EXPECT_EQ(canvas.At(3, 20), Pix2D::CHECKS_WRITE_RECORD ? 0u : 0xFF112233u) << "known to be 0: left alone";
    EXPECT_EQ(canvas.At(0, 35), 0u) << "drawn in after the record started";
    EXPECT_EQ(canvas.At(7, 39), 0u);
    const std::span<const uint8_t> record = pix.GetWriteRecord();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(std::count(record.begin(), record.end(), uint8_t(Pix2D::BAND_CLEARED)), 3);
    // Drawn after the clear, cleared again: zeroed.
    pix.FillRect(0, 0, W, H, 0x445566);
    pix.Clear();
    const std::vector<uint32_t> pixels = canvas.Pixels();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), W * H);
    // Without a record every band is cleared.
    canvas.m_pix2D.FillRect(0, 0, W, H, 0x445566);
    pix.SetBuffer(pix.GetSharedPixels(), W, H);
    pix.Clear();
    EXPECT_EQ(canvas.At(3, 20), 0u);
}

// Every drawing call, and text, over a canvas of 0 pixels known to be 0:
// each band where a pixel changed is marked written, so that neither the
// canvas's comparison nor Clear skips it. Clear then leaves every pixel 0
// (in builds with debug checks it also reads every band it skipped, and
// would stop the program at a pixel the record missed). Each call is drawn
// across band edges, with the clip on the whole canvas and on a few rows.
TEST(Pix2DWriteRecordTest, EveryDrawingCallMarksEveryBandItChanges)
{
    constexpr int32_t W = 48;
    constexpr int32_t H = 72; // bands 0-15, ..., 64-71
    constexpr int32_t BANDS = 5;
    const zun::tidemark::PixFont font = zun::tidemark::testcanvas::TestFont();
    const auto sprite = zun::tidemark::testcanvas::PatternSprite(9, 11, [](int32_t x, int32_t y) {
        return (x * 7 + y * 3) % 5 != 0 ? 0x80102030u + uint32_t(x * 16 + y) : 0u;
    });
    sprite->SetOffsets(1, 2);
    sprite->SetFullSize(12, 14);
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = 5;
    layout.fullHeight = 6;
    layout.palette = {0xFF0000, 0x00FF00};
    zun::testcontent::SheetSprite indexed;
    indexed.x = 1;
    indexed.y = 1;
    indexed.width = 3;
    indexed.height = 4;
    indexed.indexes = {0, 1, 2, 1, 2, 0, 1, 1, 2, 2, 1, 0};
    indexed.alpha = {255, 255, 128, 0, 255, 255, 90, 255, 255, 255, 200, 255};
    layout.sprites = {indexed};
    zun::SpriteSheet sheet;
    ASSERT_TRUE(sheet.Decode(zun::testcontent::WriteSpriteSheet(layout)));
    const auto indexedSprite =
        zun::tidemark::IndexedSprite::FromSheet(sheet, 0, zun::tidemark::IndexedSprite::PaletteOf(sheet));
    ASSERT_TRUE(indexedSprite);
    const uint8_t pattern[4] = {1, 0, 0, 1};
    const uint8_t coverage[12] = {255, 128, 0, 64, 255, 255, 10, 0, 200, 30, 255, 1};
    const uint32_t bitRows[4] = {0x5, 0x2, 0x7, 0x1};
    const std::vector<int32_t> starts = {0, 2, 1, 3, 0, 1, 2, 0, 4, 1, 0, 2, 1, 0, 3, 2, 1, 0, 2, 1};
    const std::vector<int32_t> widths = {5, 3, 6, 2, 7, 4, 3, 8, 1, 6, 5, 4, 3, 9, 2, 5, 6, 4, 3, 7};
    using Draw = std::function<void(Pix2D&, int32_t, int32_t)>;
    const std::pair<const char*, Draw> calls[] = {
        {"FillRect", [](Pix2D& p, int32_t x, int32_t y) { p.FillRect(x, y, 13, 19, 0x123456); }},
        {"FillRectPattern",
         [&](Pix2D& p, int32_t x, int32_t y) { p.FillRectPattern(x, y, 13, 19, 0xFF112233, 0x80445566, pattern, 2, true); }},
        {"HLine", [](Pix2D& p, int32_t x, int32_t y) { p.HLine(x, y + 9, 20, 0x123456); }},
        {"VLine", [](Pix2D& p, int32_t x, int32_t y) { p.VLine(x, y, 21, 0x123456); }},
        {"Line", [](Pix2D& p, int32_t x, int32_t y) { p.Line(x + 15, y, x, y + 22, 0x123456); }},
        {"LineAlpha", [](Pix2D& p, int32_t x, int32_t y) { p.LineAlpha(x, y + 20, x + 9, y, 0x123456, 90); }},
        {"FillCircle", [](Pix2D& p, int32_t x, int32_t y) { p.FillCircle(x + 8, y + 9, 9, 0x123456); }},
        {"FillCircleAlpha", [](Pix2D& p, int32_t x, int32_t y) { p.FillCircleAlpha(x + 8, y + 9, 9, 0x123456, 77); }},
        {"FillRectAlpha", [](Pix2D& p, int32_t x, int32_t y) { p.FillRectAlpha(x, y, 13, 19, 0x123456, 128); }},
        {"FillRectGradient",
         [](Pix2D& p, int32_t x, int32_t y) { p.FillRectGradient(x, y, 13, 19, 0x102030, 0xA0B0C0); }},
        {"FillRectGradientAlpha",
         [](Pix2D& p, int32_t x, int32_t y) { p.FillRectGradientAlpha(x, y, 13, 19, 0x102030, 0xA0B0C0, 60); }},
        {"DrawRect", [](Pix2D& p, int32_t x, int32_t y) { p.DrawRect(x, y, 13, 19, 0x123456); }},
        {"DrawRectAlpha", [](Pix2D& p, int32_t x, int32_t y) { p.DrawRectAlpha(x, y, 13, 19, 0x123456, 200); }},
        {"FillRowSpans", [&](Pix2D& p, int32_t x, int32_t y) { p.FillRowSpans(x, y, 0x123456, starts, widths); }},
        {"Ring", [](Pix2D& p, int32_t x, int32_t y) { p.Ring(x + 8, y + 9, 9, 3, 0x123456); }},
        {"RingAlpha", [](Pix2D& p, int32_t x, int32_t y) { p.RingAlpha(x + 8, y + 9, 9, 3, 0x123456, 40); }},
        {"FillPie", [](Pix2D& p, int32_t x, int32_t y) { p.FillPie(x + 8, y + 9, 9, 300, 900, 0x123456); }},
        {"FillPieAlpha",
         [](Pix2D& p, int32_t x, int32_t y) { p.FillPieAlpha(x + 8, y + 9, 9, 1500, 900, 0x123456, 99); }},
        {"RingArc", [](Pix2D& p, int32_t x, int32_t y) { p.RingArc(x + 8, y + 9, 9, 4, 1000, 700, 0x123456); }},
        {"RingArcAlpha",
         [](Pix2D& p, int32_t x, int32_t y) { p.RingArcAlpha(x + 8, y + 9, 9, 4, 100, 1700, 0x123456, 150); }},
        {"DrawSpriteOpaque", [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteOpaque(*sprite, x, y); }},
        {"DrawSprite", [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSprite(*sprite, x, y); }},
        {"DrawSpriteScaled", [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteScaled(*sprite, x, y, 17, 23); }},
        {"DrawIndexedSpriteScaled",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawIndexedSpriteScaled(*indexedSprite, x, y, 15, 21); }},
        {"DrawSpriteScaledDown",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteScaledDown(*sprite, x, y, 6, 7); }},
        {"DrawIndexedSprite", [&](Pix2D& p, int32_t x, int32_t y) { p.DrawIndexedSprite(*indexedSprite, x, y); }},
        {"DrawSpriteAlpha", [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteAlpha(*sprite, x, y, 180); }},
        {"DrawSpriteScaledAlpha",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteScaledAlpha(*sprite, x, y, 17, 23, 120); }},
        {"DrawSpriteTinted",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteTinted(*sprite, x, y, 100, 0x00FF00); }},
        {"DrawSpriteRotated",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteRotated(*sprite, x + 6, y + 7, 9000, 6000); }},
        {"DrawSpriteMasked",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteMasked(*sprite, x, y, 1, 1, 9, 20, starts, widths); }},
        {"DrawSpriteRotatedMasked",
         [&](Pix2D& p, int32_t x, int32_t y) {
             p.DrawSpriteRotatedMasked(*sprite, x, y, 10, 20, 5, 6, 300, 400, starts, widths);
         }},
        {"DrawSpriteRotatedRect",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawSpriteRotatedRect(*sprite, x, y, 12, 19, 4, 5, 0.7, 300); }},
        {"DrawSpriteRotatedScaled",
         [&](Pix2D& p, int32_t x, int32_t y) {
             p.DrawSpriteRotatedScaled(*sprite, 5, 6, (x + 6) * 16 + 5, (y + 8) * 16 + 9, 20000, 5000);
         }},
        {"DrawCoverage",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawCoverage(coverage, 2, 6, x, y + 13, 0x123456, 200); }},
        {"DrawCoverageShadowed",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawCoverageShadowed(coverage, 3, 4, x, y + 13, 0x123456, 0); }},
        {"DrawBitRows",
         [&](Pix2D& p, int32_t x, int32_t y) { p.DrawBitRows(bitRows, 3, 4, x, y + 13, 0x123456, 0x000001); }},
        {"text", [&](Pix2D& p, int32_t x, int32_t y) { font.DrawString("Ag_|", x, y + 12, 0xFFFFFF, 0, p); }},
        {"text with a shadow",
         [&](Pix2D& p, int32_t x, int32_t y) { font.DrawString("jQ,", x, y + 12, 0xFFFFFF, 0x010101, p); }},
    };
    struct Placement {
        int32_t m_x, m_y;
        int32_t m_clipTop, m_clipBottom;
    };
    const Placement placements[] = {{3, 14, 0, H}, {20, 26, 0, H}, {-4, 60, 0, H}, {10, 8, 17, 33}, {25, 40, 47, 49}};
    for (const auto& [what, draw] : calls) {
        bool drew = false;
        for (const Placement& place : placements) {
            Canvas canvas(W, H);
            Pix2D& pix = canvas.m_pix2D;
            const std::vector<uint8_t> zero(BANDS, uint8_t(1));
            pix.StartWriteRecord(zero);
            pix.SetClip(0, place.m_clipTop, W, place.m_clipBottom);
            draw(pix, place.m_x, place.m_y);
            const std::span<const uint8_t> record = pix.GetWriteRecord();
            ASSERT_EQ(record.size(), size_t(BANDS)) << what;
            for (int32_t y = 0; y < H; ++y) {
                for (int32_t x = 0; x < W; ++x) {
                    if (canvas.At(x, y) != 0) {
                        drew = true;
                        ASSERT_EQ(record[size_t(y / 16)], Pix2D::BAND_WRITTEN)
                            << what << " at (" << place.m_x << ", " << place.m_y << "): pixel (" << x << ", " << y
                            << ") changed";
                    }
                }
            }
            pix.Clear();
            const std::vector<uint32_t> pixels = canvas.Pixels();
            EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), W * H) << what;
        }
        EXPECT_TRUE(drew) << what << " drew nothing";
    }
}

TEST(Pix2DClipTest, ClipsAreClampedNarrowedSavedAndRestored)
{
    Canvas canvas(20, 10);
    Pix2D& pix = canvas.m_pix2D;
    auto clip = [&] {
        return std::vector<int32_t>{pix.GetClipLeft(), pix.GetClipTop(), pix.GetClipRight(), pix.GetClipBottom()};
    };
    pix.SetClip(-5, -5, 100, 100);
    EXPECT_EQ(clip(), (std::vector<int32_t>{0, 0, 20, 10}));
    pix.SetClip(15, 8, 3, 2);
    EXPECT_EQ(clip(), (std::vector<int32_t>{15, 8, 15, 8})) << "a crossed rectangle is empty";
    pix.SetClip(2, 1, 18, 9);
    pix.IntersectClip(10, -3, 40, 5);
    EXPECT_EQ(clip(), (std::vector<int32_t>{10, 1, 18, 5}));

    pix.SaveClip();
    pix.SetClip(0, 0, 1, 1);
    pix.SaveClip();
    pix.ResetClip();
    EXPECT_EQ(clip(), (std::vector<int32_t>{0, 0, 20, 10}));
    pix.RestoreClip();
    EXPECT_EQ(clip(), (std::vector<int32_t>{0, 0, 1, 1}));
    pix.RestoreClip();
    EXPECT_EQ(clip(), (std::vector<int32_t>{10, 1, 18, 5}));
    pix.RestoreClip();
    EXPECT_EQ(clip(), (std::vector<int32_t>{10, 1, 18, 5})) << "a restore without a save keeps the clip";
}

TEST(Pix2DClipTest, SavesDeeperThanTheStackStayPaired)
{
    Canvas canvas(100, 100);
    Pix2D& pix = canvas.m_pix2D;
    pix.SetClip(1, 2, 3, 4);
    pix.SaveClip();
    for (int32_t i = 0; i < Pix2D::CLIP_STACK_DEPTH + 5; ++i) {
        pix.SetClip(i, i, 100, 100);
        pix.SaveClip();
    }
    for (int32_t i = 0; i < Pix2D::CLIP_STACK_DEPTH + 5; ++i) {
        pix.RestoreClip();
    }
    pix.RestoreClip();
    EXPECT_EQ(pix.GetClipLeft(), 1);
    EXPECT_EQ(pix.GetClipBottom(), 4);
}

// Every operation, with positions and sizes that content could send, must
// stay inside the clip. The canvas is larger than the clip so that a stray
// write shows as a changed sentinel.
struct WildCall {
    const char* name;
    std::function<void(Pix2D&)> draw;
};

class Pix2DWildArgumentsTest : public ::testing::TestWithParam<WildCall> {};

TEST_P(Pix2DWildArgumentsTest, NothingIsWrittenOutsideTheClip)
{
    Canvas canvas(40, 30, SENTINEL);
    canvas.m_pix2D.SetClip(5, 4, 33, 25);
    GetParam().draw(canvas.m_pix2D);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 33 && y >= 4 && y < 25;
            if (!inside) {
                ASSERT_EQ(canvas.At(x, y), SENTINEL) << "(" << x << ", " << y << ")";
            }
        }
    }
}

const std::vector<int32_t> SPANS = {-100, 0, 7, INT32_MAX, INT32_MIN, 3};
const std::vector<int32_t> WIDTHS = {50, INT32_MAX, -4, 10, 10, INT32_MAX};
const std::vector<uint8_t> MASK = {1, 0, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Calls, Pix2DWildArgumentsTest,
    ::testing::Values(
        WildCall{"HugeRect", [](Pix2D& p) { p.FillRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1); }},
        WildCall{"RectReachingPastTheEnd", [](Pix2D& p) { p.FillRect(20, 20, INT32_MAX, INT32_MAX, 1); }},
        WildCall{"AlphaRect", [](Pix2D& p) { p.FillRectAlpha(-10, -10, 1000, 1000, 1, 100); }},
        WildCall{"Gradient", [](Pix2D& p) { p.FillRectGradientAlpha(INT32_MIN, 0, INT32_MAX, 100, 1, 2, 77); }},
        WildCall{"Outline", [](Pix2D& p) { p.DrawRect(-1, -1, INT32_MAX, INT32_MAX, 1); }},
        WildCall{"OutlineAlpha", [](Pix2D& p) { p.DrawRectAlpha(2, 3, 40, 30, 1, 128); }},
        WildCall{"RowSpans", [](Pix2D& p) { p.FillRowSpans(10, 2, 1, SPANS, WIDTHS); }},
        WildCall{"Pattern", [](Pix2D& p) { p.FillRectPattern(INT32_MIN, -3, INT32_MAX, 60, 1, 2, MASK, 2, true); }},
        WildCall{"Lines",
                 [](Pix2D& p) {
                     p.Line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1);
                     p.Line(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 1);
                     p.LineAlpha(-1000, 10, 1000, 11, 1, 30);
                     p.HLine(INT32_MIN, 10, INT32_MAX, 1);
                     p.VLine(10, INT32_MIN, INT32_MAX, 1);
                 }},
        WildCall{"RoundShapes",
                 [](Pix2D& p) {
                     p.FillCircle(20, 15, 1000, 1);
                     p.FillCircleAlpha(INT32_MAX, INT32_MAX, INT32_MAX, 1, 9);
                     p.Ring(20, 15, INT32_MAX, 5, 1);
                     p.FillPie(0, 0, 60, INT32_MIN, 700, 1);
                     p.RingArcAlpha(30, 20, 40, 9, -512, INT32_MAX, 1, 200);
                 }},
        WildCall{"Sprites",
                 [](Pix2D& p) {
                     auto sprite = zun::tidemark::testcanvas::PatternSprite(7, 5, [](int x, int y) {
                         return uint32_t(0xFF000000 | (x * 40 << 8) | y * 50);
                     });
                     sprite->SetOffsets(INT32_MAX, -3);
                     p.DrawSprite(*sprite, 3, 3);
                     p.DrawSpriteOpaque(*sprite, INT32_MIN, 0);
                     sprite->SetOffsets(0, 0);
                     p.DrawSpriteOpaque(*sprite, 30, 22);
                     p.DrawSpriteAlpha(*sprite, 1, 1, 99);
                     p.DrawSpriteTinted(*sprite, 31, 3, 40, 0xFF0000);
                     p.DrawSpriteScaled(*sprite, -50, -50, 200, 200);
                     p.DrawSpriteScaledAlpha(*sprite, 30, 20, INT32_MAX, INT32_MAX, 77);
                     p.DrawSpriteScaledDown(*sprite, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
                     p.DrawSpriteRotated(*sprite, 33, 25, 12345, 40000);
                     p.DrawSpriteRotatedScaled(*sprite, 3, 2, 33 * 16, 4 * 16, -999, 90000);
                     p.DrawSpriteRotatedRect(*sprite, 0, 0, 1000, 1000, 3, 2, 1e300, 100);
                     p.DrawSpriteRotatedRect(*sprite, 0, 0, 1000, 1000, 3, 2, 0.7, 1);
                     p.DrawSpriteMasked(*sprite, 30, 0, -4, -4, 100, 100, SPANS, WIDTHS);
                     p.DrawSpriteRotatedMasked(*sprite, 0, 20, 100, 100, 2, 2, -77, 3, SPANS, WIDTHS);
                 }},
        WildCall{"ShadowedMasks",
                 [](Pix2D& p) {
                     static const uint8_t glyph[6] = {255, 0, 255, 128, 255, 255};
                     p.DrawCoverageShadowed(glyph, 3, 2, INT32_MAX, INT32_MAX, 1, 2);
                     p.DrawCoverageShadowed(glyph, 3, 2, 32, 24, 1, 2);
                     p.DrawCoverageShadowed(glyph, 3, 2, 2, 1, 1, 2);
                     static const uint32_t rows[2] = {0xffffffffu, 0x80000001u};
                     p.DrawBitRows(rows, 32, 2, INT32_MAX, INT32_MIN, 1, 2);
                     p.DrawBitRows(rows, 32, 2, 20, 24, 1, 2);
                     p.DrawBitRows(rows, 32, 2, -20, 3, 1, -1);
                     p.DrawBitRows(rows, 33, 2, 0, 0, 1, 2);
                 }}),
    [](const ::testing::TestParamInfo<WildCall>& info) { return std::string(info.param.name); });

// Sizes of 0 or less, short masks and empty spans draw nothing at all.
struct EmptyCall {
    const char* name;
    std::function<void(Pix2D&)> draw;
};

class Pix2DEmptyDrawTest : public ::testing::TestWithParam<EmptyCall> {};

TEST_P(Pix2DEmptyDrawTest, DrawsNothing)
{
    Canvas canvas(16, 16, SENTINEL);
    GetParam().draw(canvas.m_pix2D);
    for (uint32_t pixel : canvas.Pixels()) {
        ASSERT_EQ(pixel, SENTINEL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Pix2DEmptyDrawTest,
    ::testing::Values(
        EmptyCall{"ZeroWidth", [](Pix2D& p) { p.FillRect(2, 2, 0, 5, 1); }},
        EmptyCall{"NegativeHeight", [](Pix2D& p) { p.FillRectAlpha(2, 2, 5, -5, 1, 200); }},
        EmptyCall{"NegativeOutline", [](Pix2D& p) { p.DrawRect(8, 8, -3, -3, 1); }},
        EmptyCall{"ZeroLength", [](Pix2D& p) { p.HLine(1, 1, 0, 1); p.VLine(1, 1, -2, 1); }},
        EmptyCall{"ZeroRadius", [](Pix2D& p) { p.FillCircle(8, 8, 0, 1); p.Ring(8, 8, -1, 1, 1); }},
        EmptyCall{"ZeroRingWidth", [](Pix2D& p) { p.Ring(8, 8, 5, 0, 1); p.RingArc(8, 8, 5, -2, 0, 100, 1); }},
        EmptyCall{"ZeroSweep", [](Pix2D& p) { p.FillPie(8, 8, 5, 100, 0, 1); p.FillPieAlpha(8, 8, 5, 0, -9, 1, 99); }},
        EmptyCall{"ZeroAlpha", [](Pix2D& p) { p.FillRectAlpha(0, 0, 9, 9, 1, 0); p.LineAlpha(0, 0, 9, 9, 1, -5); }},
        EmptyCall{"ShortMask", [](Pix2D& p) { p.FillRectPattern(0, 0, 9, 9, 1, 2, MASK, 3, false); }},
        EmptyCall{"ZeroMaskSize", [](Pix2D& p) { p.FillRectPattern(0, 0, 9, 9, 1, 2, MASK, 0, false); }},
        EmptyCall{"EmptySpans", [](Pix2D& p) { p.FillRowSpans(0, 0, 1, {}, WIDTHS); }},
        EmptyCall{"ZeroSpriteSize",
                  [](Pix2D& p) {
                      zun::tidemark::Sprite32 sprite(4, 4);
                      sprite.GetPixels()[0] = 0xFFFFFFFF;
                      p.DrawSpriteScaled(sprite, 0, 0, 0, 10);
                      p.DrawSpriteRotated(sprite, 5, 5, 0, 0);
                      p.DrawSpriteRotatedMasked(sprite, 0, 0, 10, 10, 0, 0, 0, 0, SPANS, WIDTHS);
                      p.DrawSprite(zun::tidemark::Sprite32(), 0, 0);
                  }}),
    [](const ::testing::TestParamInfo<EmptyCall>& info) { return std::string(info.param.name); });

// The one-pass shadowed mask against its two plain draws (shadow one pixel
// down and right, then the text), over a patterned background, at places
// that cut it on every side of the clip: every pixel must match.
TEST(Pix2DCoverageTest, TheShadowedMaskMatchesTheShadowThenTheTextDrawnApart)
{
    constexpr int32_t W = 5;
    constexpr int32_t H = 4;
    const uint8_t mask[W * H] = {0,   255, 128, 0,  1,   //
                                 255, 255, 254, 0,  64,  //
                                 0,   200, 255, 90, 255, //
                                 3,   0,   255, 0,  0};
    const auto background = [](Canvas& canvas) {
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                canvas.m_pix2D.GetPixels()[y * 40 + x] = 0xFF000000u | uint32_t(x * 6 << 16 | y * 8 << 8 | 0x40);
            }
        }
        canvas.m_pix2D.SetClip(5, 4, 33, 25);
    };
    const int32_t places[][2] = {{10, 10}, {4, 3}, {3, 10}, {29, 22}, {32, 24}, {5, 4}, {33, 25}, {-10, -10},
                                 {INT32_MIN, 7}, {30, INT32_MIN}};
    for (const auto& place : places) {
        Canvas split(40, 30);
        Canvas joined(40, 30);
        background(split);
        background(joined);
        split.m_pix2D.DrawCoverage(mask, W, H, place[0] + 1, place[1] + 1, 0x102030, 255);
        split.m_pix2D.DrawCoverage(mask, W, H, place[0], place[1], 0xf0e0d0, 255);
        joined.m_pix2D.DrawCoverageShadowed(mask, W, H, place[0], place[1], 0xf0e0d0, 0x102030);
        for (int32_t i = 0; i < 40 * 30; ++i) {
            ASSERT_EQ(joined.m_pix2D.GetPixels()[i], split.m_pix2D.GetPixels()[i])
                << "at " << place[0] << ", " << place[1] << ": pixel " << i % 40 << ", " << i / 40;
        }
    }
}

// A mask of full and empty pixels as row words draws as the same mask in
// bytes does: plain, and shadowed (shadow, then the text), at places that
// cut it on every side of the clip and that reach the row's right end;
// 32 columns wide (the widest it takes), a glyph's 7 (8 with its shadow,
// two whole groups of four) and 3.
TEST(Pix2DCoverageTest, BitRowsDrawAsTheirMaskInBytes)
{
    constexpr int32_t H = 3;
    const uint32_t allRows[H] = {0x80000001u, 0x5a5a5a5au, 0xffff00f3u};
    const auto background = [](Canvas& canvas) {
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                canvas.m_pix2D.GetPixels()[y * 40 + x] = 0xFF000000u | uint32_t(x * 6 << 16 | y * 8 << 8 | 0x40);
            }
        }
        canvas.m_pix2D.SetClip(5, 4, 33, 25);
    };
    const int32_t places[][2] = {{1, 10}, {5, 4}, {-27, 3}, {-26, 23}, {2, 24}, {4, 3}, {32, 10}, {33, 25},
                                 {-100, 10}, {INT32_MIN, 7}, {30, INT32_MIN}, {0, 10}, {28, 12}, {29, 12},
                                 {36, 12}, {37, 12}};
    for (const int32_t W : {32, 7, 3}) {
        uint32_t rows[H];
        uint8_t mask[32 * H];
        for (int32_t r = 0; r < H; ++r) {
            rows[r] = W == 32 ? allRows[r] : allRows[r] & ((1u << W) - 1);
            for (int32_t c = 0; c < W; ++c) {
                mask[r * W + c] = (rows[r] >> c & 1) != 0 ? 255 : 0;
            }
        }
        for (const bool shadowed : {false, true}) {
            for (const auto& place : places) {
                Canvas bytes(40, 30);
                Canvas bits(40, 30);
                background(bytes);
                background(bits);
                if (shadowed) {
                    bytes.m_pix2D.DrawCoverage(mask, W, H, place[0] + 1, place[1] + 1, 0x102030, 255);
                }
                bytes.m_pix2D.DrawCoverage(mask, W, H, place[0], place[1], 0xf0e0d0, 255);
                bits.m_pix2D.DrawBitRows(rows, W, H, place[0], place[1], 0xf0e0d0, shadowed ? 0x102030 : -1);
                for (int32_t i = 0; i < 40 * 30; ++i) {
                    ASSERT_EQ(bits.m_pix2D.GetPixels()[i], bytes.m_pix2D.GetPixels()[i])
                        << W << " wide, " << (shadowed ? "shadowed" : "plain") << " at " << place[0] << ", "
                        << place[1] << ": pixel " << i % 40 << ", " << i / 40;
                }
            }
        }
    }
}

TEST(Pix2DColourTest, OpaqueDrawingWritesAlphaFFAndAlphaComposes)
{
    Canvas canvas(4, 1);
    Pix2D& pix = canvas.m_pix2D;
    pix.FillRect(0, 0, 1, 1, 0x12000000);
    EXPECT_EQ(canvas.At(0, 0), 0xFF000000u) << "black is opaque, not cleared";
    pix.FillRect(1, 0, 3, 1, 0xAB102030);
    EXPECT_EQ(canvas.At(1, 0), 0xFF102030u) << "the top byte of a colour is ignored";

    struct Case {
        uint32_t below;
        int32_t alpha;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 128, 0x80FF8000},           // over a cleared pixel: the colour with the opacity as alpha
        {0xFF0000FF, 255, 0xFFFF8000},  // full opacity replaces
        {0xFF0000FF, 0, 0xFF0000FF},    // none leaves
        {0xFF0000FF, 300, 0xFFFF8000},  // above 255 is 255
        {0xFF0000FF, 51, 0xFF331ACC},   // 20 %: (255*51 + 0*204)/255 = 51, 128*51/255 = 25.6, 255*204/255
        {0x000000FF, 51, 0xFF331ACC},   // a non-zero pixel of alpha 0 counts as opaque
        {0x800000FF, 128, 0xC0AA5555},  // both partly transparent
    };
    for (const Case& c : cases) {
        pix.FillRect(0, 0, 1, 1, 0);
        pix.GetPixels()[0] = c.below;
        pix.FillRectAlpha(0, 0, 1, 1, 0xFF8000, c.alpha);
        EXPECT_EQ(canvas.At(0, 0), c.expected) << std::hex << c.below << " alpha " << std::dec << c.alpha;
    }
}

TEST(Pix2DPatternTest, TheMaskTilesFromTheRectanglesCornerEvenWhenClipped)
{
    const std::vector<uint8_t> mask = {1, 0, 0,  //
                                       0, 0, 0,  //
                                       0, 0, 0};
    Canvas whole(12, 12);
    whole.m_pix2D.FillRectPattern(1, 2, 10, 9, 0x000010, 0x0000FF, mask, 3, false);
    Canvas clipped(12, 12);
    clipped.m_pix2D.SetClip(5, 6, 12, 12);
    clipped.m_pix2D.FillRectPattern(1, 2, 10, 9, 0x000010, 0x0000FF, mask, 3, false);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const bool inRect = x >= 1 && x < 11 && y >= 2 && y < 11;
            const uint32_t expected = !inRect ? 0 : ((x - 1) % 3 == 0 && (y - 2) % 3 == 0 ? 0xFF0000FF : 0xFF000010);
            ASSERT_EQ(whole.At(x, y), expected) << x << ", " << y;
            ASSERT_EQ(clipped.At(x, y), (x >= 5 && y >= 6) ? expected : 0u) << x << ", " << y;
        }
    }
}

TEST(Pix2DPatternTest, BlendingWritesOpaqueColoursLeavesClearOnesAndComposesTheRest)
{
    const std::vector<uint8_t> mask = {0, 1};
    Canvas canvas(4, 2, 0xFF000000);
    canvas.m_pix2D.GetPixels()[2] = 0; // a cleared pixel under a half-transparent colour
    // colour0 (mask 0) fully clear, colour1 half red
    canvas.m_pix2D.FillRectPattern(0, 0, 4, 1, 0x00FFFFFF, 0x80FF0000, mask, 1, true);
    // n = 1 tiles the first byte only: everything takes colour0, which is
    // clear and leaves even the 0 pixel as it was.
    EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
    EXPECT_EQ(canvas.At(2, 0), 0u);
    canvas.m_pix2D.FillRectPattern(0, 0, 4, 1, 0x00FFFFFF, 0x80FF0000, std::vector<uint8_t>{1}, 1, true);
    EXPECT_EQ(canvas.At(0, 0), 0xFF800000u);
    EXPECT_EQ(canvas.At(2, 0), 0x80FF0000u) << "over a 0 pixel the colour is written as it is";
    canvas.m_pix2D.FillRectPattern(0, 1, 4, 1, 0x00FFFFFF, 0xFF00FF00, std::vector<uint8_t>{1}, 1, true);
    EXPECT_EQ(canvas.At(3, 1), 0xFF00FF00u);
}

TEST(Pix2DOutlineTest, OutlinesDrawEachPixelOnce)
{
    Canvas canvas(6, 6, 0xFF000000);
    canvas.m_pix2D.DrawRectAlpha(1, 1, 4, 3, 0xFFFFFF, 128);
    // Every outline pixel blended once: 128 of 255 towards white.
    const uint32_t once = 0xFF808080;
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool edge = (x >= 1 && x <= 4 && (y == 1 || y == 3)) || ((x == 1 || x == 4) && y == 2);
            ASSERT_EQ(canvas.At(x, y), edge ? once : 0xFF000000) << x << ", " << y;
        }
    }
    Canvas line(5, 3, 0xFF000000);
    line.m_pix2D.DrawRectAlpha(0, 1, 5, 1, 0xFFFFFF, 128);
    EXPECT_EQ(line.At(0, 1), once);
    EXPECT_EQ(line.At(4, 1), once);
}

TEST(Pix2DGradientTest, RowsRunFromTheTopColourToTheBottomOne)
{
    Canvas canvas(1, 5);
    canvas.m_pix2D.FillRectGradient(0, 0, 1, 5, 0x000000, 0x804020);
    EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
    EXPECT_EQ(canvas.At(0, 2), 0xFF402010u);
    EXPECT_EQ(canvas.At(0, 4), 0xFF804020u);
    // Clipping does not shift the ramp.
    Canvas clipped(1, 5);
    clipped.m_pix2D.SetClip(0, 2, 1, 5);
    clipped.m_pix2D.FillRectGradient(0, 0, 1, 5, 0x000000, 0x804020);
    EXPECT_EQ(clipped.At(0, 2), 0xFF402010u);
    Canvas single(1, 1);
    single.m_pix2D.FillRectGradient(0, 0, 1, 1, 0x102030, 0xFFFFFF);
    EXPECT_EQ(single.At(0, 0), 0xFF102030u);
}

// The pixels of a line from the definition: along the longer axis each
// coordinate, the other one the exact line's value rounded half up, computed
// in double (exact for these small numbers).
std::set<std::pair<int, int>> ReferenceLine(int x0, int y0, int x1, int y1)
{
    std::set<std::pair<int, int>> pixels;
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    if (dx == 0 && dy == 0) {
        pixels.insert({x0, y0});
        return pixels;
    }
    if (std::abs(dx) >= std::abs(dy)) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
            pixels.insert({x, int(std::floor(y0 + double(x - x0) * dy / dx + 0.5))});
        }
    } else {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
            pixels.insert({int(std::floor(x0 + double(y - y0) * dx / dy + 0.5)), y});
        }
    }
    return pixels;
}

TEST(Pix2DLineTest, LinesMatchTheirDefinitionPixelForPixelInsideTheClip)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(-15, 45);
    for (int i = 0; i < 400; ++i) {
        const int x0 = coordinate(random);
        const int y0 = coordinate(random);
        const int x1 = coordinate(random);
        const int y1 = coordinate(random);
        Canvas canvas(32, 24);
        canvas.m_pix2D.SetClip(3, 2, 29, 21);
        canvas.m_pix2D.Line(x0, y0, x1, y1, 0xFFFFFF);
        Canvas reversed(32, 24);
        reversed.m_pix2D.SetClip(3, 2, 29, 21);
        reversed.m_pix2D.Line(x1, y1, x0, y0, 0xFFFFFF);
        const auto expected = ReferenceLine(x0, y0, x1, y1);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool on = expected.count({x, y}) != 0 && x >= 3 && x < 29 && y >= 2 && y < 21;
                ASSERT_EQ(canvas.At(x, y), on ? 0xFFFFFFFFu : 0u)
                    << "line (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ") at " << x << ", " << y;
                ASSERT_EQ(reversed.At(x, y), canvas.At(x, y)) << "reversed line differs at " << x << ", " << y;
            }
        }
    }
}

TEST(Pix2DLineTest, ALineFromFarAwayKeepsItsSlope)
{
    // Clipping must not bend the line: the part inside equals the same line
    // drawn through a canvas large enough to hold its visible stretch.
    Canvas far(16, 16);
    far.m_pix2D.Line(-1000000, -500000, 1000000, 500000, 0xFFFFFF);
    const auto expected = ReferenceLine(-1000000, -500000, 1000000, 500000);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(far.At(x, y) != 0, expected.count({x, y}) != 0) << x << ", " << y;
        }
    }
}

// Round shapes from their definition, pixel by pixel.
TEST(Pix2DRoundTest, CirclesAndRingsCoverTheirDefinedPixels)
{
    struct Shape {
        int cx, cy, radius, width; // width 0: a filled circle
    };
    const Shape shapes[] = {{10, 10, 1, 0}, {10, 10, 6, 0}, {3, 17, 9, 0}, {12, 8, 8, 3},
                            {12, 8, 7, 1},  {0, 0, 5, 9},   {20, 12, 11, 11}};
    for (const Shape& shape : shapes) {
        Canvas canvas(24, 20);
        canvas.m_pix2D.SetClip(1, 2, 22, 19);
        if (shape.width == 0) {
            canvas.m_pix2D.FillCircle(shape.cx, shape.cy, shape.radius, 0xFFFFFF);
        } else {
            canvas.m_pix2D.Ring(shape.cx, shape.cy, shape.radius, shape.width, 0xFFFFFF);
        }
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 24; ++x) {
                const long d2 = long(x - shape.cx) * (x - shape.cx) + long(y - shape.cy) * (y - shape.cy);
                const int inner = shape.radius - shape.width;
                bool on = d2 <= long(shape.radius) * shape.radius;
                if (shape.width != 0 && inner > 0) {
                    on = on && d2 > long(inner) * inner;
                }
                on = on && x >= 1 && x < 22 && y >= 2 && y < 19;
                ASSERT_EQ(canvas.At(x, y) != 0, on) << "shape r " << shape.radius << " w " << shape.width << " at "
                                                    << x << ", " << y;
            }
        }
    }
}

TEST(Pix2DRoundTest, ComplementaryPiesSplitTheCircleExactly)
{
    for (int start : {0, 100, 512, 1000, 2047, -300}) {
        for (int sweep : {1, 256, 512, 700, 1024, 2047}) {
            Canvas whole(30, 30);
            whole.m_pix2D.FillCircle(15, 15, 12, 0x0000FF);
            Canvas first(30, 30);
            first.m_pix2D.FillPie(15, 15, 12, start, sweep, 0x0000FF);
            Canvas second(30, 30);
            second.m_pix2D.FillPie(15, 15, 12, start + sweep, 2048 - sweep, 0x0000FF);
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 30; ++x) {
                    const int covered = (first.At(x, y) != 0) + (second.At(x, y) != 0);
                    ASSERT_EQ(covered, whole.At(x, y) != 0 ? 1 : 0)
                        << "start " << start << " sweep " << sweep << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(Pix2DRoundTest, PieAnglesRunClockwiseFromStraightUp)
{
    // A quarter from 0: the pixels up and to the right of the centre,
    // with the upward axis and without the rightward one.
    Canvas canvas(21, 21);
    canvas.m_pix2D.FillPie(10, 10, 8, 0, 512, 0xFFFFFF);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const int dx = x - 10;
            const int dy = y - 10;
            const bool inCircle = dx * dx + dy * dy <= 64;
            const bool inQuarter = (dx == 0 && dy == 0) || (dx >= 0 && dy < 0);
            ASSERT_EQ(canvas.At(x, y) != 0, inCircle && inQuarter) << x << ", " << y;
        }
    }
    Canvas full(21, 21);
    full.m_pix2D.FillPie(10, 10, 8, 777, 2048, 0xFFFFFF);
    Canvas circle(21, 21);
    circle.m_pix2D.FillCircle(10, 10, 8, 0xFFFFFF);
    EXPECT_EQ(full.Pixels(), circle.Pixels());
    Canvas arc(21, 21);
    arc.m_pix2D.RingArc(10, 10, 8, 3, 1024, 1024, 0xFFFFFF);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const int dx = x - 10;
            const int dy = y - 10;
            const int d2 = dx * dx + dy * dy;
            const bool onLeftHalf = dx < 0 || (dx == 0 && dy > 0);
            ASSERT_EQ(arc.At(x, y) != 0, d2 <= 64 && d2 > 25 && onLeftHalf) << x << ", " << y;
        }
    }
}

// Each family of fills and round shapes at the edges of a clip; the image is
// checked by eye once and kept.
TEST(Pix2DGoldenTest, FillsAndOutlines)
{
    Canvas canvas(64, 48);
    Pix2D& pix = canvas.m_pix2D;
    pix.FillRect(0, 0, 64, 48, 0x202020);
    pix.SetClip(4, 4, 60, 44);
    pix.FillRect(-6, -6, 16, 12, 0xC03030);                       // cut at top-left
    pix.FillRectAlpha(6, 2, 14, 10, 0x30C030, 128);               // over red and grey
    pix.FillRectGradient(24, 2, 12, 14, 0xFF0000, 0x0000FF);      // cut at top
    pix.FillRectGradientAlpha(38, 6, 30, 10, 0xFFFF00, 0x00FFFF, 160); // cut at right
    pix.DrawRect(2, 18, 12, 9, 0xFFFFFF);                          // left edge outside
    pix.DrawRectAlpha(16, 18, 10, 9, 0xFFFFFF, 96);
    pix.HLine(28, 19, 100, 0xFF80FF);
    pix.VLine(30, 21, 40, 0x80FFFF);
    const int32_t starts[] = {4, 3, 2, 1, 0, 1, 2, 3};
    const int32_t widths[] = {2, 4, 6, 8, 10, 8, 6, 4};
    pix.FillRowSpans(34, 22, 0xFFA000, starts, widths);
    const uint8_t mask[] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0};
    pix.FillRectPattern(46, 20, 20, 12, 0x000040, 0x4040FF, mask, 4, false);
    pix.FillRectPattern(2, 34, 20, 14, 0x00000000, 0x80FFFFFF, mask, 4, true);
    pix.SetClip(0, 0, 64, 48);
    pix.DrawRect(3, 3, 58, 42, 0x606060); // where the clip was
    EXPECT_TRUE(zun::golden::MatchesGolden("pix2d/fills", canvas.Image(), 0));
}

TEST(Pix2DGoldenTest, LinesAndRoundShapes)
{
    Canvas canvas(64, 48);
    Pix2D& pix = canvas.m_pix2D;
    pix.FillRect(0, 0, 64, 48, 0x202020);
    pix.SetClip(4, 4, 60, 44);
    pix.Line(0, 0, 63, 20, 0xFFFFFF);
    pix.Line(10, 47, 20, 0, 0xFF4040);
    pix.LineAlpha(63, 47, 0, 30, 0x40FF40, 128);
    pix.Line(40, 40, 40, 40, 0xFFFF00);
    pix.FillCircle(6, 40, 7, 0x4080FF);
    pix.FillCircleAlpha(22, 26, 6, 0xFFFFFF, 100);
    pix.Ring(36, 14, 9, 2, 0xFF8000);
    pix.RingAlpha(36, 14, 5, 1, 0x00FF00, 180);
    pix.FillPie(54, 30, 10, 256, 768, 0xC040C0);
    pix.FillPieAlpha(54, 30, 10, 1024, 512, 0xFFFFFF, 80);
    pix.RingArc(28, 40, 8, 3, 1536, 1024, 0x40FFFF);
    pix.RingArcAlpha(60, 8, 9, 4, 0, 1536, 0xFFFF40, 200);
    EXPECT_TRUE(zun::golden::MatchesGolden("pix2d/lines-and-round-shapes", canvas.Image(), 0));
}

} // namespace
