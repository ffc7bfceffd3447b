// Pool create/release against the heap-backed shared pointers.

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct Item {
    explicit Item(int value) : m_value(value) {}
    int m_value;
    float m_data[10] = {};
};

constexpr int BATCH = 256;
using ItemPool = zun::MakeSharedPool<Item, 1024>;
using ItemUniquePool = zun::MakeUniquePool<Item, 1024>;

struct PoolShared {
    static auto Create(int value) { return ItemPool::Create(value); }
};
struct VmkShared {
    static auto Create(int value) { return vmk::make_shared<Item>(value); }
};
struct StdShared {
    static auto Create(int value) { return std::make_shared<Item>(value); }
};
struct PoolUnique {
    static auto Create(int value) { return ItemUniquePool::Create(value); }
};
struct StdUnique {
    static auto Create(int value) { return std::make_unique<Item>(value); }
};

template <class MAKER>
void CreateRelease(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        auto item = MAKER::Create(++value);
        benchmark::DoNotOptimize(item.get());
    }
    state.SetItemsProcessed(state.iterations());
}

template <class MAKER>
void Batch(benchmark::State& state)
{
    using Pointer = decltype(MAKER::Create(0));
    std::vector<Pointer> items;
    items.reserve(BATCH);
    for (auto _ : state) {
        for (int i = 0; i < BATCH; ++i) {
            items.push_back(MAKER::Create(i));
        }
        benchmark::DoNotOptimize(items.data());
        items.clear();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

} // namespace

BENCHMARK(CreateRelease<PoolShared>)->Name("SharedCreateRelease/ours");
BENCHMARK(CreateRelease<VmkShared>)->Name("SharedCreateRelease/base:vmk_make_shared");
BENCHMARK(CreateRelease<StdShared>)->Name("SharedCreateRelease/base:std_make_shared");
BENCHMARK(Batch<PoolShared>)->Name("SharedBatch256/ours");
BENCHMARK(Batch<VmkShared>)->Name("SharedBatch256/base:vmk_make_shared");
BENCHMARK(Batch<StdShared>)->Name("SharedBatch256/base:std_make_shared");
BENCHMARK(CreateRelease<PoolUnique>)->Name("UniqueCreateRelease/ours");
BENCHMARK(CreateRelease<StdUnique>)->Name("UniqueCreateRelease/base:std_make_unique");

BENCHMARK_MAIN();
