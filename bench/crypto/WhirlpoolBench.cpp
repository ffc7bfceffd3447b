// Our Whirlpool against OpenSSL's WHIRLPOOL on whole messages.

#include "libs/crypto/Whirlpool.h"

#include <benchmark/benchmark.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/whrlpool.h>

#include <initializer_list>
#include <vector>

namespace {

std::vector<uint8_t> Message(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    return bytes;
}

void Ours(benchmark::State& state)
{
    const std::vector<uint8_t> message = Message(static_cast<size_t>(state.range(0)));
    uint8_t digest[zun::Whirlpool::DIGEST_BYTES];
    for (auto _ : state) {
        zun::Whirlpool whirlpool;
        whirlpool.Init();
        whirlpool.Add(message.data(), message.size() * 8);
        whirlpool.Finalize(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void OpenSsl(benchmark::State& state)
{
    const std::vector<uint8_t> message = Message(static_cast<size_t>(state.range(0)));
    uint8_t digest[WHIRLPOOL_DIGEST_LENGTH];
    for (auto _ : state) {
        WHIRLPOOL(message.data(), message.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

// Each size runs ours and the baseline back to back, so that a change in the
// machine's load between them skews the ratio as little as possible.
[[maybe_unused]] static const int REGISTERED = [] {
    for (const int64_t size : {64, 256, 4096, 65536, 1 << 20}) {
        benchmark::RegisterBenchmark("Whirlpool/ours", Ours)->Arg(size);
        benchmark::RegisterBenchmark("Whirlpool/base:openssl", OpenSsl)->Arg(size);
    }
    return 0;
}();
