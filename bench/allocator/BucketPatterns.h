#pragma once
// Small-block allocate/free patterns, run against the buckets and against a
// baseline allocator given as a policy with Allocate(size) and
// Free(pointer, size) and FreeUnsized(pointer). One thread; blocks of 8 to
// 256 bytes. The buckets are called as the container allocator calls them,
// which gives a block back with its size (the baselines ignore it);
// PairUnsized measures the release that finds the block's owner from the
// address alone (SQLite's, and any other caller's without the size).

#include "libs/vmk/allocator/Bucket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace bucketbench {

constexpr int BATCH = 256;

// What the container allocator (vmk::allocator) does.
struct BucketPolicy {
    static void* Allocate(size_t size) { return vmk::Bucket::AllocateBlock(size, 16); }
    static void Free(void* pointer, size_t size) { vmk::Bucket::Free(pointer, size, 16); }
    static void FreeUnsized(void* pointer) { vmk::Bucket::Free(pointer); }
};

// The benchmark thread gets buckets of every small size with room for a
// batch, so the bucket cases measure the slot path rather than overflow.
inline void SetUpBuckets()
{
    static const bool s_done = [] {
        vmk::Bucket::Init(2 * BATCH, 0);
        for (const uint64_t size : {8, 16, 32, 48, 64, 96, 128}) {
            vmk::Bucket::CreateBucket(size, 2 * BATCH, size < 16 ? size : 16);
        }
        return true;
    }();
    static_cast<void>(s_done);
}

template <class POLICY>
void Pair(benchmark::State& state)
{
    SetUpBuckets();
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = POLICY::Allocate(size);
        benchmark::DoNotOptimize(p);
        POLICY::Free(p, size);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class POLICY>
void PairUnsized(benchmark::State& state)
{
    SetUpBuckets();
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = POLICY::Allocate(size);
        benchmark::DoNotOptimize(p);
        POLICY::FreeUnsized(p);
    }
    state.SetItemsProcessed(state.iterations());
}

enum class Order { LIFO, FIFO, RANDOM };

template <class POLICY, Order ORDER>
void Batch(benchmark::State& state)
{
    SetUpBuckets();
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(BATCH);
    std::vector<int> order(BATCH);
    for (int i = 0; i < BATCH; ++i) {
        order[i] = ORDER == Order::LIFO ? BATCH - 1 - i : i;
    }
    if (ORDER == Order::RANDOM) {
        std::mt19937 random(7);
        std::shuffle(order.begin(), order.end(), random);
    }
    for (auto _ : state) {
        for (void*& block : blocks) {
            block = POLICY::Allocate(size);
        }
        benchmark::DoNotOptimize(blocks.data());
        for (const int index : order) {
            POLICY::Free(blocks[index], size);
        }
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

} // namespace bucketbench

#define BUCKET_BENCHMARKS(POLICY, NAME)                                                                                \
    BENCHMARK(bucketbench::Pair<POLICY>)->Name("Pair/" NAME)->RangeMultiplier(2)->Range(8, 256);                       \
    BENCHMARK(bucketbench::PairUnsized<POLICY>)->Name("PairUnsized/" NAME)->RangeMultiplier(2)->Range(8, 256);         \
    BENCHMARK(bucketbench::Batch<POLICY, bucketbench::Order::LIFO>)                                                    \
        ->Name("BatchLifo/" NAME)                                                                                      \
        ->RangeMultiplier(2)                                                                                           \
        ->Range(8, 256);                                                                                               \
    BENCHMARK(bucketbench::Batch<POLICY, bucketbench::Order::FIFO>)                                                    \
        ->Name("BatchFifo/" NAME)                                                                                      \
        ->RangeMultiplier(2)                                                                                           \
        ->Range(8, 256);                                                                                               \
    BENCHMARK(bucketbench::Batch<POLICY, bucketbench::Order::RANDOM>)                                                  \
        ->Name("BatchRandom/" NAME)                                                                                    \
        ->RangeMultiplier(2)                                                                                           \
        ->Range(8, 256)
