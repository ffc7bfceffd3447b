// ISAAC draws against the standard library's Mersenne Twister.

#include "libs/crypto/IsaacRandom.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int DRAWS = 1024;

void Isaac(benchmark::State& state)
{
    const uint32_t seed[4] = {1, 2, 3, 4};
    zun::IsaacRandom random(seed);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < DRAWS; ++i) {
            sum += random.NextInt();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * DRAWS);
}

void MersenneTwister(benchmark::State& state)
{
    std::mt19937 random(1234);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < DRAWS; ++i) {
            sum += static_cast<uint32_t>(random());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * DRAWS);
}

} // namespace

BENCHMARK(Isaac)->Name("RandomNextInt/ours/1024");
BENCHMARK(MersenneTwister)->Name("RandomNextInt/base:std_mt19937/1024");

BENCHMARK_MAIN();
