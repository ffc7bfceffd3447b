// The map build's tile pass over a whole build area (4 x 104 x 104 squares)
// with 1,000 highlighted tiles, against the same lookups in one plain hash
// map; and a style change of an NPC type that 2,000 NPCs show, against a
// loop writing one pointer into each NPC. The tile pass also counts its
// allocations (none expected).

#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/highlighting/tests/HighlightTestHost.h"
#include "libs/heap/HeapInterface.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>

namespace {

using zun::HighlightCategory;
using zun::HighlightFlags;
using zun::HighlightManager;
using zun::highlighttest::TestHighlightHost;

constexpr int32_t ORIGIN_X = 3200;
constexpr int32_t ORIGIN_Z = 3136;
constexpr int32_t HIGHLIGHTED = 1000;
constexpr int32_t NPCS = 2000;

std::vector<zun::game::Coord> HighlightedTiles()
{
    std::mt19937 random(7);
    std::vector<zun::game::Coord> tiles;
    while (tiles.size() < size_t(HIGHLIGHTED)) {
        const zun::game::Coord tile{int32_t(random() % 4), ORIGIN_X + int32_t(random() % 104),
                                    ORIGIN_Z + int32_t(random() % 104)};
        if (std::find(tiles.begin(), tiles.end(), tile) == tiles.end()) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

void TilePassOurs(benchmark::State& state)
{
    auto pHost = std::make_unique<TestHighlightHost>();
    HighlightManager manager(*pHost);
    manager.SetBuildArea(ORIGIN_X, ORIGIN_Z, 104, 104);
    manager.SetChannel(int32_t(HighlightCategory::TILE), 1, 0x1234, 1, 0, HighlightFlags::TILE_OUTLINE);
    for (const zun::game::Coord& tile : HighlightedTiles()) {
        manager.AddTile(tile, 1, false, false);
    }
    auto pass = [&] {
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 104; ++x) {
                for (int32_t z = 0; z < 104; ++z) {
                    manager.ApplyToTile(level, x, z);
                }
            }
        }
    };
    pass();
    zun::testing_support::HeapAllocationCounter counter(zun::GetHeapInterface()->GetCurrentAllocator());
    zun::GetHeapInterface()->PushAllocator(&counter);
    pass();
    zun::GetHeapInterface()->PopAllocator();
    state.counters["allocs/pass"] = static_cast<double>(counter.GetCount());
    for (auto _ : state) {
        pass();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4 * 104 * 104);
}

void TilePassPlainMap(benchmark::State& state)
{
    auto pHost = std::make_unique<TestHighlightHost>();
    const zun::tidemark::HighlightRecord record{0x1234, 1, 0, 0, HighlightFlags::TILE_OUTLINE};
    std::unordered_map<uint32_t, uint32_t> table;
    for (const zun::game::Coord& tile : HighlightedTiles()) {
        table.emplace(uint32_t(tile.ToPacked()), 2u);
    }
    for (auto _ : state) {
        for (int32_t level = 0; level < 4; ++level) {
            for (int32_t x = 0; x < 104; ++x) {
                for (int32_t z = 0; z < 104; ++z) {
                    const auto found =
                        table.find(uint32_t(zun::game::Coord{level, ORIGIN_X + x, ORIGIN_Z + z}.ToPacked()));
                    if (found != table.end()) {
                        pHost->m_world.SetSquareHighlight(pHost->GetRenderLevel(level, x, z), x, z, record);
                    }
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4 * 104 * 104);
}

void NpcTypeStyleOurs(benchmark::State& state)
{
    auto pHost = std::make_unique<TestHighlightHost>();
    for (int32_t i = 0; i < NPCS; ++i) {
        pHost->AddNpc(i, 100, 0);
    }
    HighlightManager manager(*pHost);
    const int32_t category = int32_t(HighlightCategory::NPC_TYPE);
    manager.SetChannel(category, 0, 1, 1, 0, HighlightFlags::MODEL_OUTLINE);
    manager.AddNpcType(100, 0, false);
    uint16_t colour = 0;
    for (auto _ : state) {
        manager.SetChannel(category, 0, ++colour, 1, 0, HighlightFlags::MODEL_OUTLINE);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * NPCS);
}

void NpcTypeStylePointerLoop(benchmark::State& state)
{
    auto pHost = std::make_unique<TestHighlightHost>();
    std::vector<vmk::shared_ptr<zun::NPC>> npcs;
    for (int32_t i = 0; i < NPCS; ++i) {
        npcs.push_back(pHost->AddNpc(i, 100, 0));
    }
    zun::HighlightChannel channels[2];
    uint32_t flip = 0;
    for (auto _ : state) {
        const zun::HighlightChannel* pStyle = &channels[++flip & 1];
        for (const auto& pNpc : npcs) {
            pNpc->m_pHighlight = pStyle;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * NPCS);
}

} // namespace

BENCHMARK(TilePassOurs)->Name("HighlightTilePass/ours");
BENCHMARK(TilePassPlainMap)->Name("HighlightTilePass/base:std_unordered_map");
BENCHMARK(NpcTypeStyleOurs)->Name("HighlightNpcTypeStyle/ours");
BENCHMARK(NpcTypeStylePointerLoop)->Name("HighlightNpcTypeStyle/base:pointer_loop");
BENCHMARK_MAIN();
