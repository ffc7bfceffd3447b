// Placing 1,000 materials of mixed texture sizes (16 to 128 texels, one to
// three textures, some shared, sorted largest first as the atlas manager
// hands them over) into an empty atlas of 512 x 512 cells of 16 texels,
// border 1:
//   ours: a fresh per-thread style test atlas and TextureAtlas::AddMaterials
//     (the built-in defaults, the texture and material maps, settings
//     slots and the slot packer's first fit with its resume point);
//   base: a plain first fit over a cell grid written here: the same default
//     row booked, then for every texture not seen before a row-major scan
//     for the first free square of its slot's side.
// Both place every material; the figure is the time of one whole list.

#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace {

using namespace zun::graphics;
using zun::graphicutils::TextureAtlasDesc;
using zun::graphicutils::TextureAtlasUsage;

constexpr int32_t CELL = 16;
constexpr int32_t CELLS = 512;
constexpr int32_t BORDER = 1;
constexpr int32_t MATERIALS = 1000;

TextureAtlasDesc BenchDesc()
{
    TextureAtlasDesc desc;
    desc.m_values = {CELL, CELLS, BORDER, BORDER, 5, 5, 0, 0, 0};
    return desc;
}

TextureAtlas::EntryList MixedEntries()
{
    static constexpr int32_t SIZES[] = {16, 32, 32, 64, 64, 64, 128, 128};
    TextureAtlas::EntryList entries;
    uint32_t x = 2463534242u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int32_t m = 0; m < MATERIALS; ++m) {
        TextureAtlasMaterialEntry entry;
        entry.m_materialId = m;
        const uint32_t textures = 1 + next() % 3;
        for (uint32_t i = 0; i < textures; ++i) {
            // One texture in eight is shared with an earlier material.
            const bool shared = m > 0 && next() % 8 == 0;
            entry.m_textureIds[i] = shared ? int32_t(next() % uint32_t(m * 3)) : m * 3 + int32_t(i);
            entry.m_textureSizes[i] = SIZES[next() % 8];
        }
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.GetAreaKey() > b.GetAreaKey();
    });
    return entries;
}

void PackOurs(benchmark::State& state)
{
    const TextureAtlas::EntryList entries = MixedEntries();
    for (auto _ : state) {
        TextureAtlas atlas(BenchDesc(), TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
        const bool placed = atlas.AddMaterials(nullptr, entries);
        if (!placed) {
            state.SkipWithError("the list did not fit");
            break;
        }
        benchmark::DoNotOptimize(atlas.GetUsedSettingsSlots());
    }
}

// The plain first fit.
class PlainGrid {
public:
    PlainGrid() : m_used(size_t(CELLS) * CELLS, 0) {}

    bool Place(int32_t side, int32_t& columnOut, int32_t& rowOut)
    {
        for (int32_t row = 0; row + side <= CELLS; ++row) {
            for (int32_t column = 0; column + side <= CELLS; ++column) {
                if (IsFree(column, row, side)) {
                    Book(column, row, side);
                    columnOut = column;
                    rowOut = row;
                    return true;
                }
            }
        }
        return false;
    }
    void Book(int32_t column, int32_t row, int32_t side)
    {
        for (int32_t y = row; y < row + side; ++y) {
            std::fill_n(m_used.begin() + std::ptrdiff_t(y * CELLS + column), side, uint8_t(1));
        }
    }

private:
    bool IsFree(int32_t column, int32_t row, int32_t side) const
    {
        for (int32_t y = row; y < row + side; ++y) {
            for (int32_t x = column; x < column + side; ++x) {
                if (m_used[size_t(y * CELLS + x)] != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    std::vector<uint8_t> m_used;
};

void PackPlain(benchmark::State& state)
{
    const TextureAtlas::EntryList entries = MixedEntries();
    for (auto _ : state) {
        PlainGrid grid;
        const int32_t d = 4 + 2 * BORDER;
        for (int32_t k = 0; k < 4; ++k) {
            grid.Book(k * d, 0, d);
        }
        std::unordered_set<int32_t> placed;
        bool ok = true;
        for (const TextureAtlasMaterialEntry& entry : entries) {
            for (size_t i = 0; i < 3 && ok; ++i) {
                if (entry.m_textureSizes[i] == 0 || !placed.insert(entry.m_textureIds[i]).second) {
                    continue;
                }
                int32_t column = 0;
                int32_t row = 0;
                ok = grid.Place(entry.m_textureSizes[i] / CELL + 2 * BORDER, column, row);
            }
        }
        if (!ok) {
            state.SkipWithError("the list did not fit");
            break;
        }
        benchmark::DoNotOptimize(placed.size());
    }
}

} // namespace

BENCHMARK(PackOurs)->Name("AtlasPack1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PackPlain)->Name("AtlasPack1000/base:plain_first_fit")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
