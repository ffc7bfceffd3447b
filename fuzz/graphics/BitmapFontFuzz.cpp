// The input's first 260 bytes are a font's metrics file and the rest its
// glyph sheet. Whatever decodes is used to measure, split and draw a fixed
// marked-up text into a canvas with a guarded clip.

#include "libs/image/ImageLog.h"
#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const bool s_quiet = [] {
        zun::g_imageWarnings.SetSink([](const char*) {});
        zun::tidemark::g_graphicsWarnings.SetSink([](const char*) {});
        return true;
    }();
    (void)s_quiet;
    using zun::tidemark::PixFont;
    const size_t metricsSize = size < PixFont::METRICS_SIZE ? size : PixFont::METRICS_SIZE;
    PixFont font;
    if (!font.DecodeMetrics(std::span<const uint8_t>(pData, metricsSize))) {
        if (font.GetLineHeight() != 0) {
            abort();
        }
        return 0;
    }
    zun::SpriteSheet sheet;
    if (sheet.Decode(std::span<const uint8_t>(pData + metricsSize, size - metricsSize))) {
        font.SetGlyphs(sheet);
    }
    constexpr uint32_t GUARD = 0xA5A5A5A5;
    zun::tidemark::SharedPixels pixels = zun::tidemark::MakeSharedPixels(64 * 48);
    for (uint32_t& pixel : *pixels) {
        pixel = GUARD;
    }
    zun::tidemark::Pix2D pix;
    pix.SetBuffer(pixels, 64, 48);
    pix.SetClip(2, 2, 62, 46);
    const char* text = "Ab <col=ff0000>c\xC3\xA9</col> <u=ff>d</u><br><shad=1>e f g h</shad> \xE2\x82\xAC";
    font.StringWidth(text);
    font.DrawString(text, -10, 8, 0xFFFFFF, 0, pix);
    font.DrawStringWave2(text, 5, 30, 0xFFFFFF, 0, 99, pix);
    font.DrawStringWrapped(text, 0, 0, 40, 60, 0xFFFFFF, 0, 3, 1, 0, pix);
    font.GetSpanRect(1, 4, text, 30, 20);
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 2 && x < 62 && y >= 2 && y < 46;
            if (!inside && pix.GetPixel(x, y) != GUARD) {
                abort();
            }
        }
    }
    return 0;
}
