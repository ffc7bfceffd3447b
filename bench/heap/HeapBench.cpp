// The heap front end against calling the system allocator directly: one
// operator new/delete pair per iteration, 16 to 256 bytes. Also the engine's
// container allocator on a thread without buckets (this program never sets
// any up), which must cost little over the plain heap.

#include "libs/vmk/Allocator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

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

// A standard allocator straight onto malloc: what a container would cost
// without the engine's allocator.
template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&)
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(malloc(count * sizeof(T))); }
    void deallocate(T* pointer, size_t) { free(pointer); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const
    {
        return true;
    }
};

template <template <class> class ALLOCATOR>
void ContainerPair(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    ALLOCATOR<uint8_t> allocator;
    for (auto _ : state) {
        uint8_t* p = allocator.allocate(size);
        benchmark::DoNotOptimize(p);
        allocator.deallocate(p, size);
    }
}

// A vector grown element by element to 100 ints: eight blocks of growing
// sizes, each released as the next one takes over.
template <template <class> class ALLOCATOR>
void ContainerVector(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int, ALLOCATOR<int>> numbers;
        for (int i = 0; i < 100; ++i) {
            numbers.push_back(i);
        }
        benchmark::DoNotOptimize(numbers.data());
    }
}

} // namespace

BENCHMARK(ContainerPair<vmk::allocator>)->Name("ContainerPair/ours")->RangeMultiplier(4)->Range(16, 256);
BENCHMARK(ContainerPair<MallocAllocator>)->Name("ContainerPair/base:malloc")->RangeMultiplier(4)->Range(16, 256);
BENCHMARK(ContainerVector<vmk::allocator>)->Name("ContainerVector/ours");
BENCHMARK(ContainerVector<MallocAllocator>)->Name("ContainerVector/base:malloc");
BENCHMARK(HeapNewDelete)->Name("NewDelete/ours")->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(MallocFree)->Name("NewDelete/base:malloc")->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(Batch<true>)->Name("Batch256/ours")->RangeMultiplier(4)->Range(16, 256);
BENCHMARK(Batch<false>)->Name("Batch256/base:malloc")->RangeMultiplier(4)->Range(16, 256);

BENCHMARK_MAIN();
