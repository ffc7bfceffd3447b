// The title flames per frame: one advance of a tick and the two draws,
// against clearing the same two 128 x 256 areas of the frame. The goal is
// under half a millisecond a frame.

#include "libs/math/Random.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "projects/etclient/titlescreen/TitleFlames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t FRAME_WIDTH = 1000;
constexpr int32_t FRAME_HEIGHT = 503;

void FlamesFrame(benchmark::State& state)
{
    zun::Random::SetState(77);
    auto pFlames = std::make_unique<zun::TitleFlames>();
    pFlames->Init();
    zun::tidemark::Pix2D surface;
    surface.SetBuffer(zun::tidemark::MakeSharedPixels(size_t(FRAME_WIDTH) * FRAME_HEIGHT), FRAME_WIDTH,
                      FRAME_HEIGHT);
    int32_t tick = 1;
    // Warm: a burning fire, not an empty one.
    for (int32_t i = 0; i < 200; ++i) {
        pFlames->AdvanceAndDraw(++tick, 100, surface);
    }
    for (auto _ : state) {
        ++tick;
        pFlames->AdvanceAndDraw(tick, 100, surface);
        pFlames->AdvanceAndDraw(tick, 759, surface);
        benchmark::DoNotOptimize(surface.GetPixels());
    }
}

void ClearFrameAreas(benchmark::State& state)
{
    zun::tidemark::Pix2D surface;
    surface.SetBuffer(zun::tidemark::MakeSharedPixels(size_t(FRAME_WIDTH) * FRAME_HEIGHT), FRAME_WIDTH,
                      FRAME_HEIGHT);
    for (auto _ : state) {
        uint32_t* pPixels = surface.GetPixels();
        for (const int32_t x : {100, 759}) {
            for (int32_t y = 9; y < 9 + 254; ++y) {
                std::fill_n(pPixels + size_t(y) * FRAME_WIDTH + x, 128, 0xFF000000u);
            }
        }
        benchmark::DoNotOptimize(pPixels);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(FlamesFrame)->Name("TitleFlamesFrame/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ClearFrameAreas)->Name("TitleFlamesFrame/base:clear")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
