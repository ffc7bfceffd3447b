// The terrain build's tile-data decoder.
//
// TerrainTileDecode: one map square's tile data (levels 0 and 1 of 66 x 66
// records of every kind: height only, underlay, shaped overlays, water)
// decoded into its level grids by DecodeMapSquareTiles, against a plain
// walk over the same bytes that reads every field of every record into a
// running sum and stores nothing. Goal: at most 2x the plain walk.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"
#include "tests/support/content/MapSquareWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using zun::testcontent::TileDesc;
using zun::testcontent::TileLevelDesc;

const std::vector<uint8_t>& SquareBytes()
{
    static const std::vector<uint8_t> s_bytes = [] {
        std::vector<TileLevelDesc> levels;
        for (uint8_t level = 0; level < 2; ++level) {
            TileLevelDesc desc = zun::testcontent::UniformTileLevel(level, TileDesc{});
            for (int x = 0; x < 66; ++x) {
                for (int z = 0; z < 66; ++z) {
                    TileDesc& tile = desc.At(x, z);
                    switch ((x * 7 + z * 3 + level) % 5) {
                    case 0: tile = TileDesc{0, uint8_t(x + z)}; break;
                    case 1: tile = TileDesc{0x01, 2, 0, 3, 0x2345}; break;
                    case 2: tile = TileDesc{0x09, 3, 0, 2, 0x1111, 5, 0, (6 << 2) | 1}; break;
                    case 3: tile = TileDesc{0x11, 4, 1, 200, 0x0400, 0, 3}; break;
                    default: tile = TileDesc{0x19, 1, 2, 4, 0x7F7F, 300, 4, (7 << 2) | 2, 5}; break;
                    }
                }
            }
            levels.push_back(desc);
        }
        return zun::testcontent::WriteMapSquareTiles(levels);
    }();
    return s_bytes;
}

void DecodeOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = SquareBytes();
    for (auto _ : state) {
        zun::game::MapSquareTiles square;
        const bool ok = zun::game::DecodeMapSquareTiles(bytes, square);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(square.levels[1][65][65].height);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

// Reads every field of the format without checks or storage.
void DecodePlainWalk(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = SquareBytes();
    for (auto _ : state) {
        const uint8_t* p = bytes.data();
        const uint8_t* end = p + bytes.size();
        uint32_t sum = 0;
        auto smart = [&p]() -> uint32_t {
            if (*p < 0x80)
                return *p++;
            const uint32_t value = uint32_t((p[0] << 8) | p[1]) - 0x8000u;
            p += 2;
            return value;
        };
        while (p < end) {
            sum += *p++;
            for (int i = 0; i < 66 * 66; ++i) {
                const uint8_t a = *p++;
                sum += *p++;
                if (a == 0)
                    continue;
                const bool water = (a & 0x10) != 0;
                if (water)
                    sum += *p++;
                const uint32_t underlay = smart();
                sum += underlay;
                if (underlay != 0) {
                    sum += uint32_t((p[0] << 8) | p[1]);
                    p += 2;
                }
                const uint32_t overlay = smart();
                sum += overlay;
                if (water)
                    sum += smart();
                if (overlay != 0) {
                    sum += *p++;
                    if (water)
                        sum += smart();
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(DecodeOurs)->Name("TerrainTileDecode/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodePlainWalk)->Name("TerrainTileDecode/base:plain-walk")->Unit(benchmark::kMicrosecond);
