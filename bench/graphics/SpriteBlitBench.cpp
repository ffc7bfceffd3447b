// The 2D surface's blended and palette sprite draws, a 256 x 256 sprite
// onto an opaque canvas, against the plain loop a user would write:
//   AlphaBlit: DrawSpriteAlpha at alpha 160 of a sprite with varying alpha
//     (a soft edge, holes), against a loop composing each non-zero pixel
//     with the canvas by its alpha x 160 / 255 with the same rounding;
//   IndexedBlit: DrawIndexedSprite of a palette sprite with an alpha plane,
//     against a loop looking each index up and composing it by its alpha.

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBlend.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using zun::tidemark::BlendCompose;
using zun::tidemark::BlendDiv255;
using zun::tidemark::IndexedSprite;
using zun::tidemark::Pix2D;
using zun::tidemark::Sprite32;

constexpr int32_t SIDE = 256;
constexpr int32_t ALPHA = 160;

// ARGB with a soft left edge, a few holes and opaque elsewhere.
std::vector<uint32_t> Argb()
{
    std::vector<uint32_t> argb(size_t(SIDE) * SIDE);
    uint32_t x = 12345;
    for (int32_t row = 0; row < SIDE; ++row) {
        for (int32_t column = 0; column < SIDE; ++column) {
            x = x * 1103515245u + 12345u;
            const uint32_t alpha = column < 64 ? uint32_t(column * 4 + 3) : 255u;
            const uint32_t colour = ((uint32_t(row) / 8 * 7 + uint32_t(column) / 8) % 200) * 0x010305u + 0x10;
            argb[size_t(row) * SIDE + size_t(column)] = (x >> 28) == 0 ? 0 : alpha << 24 | (colour & 0xFFFFFF);
        }
    }
    return argb;
}

struct Canvas {
    Canvas() { pix.SetBuffer(zun::tidemark::MakeSharedPixels(uint64_t(SIDE) * SIDE), SIDE, SIDE); }
    void Fill() { pix.FillRect(0, 0, SIDE, SIDE, 0x203040); }
    Pix2D pix;
};

void AlphaBlitOurs(benchmark::State& state)
{
    const std::vector<uint32_t> argb = Argb();
    auto sprite = vmk::make_shared<Sprite32>(SIDE, SIDE);
    std::copy(argb.begin(), argb.end(), sprite->GetPixels());
    Canvas canvas;
    for (auto _ : state) {
        state.PauseTiming();
        canvas.Fill();
        state.ResumeTiming();
        canvas.pix.DrawSpriteAlpha(*sprite, 0, 0, ALPHA);
        benchmark::DoNotOptimize(canvas.pix.GetPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

void AlphaBlitPlain(benchmark::State& state)
{
    const std::vector<uint32_t> argb = Argb();
    std::vector<uint32_t> canvas(argb.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(canvas.begin(), canvas.end(), 0xFF203040u);
        state.ResumeTiming();
        for (size_t i = 0; i < argb.size(); ++i) {
            const uint32_t pixel = argb[i];
            if (pixel == 0) {
                continue;
            }
            const uint32_t alpha = BlendDiv255((pixel >> 24) * ALPHA);
            if (alpha != 0) {
                canvas[i] = BlendCompose(canvas[i], pixel, alpha);
            }
        }
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

struct Indexed {
    zun::testcontent::SheetLayout m_layout;
    vmk::shared_ptr<IndexedSprite> m_sprite;
};

const Indexed& IndexedOne()
{
    static const Indexed s_indexed = [] {
        Indexed indexed;
        std::vector<uint32_t> argb = Argb();
        indexed.m_layout.fullWidth = SIDE;
        indexed.m_layout.fullHeight = SIDE;
        indexed.m_layout.sprites.push_back(
            zun::testcontent::SpriteFromArgb(indexed.m_layout.palette, SIDE, SIDE, argb, true));
        const auto bytes = zun::testcontent::WriteSpriteSheet(indexed.m_layout);
        zun::SpriteSheet sheet;
        if (!sheet.Decode(bytes)) {
            std::abort();
        }
        indexed.m_sprite = IndexedSprite::FromSheet(sheet, 0, IndexedSprite::PaletteOf(sheet));
        return indexed;
    }();
    return s_indexed;
}

void IndexedBlitOurs(benchmark::State& state)
{
    const Indexed& indexed = IndexedOne();
    Canvas canvas;
    for (auto _ : state) {
        state.PauseTiming();
        canvas.Fill();
        state.ResumeTiming();
        canvas.pix.DrawIndexedSprite(*indexed.m_sprite, 0, 0);
        benchmark::DoNotOptimize(canvas.pix.GetPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

void IndexedBlitPlain(benchmark::State& state)
{
    const Indexed& indexed = IndexedOne();
    const zun::testcontent::SheetSprite& source = indexed.m_layout.sprites[0];
    uint32_t palette[256] = {};
    for (size_t i = 0; i < indexed.m_layout.palette.size() && i < 255; ++i) {
        palette[i + 1] = indexed.m_layout.palette[i];
    }
    std::vector<uint32_t> canvas(size_t(SIDE) * SIDE);
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(canvas.begin(), canvas.end(), 0xFF203040u);
        state.ResumeTiming();
        for (size_t i = 0; i < source.indexes.size(); ++i) {
            const uint8_t index = source.indexes[i];
            if (index == 0) {
                continue;
            }
            const uint32_t alpha = source.alpha[i];
            if (alpha == 255) {
                canvas[i] = 0xFF000000u | palette[index];
            } else if (alpha != 0) {
                canvas[i] = BlendCompose(canvas[i], palette[index], alpha);
            }
        }
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

} // namespace

BENCHMARK(AlphaBlitOurs)->Name("AlphaSpriteBlit256/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(AlphaBlitPlain)->Name("AlphaSpriteBlit256/base:plain_blend_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK(IndexedBlitOurs)->Name("IndexedSpriteBlit256/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(IndexedBlitPlain)->Name("IndexedSpriteBlit256/base:plain_palette_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
