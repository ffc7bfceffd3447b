// The 2D surface's hot paths against what a user would otherwise write, at
// the client's two usual canvas sizes (765 x 503 and 1024 x 768):
//   FillRect: a full-canvas opaque fill against a plain 32-bit fill;
//   OpaqueBlit: a full-canvas opaque sprite draw against a memcpy per row;
//   SpriteBlit: the same sprite drawn skipping its transparent pixels;
//   Glyphs: 3000 marked-up glyphs (colour, shadow and underline tags, 60
//     lines of 50) against a memcpy of the glyphs' pixels, 5 x 7 each, into
//     the canvas (a floor), and against a plain alpha-blend loop over the
//     same coverage masks, each glyph's shadow then the glyph, its text
//     taken out of the markup before the runs (the baseline a user would
//     write; the underline is left out of it).

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "tests/support/content/TestBitmapFont.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zun::tidemark::Pix2D;
using zun::tidemark::PixFont;
using zun::tidemark::SharedPixels;
using zun::tidemark::Sprite32;

struct BenchCanvas {
    BenchCanvas(int32_t width, int32_t height)
    {
        pix.SetBuffer(zun::tidemark::MakeSharedPixels(uint64_t(width) * height), width, height);
    }
    Pix2D pix;
};

vmk::shared_ptr<Sprite32> NoiseSprite(int32_t width, int32_t height, bool holes)
{
    auto sprite = vmk::make_shared<Sprite32>(width, height);
    uint32_t x = 12345;
    for (uint64_t i = 0; i < sprite->GetPixelCount(); ++i) {
        x = x * 1103515245u + 12345u;
        sprite->GetPixels()[i] = (holes && (x >> 28) < 4) ? 0 : (0xFF000000 | (x >> 8));
    }
    return sprite;
}

void FillRectOurs(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    BenchCanvas canvas(width, height);
    uint32_t colour = 0x102030;
    for (auto _ : state) {
        canvas.pix.FillRect(0, 0, width, height, colour++);
        benchmark::DoNotOptimize(canvas.pix.GetPixels());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}

void FillRectPlain(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    std::vector<uint32_t> pixels(size_t(width) * height);
    uint32_t colour = 0xFF102030;
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), colour++);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}

void BlitOurs(benchmark::State& state, bool opaque)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    BenchCanvas canvas(width, height);
    const vmk::shared_ptr<Sprite32> sprite = NoiseSprite(width, height, !opaque);
    for (auto _ : state) {
        if (opaque) {
            canvas.pix.DrawSpriteOpaque(*sprite, 0, 0);
        } else {
            canvas.pix.DrawSprite(*sprite, 0, 0);
        }
        benchmark::DoNotOptimize(canvas.pix.GetPixels());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}

void OpaqueBlitOurs(benchmark::State& state)
{
    BlitOurs(state, true);
}

void SpriteBlitOurs(benchmark::State& state)
{
    BlitOurs(state, false);
}

void BlitMemcpy(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    std::vector<uint32_t> pixels(size_t(width) * height);
    const vmk::shared_ptr<Sprite32> sprite = NoiseSprite(width, height, false);
    for (auto _ : state) {
        for (int32_t row = 0; row < height; ++row) {
            memcpy(pixels.data() + size_t(row) * width, sprite->GetPixels() + size_t(row) * width, size_t(width) * 4);
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}

PixFont BenchFont()
{
    PixFont font;
    zun::SpriteSheet sheet;
    if (!font.DecodeMetrics(zun::testcontent::TestFontMetrics()) || !sheet.Decode(zun::testcontent::TestFontSheet()) ||
        !font.SetGlyphs(sheet)) {
        abort();
    }
    return font;
}

// 60 lines of 50 glyphs each, with colour, shadow and underline tags.
std::vector<std::string> GlyphLines()
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < 60; ++i) {
        lines.push_back("Name: <col=ff8000>Player" + std::to_string(100 + i) +
                        "</col> <shad=101010>says</shad> <u=ffffff>hello</u> to all of you at once!!");
    }
    return lines;
}

void GlyphsOurs(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    BenchCanvas canvas(width, height);
    const PixFont font = BenchFont();
    const std::vector<std::string> lines = GlyphLines();
    for (auto _ : state) {
        for (size_t i = 0; i < lines.size(); ++i) {
            font.DrawString(lines[i], 2, 10 + int32_t(i % 48) * 10, 0xFFFFFF, 0, canvas.pix);
        }
        benchmark::DoNotOptimize(canvas.pix.GetPixels());
        benchmark::ClobberMemory();
    }
    state.counters["glyphs"] = double(lines.size()) * 50;
}

void GlyphsMemcpy(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    std::vector<uint32_t> pixels(size_t(width) * height);
    // One 5 x 7 true-colour image per glyph code.
    std::vector<uint32_t> glyphs(256 * 35, 0xFFFFFFFF);
    const std::vector<std::string> lines = GlyphLines();
    for (auto _ : state) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const int32_t top = 3 + int32_t(i % 48) * 10;
            for (int32_t g = 0; g < 50; ++g) {
                const uint8_t code = uint8_t(lines[i][size_t(g) % lines[i].size()]);
                for (int32_t row = 0; row < 7; ++row) {
                    memcpy(pixels.data() + size_t(top + row) * width + 2 + g * 6, glyphs.data() + code * 35 + row * 5,
                           5 * 4);
                }
            }
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["glyphs"] = double(lines.size()) * 50;
}


// The font's coverage masks as a plain loop keeps them: one byte a pixel,
// 0 clear, 255 full, made from the same sheet the font is made from.
struct PlainGlyph {
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

inline uint32_t BlendPlain(uint32_t colour, uint32_t under, uint32_t alpha)
{
    const uint32_t rb = ((colour & 0xFF00FF) * alpha + (under & 0xFF00FF) * (256 - alpha)) >> 8 & 0xFF00FF;
    const uint32_t g = ((colour & 0x00FF00) * alpha + (under & 0x00FF00) * (256 - alpha)) >> 8 & 0x00FF00;
    return 0xFF000000 | rb | g;
}

void BlendMask(std::vector<uint32_t>& pixels, int32_t width, int32_t height, const PlainGlyph& glyph, int32_t left,
               int32_t top, uint32_t colour)
{
    const int32_t firstRow = std::max(0, -top);
    const int32_t endRow = std::min(glyph.height, height - top);
    const int32_t firstColumn = std::max(0, -left);
    const int32_t endColumn = std::min(glyph.width, width - left);
    for (int32_t row = firstRow; row < endRow; ++row) {
        const uint8_t* pCover = glyph.coverage.data() + size_t(row) * glyph.width;
        uint32_t* pRow = pixels.data() + size_t(top + row) * width + left;
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            const uint32_t cover = pCover[column];
            if (cover == 0) {
                continue;
            }
            // 0-255 coverage as a 0-256 weight.
            pRow[column] = BlendPlain(colour, pRow[column], cover + (cover >> 7));
        }
    }
}

void GlyphsAlphaBlendLoop(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0));
    const int32_t height = int32_t(state.range(1));
    std::vector<uint32_t> pixels(size_t(width) * height);
    const PixFont font = BenchFont();
    zun::SpriteSheet sheet;
    if (!sheet.Decode(zun::testcontent::TestFontSheet())) {
        abort();
    }
    std::vector<PlainGlyph> glyphs(sheet.GetCount());
    for (uint32_t i = 0; i < sheet.GetCount(); ++i) {
        const zun::SpriteSheetFrame& frame = sheet.GetFrame(i);
        PlainGlyph& glyph = glyphs[i];
        glyph.xOffset = frame.m_xOffset;
        glyph.yOffset = frame.m_yOffset;
        glyph.width = frame.m_width;
        glyph.height = frame.m_height;
        for (size_t p = 0; p < size_t(frame.m_width) * size_t(frame.m_height); ++p) {
            glyph.coverage.push_back(frame.m_indexes[p] == 0 ? 0 : frame.m_alpha.empty() ? 255 : frame.m_alpha[p]);
        }
    }
    // The visible characters of each line, its tags left out.
    std::vector<std::string> texts;
    for (const std::string& line : GlyphLines()) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '<') {
                i = line.find('>', i);
                continue;
            }
            text.push_back(line[i]);
        }
        texts.push_back(text);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); ++i) {
            const int32_t top = 10 + int32_t(i % 48) * 10 - font.GetAscent();
            int32_t x = 2;
            for (const char c : texts[i]) {
                const auto code = static_cast<uint8_t>(c);
                if (code >= glyphs.size()) {
                    continue;
                }
                const PlainGlyph& glyph = glyphs[code];
                BlendMask(pixels, width, height, glyph, x + glyph.xOffset + 1, top + glyph.yOffset + 1, 0x000000);
                BlendMask(pixels, width, height, glyph, x + glyph.xOffset, top + glyph.yOffset, 0xFFFFFF);
                x += font.GetAdvance(code);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["glyphs"] = double(texts.size()) * 50;
}

} // namespace

// Each size runs ours and the baseline back to back.
[[maybe_unused]] static const int REGISTERED = [] {
    for (const auto& size : std::vector<std::vector<int64_t>>{{765, 503}, {1024, 768}}) {
        benchmark::RegisterBenchmark("FillRect/ours", FillRectOurs)->Args(size);
        benchmark::RegisterBenchmark("FillRect/base:fill", FillRectPlain)->Args(size);
        benchmark::RegisterBenchmark("OpaqueBlit/ours", OpaqueBlitOurs)->Args(size);
        benchmark::RegisterBenchmark("OpaqueBlit/base:memcpy", BlitMemcpy)->Args(size);
        benchmark::RegisterBenchmark("SpriteBlit/ours", SpriteBlitOurs)->Args(size);
        benchmark::RegisterBenchmark("SpriteBlit/base:memcpy", BlitMemcpy)->Args(size);
        benchmark::RegisterBenchmark("Glyphs/ours", GlyphsOurs)->Args(size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Glyphs/base:memcpy", GlyphsMemcpy)->Args(size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Glyphs/base:alpha_blend_loop", GlyphsAlphaBlendLoop)
            ->Args(size)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

BENCHMARK_MAIN();
