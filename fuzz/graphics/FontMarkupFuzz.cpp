// The input is marked-up text (as chat and content send it). It is measured,
// split at several widths, spanned and drawn with every alignment and effect
// through the project's test font. Splits must cover the text in order, and
// nothing may be drawn outside the canvas's guarded clip.

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "tests/support/content/TestBitmapFont.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

zun::tidemark::PixFont& MarkupFont()
{
    static zun::tidemark::PixFont s_font = [] {
        zun::tidemark::PixFont font;
        const zun::testcontent::Bytes metrics = zun::testcontent::TestFontMetrics();
        const zun::testcontent::Bytes glyphs = zun::testcontent::TestFontSheet();
        zun::SpriteSheet sheet;
        if (!font.DecodeMetrics(metrics) || !sheet.Decode(glyphs) || !font.SetGlyphs(sheet)) {
            abort();
        }
        vmk::vector<vmk::shared_ptr<zun::tidemark::Sprite32>> icons;
        icons.push_back(vmk::make_shared<zun::tidemark::Sprite32>(9, 12));
        icons.push_back(vmk::make_shared<zun::tidemark::Sprite32>());
        icons[0]->GetPixels()[0] = 0xFFFFFFFF;
        zun::tidemark::PixFont::SetIconSprites(icons);
        return font;
    }();
    return s_font;
}

void CheckLines(std::string_view text, const vmk::vector<zun::tidemark::PixFont::Line>& lines)
{
    uint32_t previousEnd = 0;
    for (const zun::tidemark::PixFont::Line& line : lines) {
        if (line.m_begin < previousEnd || line.m_end < line.m_begin || line.m_end > text.size() || line.m_width < 0) {
            abort();
        }
        previousEnd = line.m_end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::tidemark::PixFont;
    const PixFont& font = MarkupFont();
    const std::string_view text(reinterpret_cast<const char*>(pData), size);

    const int32_t width = font.StringWidth(text);
    if (width < 0) {
        abort();
    }
    vmk::vector<PixFont::Line> lines;
    for (const int32_t wrap : {-1, 0, 1, 7, 40, 1000}) {
        const int32_t widths[] = {wrap, wrap / 2 + 3};
        font.SplitLines(text, widths, lines);
        CheckLines(text, lines);
        if (font.GetMaxLineWidth(text, wrap) > width) {
            abort(); // no line is wider than the whole text
        }
    }
    const PixFont::Rect span = font.GetSpanRect(int32_t(size % 7) - 2, int32_t(size % 11), text, 30, 20);
    if (span.m_width < 0 || span.m_width > width) {
        abort();
    }

    constexpr uint32_t GUARD = 0x3C3C3C3C;
    zun::tidemark::SharedPixels pixels = zun::tidemark::MakeSharedPixels(72 * 56);
    for (uint32_t& pixel : *pixels) {
        pixel = GUARD;
    }
    zun::tidemark::Pix2D pix;
    pix.SetBuffer(pixels, 72, 56);
    pix.SetClip(3, 3, 69, 53);
    font.DrawString(text, -5, 10, 0xFFFFFF, 0, pix);
    font.DrawStringCentre(text, 36, 20, 0xFF00FF, -1, pix);
    font.DrawStringAlpha(text, 4, 30, 0x00FFFF, 99, pix);
    font.DrawStringShake(text, 0, 40, 0xFFFFFF, 0, int32_t(size), 30, pix);
    // One alignment an input, picked by its length: drawing is the costly
    // part, and the fuzzer varies the length.
    const int32_t align = int32_t(size % 4);
    font.DrawStringWrapped(text, 4 + align, 2, 60, 50, 0xFFFFFF, 0, align, align, align * 3, pix);
    const vmk::string escaped = PixFont::EscapeTags(text);
    font.StringWidth(escaped);
    for (int32_t y = 0; y < 56; ++y) {
        for (int32_t x = 0; x < 72; ++x) {
            const bool inside = x >= 3 && x < 69 && y >= 3 && y < 53;
            if (!inside && pix.GetPixel(x, y) != GUARD) {
                abort();
            }
        }
    }
    return 0;
}
