// Our CRC-32 against zlib's crc32 on buffers from 64 bytes to 1 MiB.

#include "libs/codec/Crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Buffer(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = 12345;
    for (uint8_t& byte : bytes) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

void Ours(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zun::Crc32(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Zlib(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(Ours)->Name("Crc32/ours")->RangeMultiplier(16)->Range(16, 1 << 20);
BENCHMARK(Zlib)->Name("Crc32/base:zlib")->RangeMultiplier(16)->Range(16, 1 << 20);

BENCHMARK_MAIN();
