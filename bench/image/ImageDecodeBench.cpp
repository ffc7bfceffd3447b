// Decoding pictures:
//   PNG: a 512 x 512 RGBA picture (a gradient with noise, as interface art
//     compresses), decoded into an RGBA image, against libpng's own
//     simplified reader into a plain buffer. Both run the same inflate and
//     filters; the ratio is what our checks and image handling add.
//   RAW sprite: a 256 x 256 one-sprite sheet with an alpha plane, decoded
//     into its RGBA frame, against the floor of a plain loop looking the
//     same indexes up in the same palette and copying the alpha plane.

#include "libs/image/DecodePNG.h"
#include "libs/image/DecodeRAWSprite.h"
#include "libs/image/EncodePNG.h"
#include "libs/image/RGBAImage.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t PNG_SIDE = 512;
constexpr uint32_t SPRITE_SIDE = 256;

const std::vector<uint8_t>& Png()
{
    static const std::vector<uint8_t> s_png = [] {
        zun::RGBAImage image;
        image.Reset(PNG_SIDE, PNG_SIDE);
        std::mt19937 random(7);
        uint8_t* pPixel = image.GetPixels();
        for (uint32_t y = 0; y < PNG_SIDE; ++y) {
            for (uint32_t x = 0; x < PNG_SIDE; ++x) {
                const uint32_t noise = random() & 7;
                *pPixel++ = uint8_t(x / 2 + noise);
                *pPixel++ = uint8_t(y / 2 + noise);
                *pPixel++ = uint8_t((x + y) / 4);
                *pPixel++ = uint8_t(x < 16 || y < 16 ? 0 : 255);
            }
        }
        std::vector<uint8_t> png;
        zun::EncodePNG(image, png);
        return png;
    }();
    return s_png;
}

void PngOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& png = Png();
    for (auto _ : state) {
        zun::RGBAImage image;
        if (!zun::DecodePNG(image, png)) {
            state.SkipWithError("the picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.GetPixels());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PNG_SIDE * PNG_SIDE);
}

void PngLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& png = Png();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
            state.SkipWithError("libpng refused the picture");
            break;
        }
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
            state.SkipWithError("libpng did not finish");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PNG_SIDE * PNG_SIDE);
}

struct Sprite {
    zun::testcontent::SheetLayout m_layout;
    std::vector<uint8_t> m_bytes;
};

const Sprite& RawSprite()
{
    static const Sprite s_sprite = [] {
        Sprite sprite;
        std::vector<uint32_t> argb(SPRITE_SIDE * SPRITE_SIDE);
        std::mt19937 random(11);
        for (uint32_t y = 0; y < SPRITE_SIDE; ++y) {
            for (uint32_t x = 0; x < SPRITE_SIDE; ++x) {
                // 200 colours in bands, a soft edge of alpha, holes of 0.
                const uint32_t colour = (x / 8 + y / 8 * 7) % 200;
                const uint32_t alpha = x < 8 ? 32 * x : 255;
                argb[y * SPRITE_SIDE + x] =
                    random() % 16 == 0 ? 0 : alpha << 24 | ((colour * 1231) % 0xFFFFFF + 1);
            }
        }
        sprite.m_layout.fullWidth = SPRITE_SIDE;
        sprite.m_layout.fullHeight = SPRITE_SIDE;
        sprite.m_layout.sprites.push_back(
            zun::testcontent::SpriteFromArgb(sprite.m_layout.palette, SPRITE_SIDE, SPRITE_SIDE, argb, true));
        sprite.m_bytes = zun::testcontent::WriteSpriteSheet(sprite.m_layout);
        return sprite;
    }();
    return s_sprite;
}

void RawSpriteOurs(benchmark::State& state)
{
    const Sprite& sprite = RawSprite();
    for (auto _ : state) {
        zun::RGBAImage image;
        if (!zun::DecodeRAWSprite(image, sprite.m_bytes)) {
            state.SkipWithError("the sprite did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.GetPixels());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SPRITE_SIDE * SPRITE_SIDE);
}

// The floor: the same indexes through the same palette, alpha copied.
void RawSpritePlainLoop(benchmark::State& state)
{
    const Sprite& sprite = RawSprite();
    const zun::testcontent::SheetSprite& pixels = sprite.m_layout.sprites[0];
    uint32_t palette[256] = {};
    for (size_t i = 0; i < sprite.m_layout.palette.size() && i < 255; ++i) {
        palette[i + 1] = sprite.m_layout.palette[i];
    }
    for (auto _ : state) {
        std::vector<uint8_t> out(size_t(SPRITE_SIDE) * SPRITE_SIDE * 4);
        uint8_t* pOut = out.data();
        for (size_t i = 0; i < pixels.indexes.size(); ++i) {
            const uint8_t index = pixels.indexes[i];
            const uint32_t rgb = palette[index];
            pOut[0] = uint8_t(rgb >> 16);
            pOut[1] = uint8_t(rgb >> 8);
            pOut[2] = uint8_t(rgb);
            pOut[3] = index == 0 ? 0 : pixels.alpha[i];
            pOut += 4;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SPRITE_SIDE * SPRITE_SIDE);
}

} // namespace

BENCHMARK(PngOurs)->Name("DecodePng512/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PngLibpng)->Name("DecodePng512/base:libpng_simplified")->Unit(benchmark::kMicrosecond);
BENCHMARK(RawSpriteOurs)->Name("DecodeRawSprite256/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RawSpritePlainLoop)->Name("DecodeRawSprite256/base:palette_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
