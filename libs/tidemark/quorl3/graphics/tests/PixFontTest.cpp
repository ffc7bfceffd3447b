#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/tests/TestCanvas.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::testcontent::Bytes;
using zun::tidemark::PixFont;
using zun::tidemark::Sprite32;
using zun::tidemark::testcanvas::Canvas;
using zun::tidemark::testcanvas::MakeSprite;
using zun::tidemark::testcanvas::TestFont;

std::vector<std::string> g_fontWarnings;

class PixFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fontWarnings.clear();
        m_previous = zun::tidemark::g_graphicsWarnings.SetSink([](const char* m) { g_fontWarnings.emplace_back(m); });
    }
    void TearDown() override
    {
        zun::tidemark::g_graphicsWarnings.SetSink(m_previous);
        PixFont::SetIconSprites({});
    }

    // A font that only measures, each glyph as wide as its code: a width
    // names the glyph that was chosen.
    static vmk::shared_ptr<PixFont> CodeWidthFont()
    {
        std::vector<uint8_t> advances(256);
        for (int i = 0; i < 256; ++i) {
            advances[i] = uint8_t(i);
        }
        return PixFont::FromMetrics(zun::testcontent::WriteFontMetrics(9, 3, 5, advances));
    }

    zun::WarningChannel::Sink m_previous = nullptr;
};

TEST_F(PixFontTest, MetricsGiveAscentDescentAndTheLineHeight)
{
    auto font = CodeWidthFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetAscent(), 9);
    EXPECT_EQ(font->GetDescent(), 3);
    EXPECT_EQ(font->GetLineHeight(), 12);
    EXPECT_EQ(font->GetHeight(), 9);
    EXPECT_EQ(font->GetXHeight(), 5);
    EXPECT_FALSE(font->CanDraw());
}

TEST_F(PixFontTest, BrokenMetricsAndGlyphSheetsAreRefused)
{
    const Bytes good = zun::testcontent::TestFontMetrics();
    struct Case {
        Bytes bytes;
        const char* warning;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes version = good;
    version[0] = 2;
    Bytes flat = good;
    flat[1] = 0;
    flat[2] = 0;
    const Case cases[] = {
        {Bytes(good.begin(), good.end() - 1), "font metrics: 259 bytes, not 260"},
        {longer, "font metrics: 261 bytes, not 260"},
        {version, "font metrics: version 2 unknown"},
        {flat, "font metrics: no line height"},
    };
    for (const Case& c : cases) {
        g_fontWarnings.clear();
        PixFont font;
        EXPECT_FALSE(font.DecodeMetrics(c.bytes));
        EXPECT_EQ(font.GetLineHeight(), 0) << "unchanged";
        ASSERT_EQ(g_fontWarnings.size(), 1u);
        EXPECT_EQ(g_fontWarnings[0], c.warning);
    }
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = 1;
    layout.fullHeight = 1;
    layout.sprites.resize(255);
    zun::SpriteSheet sheet;
    ASSERT_TRUE(sheet.Decode(zun::testcontent::WriteSpriteSheet(layout)));
    PixFont font;
    EXPECT_FALSE(font.SetGlyphs(sheet));
    EXPECT_FALSE(font.CanDraw());
}

TEST_F(PixFontTest, WidthsCountGlyphsAfterMarkupAndCodePage)
{
    auto font = CodeWidthFont();
    PixFont::SetIconSprites({vmk::make_shared<Sprite32>(13, 4), vmk::make_shared<Sprite32>(2, 2)});
    struct Case {
        const char* text;
        int32_t width;
    };
    const Case cases[] = {
        {"", 0},
        {"A", 'A'},
        {"<col=ff0000>A</col><shad=0><u=ff>A</u></shad>", 2 * 'A'},
        {"<lt><gt>", '<' + '>'},
        {"a<br>b", 'a' + 'b'},
        {"\xC3\xA9", 0xE9},            // é
        {"\xE2\x82\xAC", 0x80},        // €
        {"\xE2\x80\x99", 0x92},        // right single quotation mark
        {"\xE4\xB8\xAD", '?'},         // outside the code page
        {"\xFF", '?'},                 // not UTF-8
        {"<img=0>x<img=1>", 13 + 'x' + 2},
        {"<img=2><img=99999>", 0},     // no such icons
        {"<col=zz>A", 'A'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font->StringWidth(c.text), c.width) << c.text;
    }
}

// Lines of a split, as the text they hold.
std::vector<std::string> Lines(const PixFont& font, std::string_view text, std::vector<int32_t> widths)
{
    vmk::vector<PixFont::Line> lines;
    font.SplitLines(text, widths, lines);
    std::vector<std::string> out;
    for (const PixFont::Line& line : lines) {
        out.emplace_back(text.substr(line.m_begin, line.m_end - line.m_begin));
    }
    return out;
}

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<int32_t> widths;
    std::vector<std::string> lines;
};

class PixFontSplitTest : public PixFontTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(PixFontSplitTest, SplitsAtBreaksAndTheLastFittingSpace)
{
    // Glyphs 6 wide, the space 4.
    const PixFont font = TestFont();
    EXPECT_EQ(Lines(font, GetParam().text, GetParam().widths), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PixFontSplitTest,
    ::testing::Values(
        SplitCase{"FitsExactly", "one two three", {40}, {"one two", "three"}},
        SplitCase{"OnePixelShort", "one two three", {39}, {"one", "two", "three"}},
        SplitCase{"OverWideWordStaysWhole", "abcdefghij k", {30}, {"abcdefghij", "k"}},
        SplitCase{"OverWideWordsEachOnALine", "abcdefghij klmnopqrst", {1}, {"abcdefghij", "klmnopqrst"}},
        SplitCase{"Breaks", "a<br>b<br><br>c", {0}, {"a", "b", "", "c"}},
        SplitCase{"NoWidthNoWrap", "a b c d e f g", {0}, {"a b c d e f g"}},
        SplitCase{"NegativeWidthNoWrap", "a b c d e f g", {-5}, {"a b c d e f g"}},
        SplitCase{"NoWidthsNoWrap", "a b c d e f g", {}, {"a b c d e f g"}},
        SplitCase{"Empty", "", {10}, {}},
        SplitCase{"TagsTakeNoRoom", "<col=ff0000>red words here</col>", {40},
                  {"<col=ff0000>red", "words", "here</col>"}},
        SplitCase{"WidthPerLineThenTheLast", "aa bb cc dd ee ff", {20, 50, 30}, {"aa", "bb cc dd", "ee ff"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST_F(PixFontTest, LineCountsAndWidestLines)
{
    const PixFont font = TestFont();
    EXPECT_EQ(font.GetLineCount("one two three", 40), 2);
    EXPECT_EQ(font.GetMaxLineWidth("one two three", 40), 40);
    EXPECT_EQ(font.GetMaxLineWidth("one two three", 39), 30);
    EXPECT_EQ(font.GetLineCount("", 40), 0);
    // Many words on a width nothing fits: one line each, and done.
    std::string many;
    for (int i = 0; i < 20000; ++i) {
        many += "word ";
    }
    EXPECT_EQ(font.GetLineCount(many, 1), 20000);
    EXPECT_EQ(font.GetLineCount(many, 0), 1);
}

TEST_F(PixFontTest, SpanRectanglesAreClampedToTheText)
{
    const PixFont font = TestFont();
    // "abc" and "de" are 30 pixels centred on 100: the line starts at 85.
    const char* text = "abc<col=ff>de";
    struct Case {
        int32_t first, count, x, width;
    };
    const Case cases[] = {{1, 2, 91, 12}, {3, 99, 103, 12}, {-5, 2, 85, 12}, {10, 3, 115, 0}, {0, -1, 85, 0}};
    for (const Case& c : cases) {
        const PixFont::Rect rect = font.GetSpanRect(c.first, c.count, text, 100, 50);
        EXPECT_EQ(rect.m_x, c.x) << c.first << " " << c.count;
        EXPECT_EQ(rect.m_width, c.width) << c.first << " " << c.count;
        EXPECT_EQ(rect.m_y, 42);
        EXPECT_EQ(rect.m_height, 10);
    }
    const PixFont::Rect empty = font.GetSpanRect(0, 3, "", 100, 50);
    EXPECT_EQ(empty.m_width, 0);
    EXPECT_EQ(empty.m_height, 0);
}

TEST_F(PixFontTest, EscapedTextShowsAsWritten)
{
    EXPECT_EQ(PixFont::EscapeTags("a<col=ff>b>"), "a<lt>col=ff<gt>b<gt>");
    EXPECT_EQ(PixFont::EscapeTags("plain"), "plain");
    const PixFont font = TestFont();
    EXPECT_EQ(font.StringWidth(PixFont::EscapeTags("<br>")), 4 * 6);
    EXPECT_EQ(font.GetLineCount(PixFont::EscapeTags("a<br>b"), 0), 1);
}

TEST_F(PixFontTest, ShadowsAreOffByMinusOneAndBlackAtZero)
{
    const PixFont font = TestFont();
    // 'I' is a full column at x + 2 from row 3 to 9 (baseline 10); its
    // shadow is that column one pixel down and right.
    struct Case {
        const char* text;
        int32_t shadow;
        uint32_t atShadow; // (3, 10), below-right of the stem's foot
    };
    const Case cases[] = {
        {"I", -1, 0},
        {"I", 0, 0xFF000000},
        {"I", 0x123456, 0xFF123456},
        {"<shad=ff0000>I", -1, 0xFFFF0000},
        {"<shad=ff0000></shad>I", 0x00FF00, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        Canvas canvas(12, 14);
        font.DrawString(c.text, 0, 10, 0xFFFFFF, c.shadow, canvas.m_pix2D);
        EXPECT_EQ(canvas.At(2, 3), 0xFFFFFFFFu) << c.text;
        EXPECT_EQ(canvas.At(3, 10), c.atShadow) << c.text << " shadow " << c.shadow;
    }
    Canvas alpha(12, 14, 0xFF000000);
    font.DrawStringAlpha("I", 0, 10, 0xFFFFFF, 128, alpha.m_pix2D);
    EXPECT_EQ(alpha.At(2, 3), 0xFF808080u);
    EXPECT_EQ(alpha.At(3, 10), 0xFF000000u) << "alpha text has no shadow";
}

// A glyph the clip leaves whole is drawn by the text's own loop, one the
// clip cuts by Pix2D::DrawBitRows: inside the clip both leave the same
// pixels, with and without a shadow, across tags.
TEST_F(PixFontTest, WholeAndClippedGlyphsLeaveTheSamePixels)
{
    const PixFont font = TestFont();
    const char* text = "Ab <col=ff8000>Q9</col>j, <shad=ff0000>Wy</shad>!";
    constexpr uint32_t BACKGROUND = 0xFF102030u;
    struct Clip {
        int32_t left, top, right, bottom;
    };
    // Through every glyph's middle rows, its lower rows, and two glyphs'
    // columns.
    const Clip clips[] = {{0, 6, 90, 16}, {0, 0, 90, 7}, {13, 0, 29, 16}};
    for (const int32_t shadow : {-1, 0x203040}) {
        Canvas whole(90, 16, BACKGROUND);
        font.DrawString(text, 1, 10, 0xFFFFFF, shadow, whole.m_pix2D);
        for (const Clip& clip : clips) {
            Canvas cut(90, 16, BACKGROUND);
            cut.m_pix2D.SetClip(clip.left, clip.top, clip.right, clip.bottom);
            font.DrawString(text, 1, 10, 0xFFFFFF, shadow, cut.m_pix2D);
            for (int32_t y = 0; y < 16; ++y) {
                for (int32_t x = 0; x < 90; ++x) {
                    const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    ASSERT_EQ(cut.At(x, y), inside ? whole.At(x, y) : BACKGROUND)
                        << "shadow " << shadow << ", clip from " << clip.left << ", " << clip.top << ": pixel " << x
                        << ", " << y;
                }
            }
        }
    }
}

TEST_F(PixFontTest, AFontOfMetricsAloneMeasuresButDrawsNothing)
{
    auto font = PixFont::FromMetrics(zun::testcontent::TestFontMetrics());
    ASSERT_TRUE(font);
    Canvas canvas(40, 20);
    font->DrawString("abc", 0, 10, 0xFFFFFF, 0, canvas.m_pix2D);
    EXPECT_EQ(font->DrawStringWrapped("ab cd", 0, 0, 14, 20, 0xFFFFFF, -1, 0, 0, 0, canvas.m_pix2D), 2);
    for (uint32_t pixel : canvas.Pixels()) {
        ASSERT_EQ(pixel, 0u);
    }
    EXPECT_FALSE(PixFont::FromMetrics(Bytes{1}));
}

// Every tag, alignment and effect, at the edges of a clip; checked by eye.
TEST_F(PixFontTest, GoldenText)
{
    const PixFont font = TestFont();
    auto icon = MakeSprite(5, 5, {0, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0,      //
                                  0xFFFF0000, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFF0000,  //
                                  0xFFFF0000, 0xFFFFFF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF0000,  //
                                  0xFFFF0000, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFF0000,  //
                                  0, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0});
    PixFont::SetIconSprites({icon});
    Canvas canvas(160, 160);
    zun::tidemark::Pix2D& pix = canvas.m_pix2D;
    pix.FillRect(0, 0, 160, 160, 0x283040);
    pix.SetClip(2, 2, 158, 156);
    font.DrawString("Plain, <col=ff8040>col</col>, <u=40ff40>under</u>.", -3, 9, 0xFFFFFF, -1, pix);
    font.DrawString("Shadow <shad=ff0000>red</shad> <lt>b<gt> <img=0>!", 4, 20, 0xFFFF80, 0, pix);
    font.DrawStringCentre("Centre", 40, 31, 0x80FFFF, 0, pix);
    font.DrawStringRight("Right \xE2\x82\xAC \xC3\xA9t\xC3\xA9", 158, 31, 0xFFFFFF, -1, pix);
    pix.FillRect(4, 34, 60, 10, 0x806020);
    font.DrawStringAlpha("Alpha <u=ffffff>text</u> over two", 6, 42, 0xFFFFFF, 110, pix);
    font.DrawStringWave("Wave wave", 4, 54, 0xFFFFFF, 0, 10, pix);
    font.DrawStringWave2("Wave2 wave2", 70, 54, 0xFFC0FF, 0, 10, pix);
    font.DrawStringShake("Shake shake", 4, 66, 0xFF6060, 0, 7, 4, pix);
    const char* paragraph = "Quick brown fox, <col=80ff80>lazy dog</col> jumps.<br>End.";
    const int32_t boxes[4][2] = {{4, 72}, {82, 72}, {4, 114}, {82, 114}};
    for (int32_t align = 0; align < 4; ++align) {
        const int32_t x = boxes[align][0];
        const int32_t y = boxes[align][1];
        pix.DrawRect(x - 1, y - 1, 76, 40, 0x606060);
        EXPECT_EQ(font.DrawStringWrapped(paragraph, x, y, 74, 38, 0xFFFFFF, 0, align, align % 3, 9, pix), 4);
    }
    EXPECT_TRUE(zun::golden::MatchesGolden("pixfont/text", canvas.Image(), 0));
}

} // namespace
