// Our CRC-32 against zlib's crc32 on buffers from 64 bytes to 1 MiB.

#include "libs/codec/Crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <initializer_list>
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

// Each size runs ours and the baseline back to back, so that a change in the
// machine's load between them skews the ratio as little as possible.
[[maybe_unused]] static const int REGISTERED = [] {
    for (const int64_t size : {16, 256, 4096, 65536, 1 << 20}) {
        benchmark::RegisterBenchmark("Crc32/ours", Ours)->Arg(size);
        benchmark::RegisterBenchmark("Crc32/base:zlib", Zlib)->Arg(size);
    }
    return 0;
}();

BENCHMARK_MAIN();
