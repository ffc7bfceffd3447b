// The heap front end against calling the system allocator directly: one
// operator new/delete pair per iteration, 16 to 256 bytes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {

void HeapNewDelete(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = ::operator new(size);
        benchmark::DoNotOptimize(p);
        ::operator delete(p);
    }
}

void MallocFree(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

// Many live blocks, freed in allocation order.
template <bool USE_HEAP>
void Batch(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    void* blocks[256];
    for (auto _ : state) {
        for (void*& block : blocks) {
            block = USE_HEAP ? ::operator new(size) : malloc(size);
        }
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks) {
            if (USE_HEAP) {
                ::operator delete(block);
            } else {
                free(block);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

} // namespace

BENCHMARK(HeapNewDelete)->Name("NewDelete/ours")->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(MallocFree)->Name("NewDelete/base:malloc")->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(Batch<true>)->Name("Batch256/ours")->RangeMultiplier(4)->Range(16, 256);
BENCHMARK(Batch<false>)->Name("Batch256/base:malloc")->RangeMultiplier(4)->Range(16, 256);

BENCHMARK_MAIN();
