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
// from a height grid. Goal: at most 6x the plain pass. 4.9x in paired
// runs at load 2 of 8 CPUs (the build before the shapes named their
// vertices: 5.3-6.5x); earlier, 5.2-7.5x at load 8-15 of 8 CPUs (an
// intermediate build 5.1-5.8x at load 17-19), where the build before the
// shapes' triangle sink and the patch's fast paths gave 7.5-8.4x (6.0-8.0x
// at load 17-19, 5.87 and 5.94x at load 6; 9x before the worker's fast
// paths; 12.8x in instructions, 13.6x and 15.8x before):
// 56% of the run is the two terrain patches' own cut of the tiles (shapes,
// corner blends, vertices), 20% the water surface, 16% the level build's
// grids.
//
// TerrainSquares8: eight different map squares (the square above with its
// heights shifted per square), each built by a worker submitted through the
// asset builder's runner on a pool of as many workers as this process may
// use, against the same workers run one after another on one thread. The
// pool's output is checked once against the one-thread output (vertices,
// water mesh, byte-equal). Goal: a speed-up of at least 0.7 times the
// worker count; the "workers" counter gives the count. Each run builds
// megabytes; the program fixes the C library's heap thresholds at start-up
// (libs/heap/HeapInstall.cpp) so that they are not faulted in again for
// every run. Both sides warm up for half a second first: each runs in a
// fresh process, whose first rounds measure the heaps growing.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/BuildTerrainWorker.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/content/MapSquareWriter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zun::testcontent::TileDesc;
using zun::testcontent::TileLevelDesc;

// A square of every kind of tile record; `square` shifts the heights.
std::vector<uint8_t> MakeSquareBytes(int square)
{
    std::vector<TileLevelDesc> levels;
    for (uint8_t level = 0; level < 2; ++level) {
        TileLevelDesc desc = zun::testcontent::UniformTileLevel(level, TileDesc{});
        for (int x = 0; x < 66; ++x) {
            for (int z = 0; z < 66; ++z) {
                TileDesc& tile = desc.At(x, z);
                switch ((x * 7 + z * 3 + level) % 5) {
                case 0: tile = TileDesc{0, uint8_t(x + z + square * 3)}; break;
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
}

const std::vector<uint8_t>& SquareBytes()
{
    static const std::vector<uint8_t> s_bytes = MakeSquareBytes(0);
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

vmk::shared_ptr<zun::game::BuildTerrainMainResultData> WorkerInput(int square = 0)
{
    auto input = zun::game::BuildTerrainMainResultData::Create();
    input->m_mapSquareData.push_back(std::make_shared<const std::vector<uint8_t>>(
        square == 0 ? SquareBytes() : MakeSquareBytes(square)));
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

constexpr int SQUARES = 8;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "TerrainTileDataBench: %s\n", what);
        std::abort();
    }
}

uint32_t UsableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? uint32_t(count) : 1u;
}

const std::array<vmk::shared_ptr<zun::game::BuildTerrainMainResultData>, SQUARES>& SquareInputs()
{
    static const auto s_inputs = [] {
        std::array<vmk::shared_ptr<zun::game::BuildTerrainMainResultData>, SQUARES> inputs;
        for (int square = 0; square < SQUARES; ++square)
            inputs[size_t(square)] = WorkerInput(square);
        return inputs;
    }();
    return s_inputs;
}

template <typename T>
void AppendBytes(std::vector<uint8_t>& out, const std::vector<T>& values)
{
    const size_t count = values.size();
    const auto* pCount = reinterpret_cast<const uint8_t*>(&count);
    out.insert(out.end(), pCount, pCount + sizeof(count));
    const auto* pBytes = reinterpret_cast<const uint8_t*>(values.data());
    out.insert(out.end(), pBytes, pBytes + values.size() * sizeof(T));
}

// What a worker built, as bytes: each level's vertices and the water mesh.
std::vector<uint8_t> Output(const zun::game::AssetBuilderData* pData)
{
    const auto* result = static_cast<const zun::game::BuildTerrainWorkerResultData*>(pData);
    Require(result != nullptr && result->m_levels[0] != nullptr && result->m_levels[1] != nullptr &&
                result->m_water != nullptr,
            "a worker built no square");
    std::vector<uint8_t> out;
    for (int level = 0; level < 2; ++level) {
        AppendBytes(out, result->m_levels[level]->m_vertices);
        AppendBytes(out, result->m_levels[level]->m_positionVertices);
    }
    AppendBytes(out, result->m_water->m_vertices);
    AppendBytes(out, result->m_water->m_indices);
    return out;
}

// The main half of a square whose inputs are gathered already: it publishes
// them at once, so the runner goes straight to the worker.
class GatheredTerrainJob final : public zun::game::AssetBuilderMain {
public:
    explicit GatheredTerrainJob(vmk::shared_ptr<zun::game::BuildTerrainMainResultData> input)
        : AssetBuilderMain(zun::game::BuildTerrainMain::KIND, 30), m_input(std::move(input))
    {
    }
    const zun::DataStatus* Process(void*, void*) override
    {
        m_request = m_input;
        return zun::DataStatus::READY;
    }
    vmk::shared_ptr<zun::game::AssetBuilderWorker> CreateWorker() override
    {
        return zun::game::BuildTerrainWorker::Create();
    }
    vmk::shared_ptr<zun::game::AssetBuilderData> OnWorkerResult(
        const vmk::shared_ptr<zun::game::AssetBuilderData>& result) override
    {
        m_result = result;
        return result;
    }
    vmk::shared_ptr<zun::game::AssetBuilderData> GetResult() override { return m_input; }

    vmk::shared_ptr<zun::game::BuildTerrainMainResultData> m_input;
    vmk::shared_ptr<zun::game::AssetBuilderData> m_result;
};

// Each square's output built alone on this thread.
const std::array<std::vector<uint8_t>, SQUARES>& OneThreadOutputs()
{
    static const auto s_outputs = [] {
        std::array<std::vector<uint8_t>, SQUARES> outputs;
        for (int square = 0; square < SQUARES; ++square) {
            auto worker = zun::game::BuildTerrainWorker::Create();
            worker->m_request = SquareInputs()[size_t(square)];
            Require(worker->Run() == zun::DataStatus::READY, "a worker failed");
            outputs[size_t(square)] = Output(worker->m_result.get());
        }
        return outputs;
    }();
    return s_outputs;
}

void SquaresOnPool(benchmark::State& state)
{
    const uint32_t workers = UsableCpus();
    zun::ThreadPool pool(workers, "terrain-bench");
    std::vector<vmk::shared_ptr<GatheredTerrainJob>> jobs;
    jobs.reserve(SQUARES);
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        jobs.clear();
        for (int square = 0; square < SQUARES; ++square)
            jobs.push_back(vmk::make_shared<GatheredTerrainJob>(SquareInputs()[size_t(square)]));
        state.ResumeTiming();
        {
            zun::game::AssetBuilder builder(&pool, SQUARES, SQUARES, SQUARES);
            for (const auto& job : jobs)
                builder.SubmitJob(job);
            while (!builder.IsIdle()) {
                builder.Update();
                // Ticked like a frame loop with nothing else to do: a
                // spinning main thread would take a core from the workers.
                builder.WaitForWorkers(std::chrono::milliseconds(16));
            }
        }
        state.PauseTiming();
        if (!checked) {
            for (int square = 0; square < SQUARES; ++square)
                Require(Output(jobs[size_t(square)]->m_result.get()) == OneThreadOutputs()[size_t(square)],
                        "the pool built other vertices than one thread");
            checked = true;
        }
        jobs.clear();
        state.ResumeTiming();
    }
    state.counters["workers"] = workers;
}

void SquaresOneThread(benchmark::State& state)
{
    std::vector<vmk::shared_ptr<zun::game::BuildTerrainWorker>> workers;
    workers.reserve(SQUARES);
    for (auto _ : state) {
        for (int square = 0; square < SQUARES; ++square) {
            workers.push_back(zun::game::BuildTerrainWorker::Create());
            workers.back()->m_request = SquareInputs()[size_t(square)];
            Require(workers.back()->Run() == zun::DataStatus::READY, "a worker failed");
        }
        // Like the pool's results, these are let go outside the timing.
        state.PauseTiming();
        workers.clear();
        state.ResumeTiming();
    }
    state.counters["workers"] = 1;
}

} // namespace

BENCHMARK(WorkerOurs)->Name("TerrainWorkerRun/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(WorkerPlainPass)->Name("TerrainWorkerRun/base:plain-pass")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeOurs)->Name("TerrainTileDecode/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodePlainWalk)->Name("TerrainTileDecode/base:plain-walk")->Unit(benchmark::kMicrosecond);
BENCHMARK(SquaresOnPool)->Name("TerrainSquares8/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);
BENCHMARK(SquaresOneThread)->Name("TerrainSquares8/base:onethread")->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);
