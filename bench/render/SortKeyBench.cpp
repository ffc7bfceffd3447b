// A frame's queueing work for one render queue: packing the sort keys of
// 100,000 items from their depths, tags, sequence bytes and shader ids,
// appending them, and ordering the queue by key; against std::sort of the
// same 64-bit keys already made, which is what a renderer that kept bare keys
// would pay for the ordering alone.

#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"
#include "libs/graphics/kestrel7/renderer/KindRenderer.h"
#include "libs/graphics/kestrel7/renderer/RenderItem.h"
#include "libs/graphics/kestrel7/renderer/RenderQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace zun::graphics;

constexpr size_t ITEM_COUNT = 100000;

// Items that live outside the queue: giving one back costs nothing, so the
// figure is the queue's own.
class StaticItem final : public RenderItem {
public:
    void Release() override {}
    void Draw(RendererSet&, zun::DrawCallState&, const SceneViewData&, uint32_t, SceneEffects&) override {}
    KindRenderer* GetRenderer(RendererSet&) override { return nullptr; }
};

struct ItemInputs {
    float depth;
    uint8_t tag;
    uint8_t sequence;
    uint16_t shaderId;
};

// A scene's worth of items: depths over a few kilometres, the handful of tags
// and shaders a frame has.
const std::vector<ItemInputs>& Inputs()
{
    static const std::vector<ItemInputs> s_inputs = [] {
        std::mt19937 random(86);
        std::uniform_real_distribution<float> depth(0.5f, 20000.0f);
        std::vector<ItemInputs> inputs(ITEM_COUNT);
        for (ItemInputs& input : inputs) {
            input.depth = depth(random);
            input.tag = static_cast<uint8_t>(1u << (random() % 5));
            input.sequence = static_cast<uint8_t>(random() % 16);
            input.shaderId = static_cast<uint16_t>(random() % 300);
        }
        return inputs;
    }();
    return s_inputs;
}

void MakeAndSort(benchmark::State& state, int32_t keyType)
{
    const std::vector<ItemInputs>& inputs = Inputs();
    StaticItem item;
    RenderQueue queue(keyType);
    for (auto _ : state) {
        queue.Clear();
        for (const ItemInputs& input : inputs) {
            queue.Append(MakeDrawableSortKey(keyType, input.tag, input.depth, input.sequence, input.shaderId),
                         &item, nullptr);
        }
        queue.Sort();
        benchmark::DoNotOptimize(queue.GetEntries().data());
    }
    queue.Clear();
}

void StdSort(benchmark::State& state, int32_t keyType)
{
    std::vector<uint64_t> keys;
    for (const ItemInputs& input : Inputs()) {
        keys.push_back(MakeDrawableSortKey(keyType, input.tag, input.depth, input.sequence, input.shaderId));
    }
    std::vector<uint64_t> sorted(keys.size());
    for (auto _ : state) {
        std::copy(keys.begin(), keys.end(), sorted.begin());
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}

void ShaderGroupedOurs(benchmark::State& state) { MakeAndSort(state, SORT_KEY_TAG_SHADER_NEAR_FIRST); }
void ShaderGroupedStd(benchmark::State& state) { StdSort(state, SORT_KEY_TAG_SHADER_NEAR_FIRST); }
void FarFirstOurs(benchmark::State& state) { MakeAndSort(state, SORT_KEY_DEPTH_FAR_FIRST); }
void FarFirstStd(benchmark::State& state) { StdSort(state, SORT_KEY_DEPTH_FAR_FIRST); }

} // namespace

BENCHMARK(ShaderGroupedOurs)->Name("SortKeys/ours/shader-grouped");
BENCHMARK(ShaderGroupedStd)->Name("SortKeys/base:std_sort/shader-grouped");
BENCHMARK(FarFirstOurs)->Name("SortKeys/ours/far-first");
BENCHMARK(FarFirstStd)->Name("SortKeys/base:std_sort/far-first");

BENCHMARK_MAIN();
