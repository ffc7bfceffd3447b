// The terrain build's tile-data decoder.
//
// TerrainTileDecode: one map square's tile data (levels 0 and 1 of 66 x 66
// records of every kind: height only, underlay, shaped overlays, water)
// decoded into its level grids by DecodeMapSquareTiles, against a plain
// walk over the same bytes that reads every field of every record into a
// running sum and stores nothing. Goal: at most 2x the plain walk.
//
// TerrainWorkerRun: the whole worker run over that square (decode, level
// build, roof chunks, both levels' patches, the water surface), against a
// plain pass writing two triangles of full vertices per tile of both levels
// from a height grid. Goal: at most 6x the plain pass. Not met yet (about
// 30x): most of the run is the terrain patch's own cut of the tiles (shapes,
// normals, corner blends, full vertices), then the water surface and the
// patch's tile records.

#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainWorker.h"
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

vmk::shared_ptr<zun::game::BuildTerrainMainResultData> WorkerInput()
{
    auto input = zun::game::BuildTerrainMainResultData::Create();
    input->m_mapSquareData.push_back(std::make_shared<const std::vector<uint8_t>>(SquareBytes()));
    for (int32_t id : {1, 2, 3, 4, 199}) {
        auto underlay = zun::game::FloorUnderlayType::Create(nullptr, id);
        input->m_underlayTypes.push_back(underlay);
    }
    for (int32_t id : {2, 3, 4, 299}) {
        auto overlay = zun::game::FloorOverlayType::Create(nullptr, id);
        overlay->m_colour = 0x406080FFu + uint32_t(id) * 0x01000000u;
        input->m_overlayTypes.push_back(overlay);
    }
    input->m_layerFlag = 1;
    return input;
}

void WorkerOurs(benchmark::State& state)
{
    const auto input = WorkerInput();
    size_t vertices = 0;
    for (auto _ : state) {
        auto worker = zun::game::BuildTerrainWorker::Create();
        worker->m_request = input;
        benchmark::DoNotOptimize(worker->Run());
        const auto* result = static_cast<const zun::game::BuildTerrainWorkerResultData*>(worker->m_result.get());
        vertices = result->m_levels[0]->m_vertices.size() + result->m_levels[1]->m_vertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = double(vertices);
}

// Two triangles of full vertices for each of the 64 x 64 tiles of two
// levels, from a height grid and one colour per tile.
void WorkerPlainPass(benchmark::State& state)
{
    std::vector<int32_t> heights(66 * 66);
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = int32_t((i * 37) % 900);
    for (auto _ : state) {
        std::vector<zun::graphics::TerrainVertex> vertices;
        vertices.reserve(2 * 64 * 64 * 6);
        for (int level = 0; level < 2; ++level) {
            for (int x = 1; x <= 64; ++x) {
                for (int z = 1; z <= 64; ++z) {
                    static constexpr int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
                    for (const auto& corner : corners) {
                        zun::graphics::TerrainVertex v{};
                        v.x = int16_t((x - 1 + corner[0]) * 512 - 16383);
                        v.z = int16_t((z - 1 + corner[1]) * 512 - 16383);
                        v.y = int16_t(heights[size_t((x + corner[0]) * 66 + z + corner[1])]);
                        v.colour[0] = uint8_t(x * 3);
                        v.colour[1] = uint8_t(z * 3);
                        v.colour[2] = uint8_t(level * 40);
                        v.colour[3] = 255;
                        vertices.push_back(v);
                    }
                }
            }
        }
        benchmark::DoNotOptimize(vertices.data());
    }
}

} // namespace

BENCHMARK(WorkerOurs)->Name("TerrainWorkerRun/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(WorkerPlainPass)->Name("TerrainWorkerRun/base:plain-pass")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeOurs)->Name("TerrainTileDecode/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodePlainWalk)->Name("TerrainTileDecode/base:plain-walk")->Unit(benchmark::kMicrosecond);
