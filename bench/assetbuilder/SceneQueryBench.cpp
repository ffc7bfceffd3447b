// The engine scene's per-frame queries.
//
// SyncReady1000: one frame's IsReady of 1,000 users spread over 8 server
// cycles (four priorities, all completed) in ServerSyncing, against a plain
// scan of a vector of (cycle, priority, completed) sorted by cycle and
// descending priority, where a user is ready when every entry before its
// own block is completed. Both answer every user each frame; the frame
// number grows so that ours never settles into a cached answer.
//
// GridTileFlags4096: 4,096 tile-flag reads over a 3 x 3 grid of map squares
// through MapSquareGrid::GetTileFlags, against indexing the same terrain
// bytes directly (square, then row, then byte).

#include "libs/game/kestrel5/scene/MapScene.h"
#include "libs/game/kestrel5/scene/ServerSyncing.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/graphics/kestrel7/scenegraph/GraphNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using zun::game::MapScene;
using zun::game::MapSquare;
using zun::game::ServerSyncing;
using zun::game::ServerSyncingUser;
using zun::game::Terrain;

constexpr int USERS = 1000;
constexpr uint32_t CYCLES = 8;
constexpr uint32_t FIRST_CYCLE = 100;

struct PlainEntry {
    uint32_t m_cycle;
    int32_t m_priority;
    bool m_completed;
};

void SyncOurs(benchmark::State& state)
{
    ServerSyncing syncing;
    syncing.SetCurrentCycle(FIRST_CYCLE + CYCLES);
    std::vector<ServerSyncingUser> users(USERS);
    for (int i = 0; i < USERS; ++i) {
        users[size_t(i)].m_priority = i % 4;
        users[size_t(i)].Register(FIRST_CYCLE + uint32_t(i) % CYCLES);
        users[size_t(i)].MarkCompleted(true);
    }
    uint32_t frame = 1;
    for (auto _ : state) {
        int ready = 0;
        for (const ServerSyncingUser& user : users) {
            ready += syncing.IsReady(frame, user) ? 1 : 0;
        }
        benchmark::DoNotOptimize(ready);
        ++frame;
    }
    for (auto& user : users) {
        user.Unregister();
    }
}

void SyncPlainScan(benchmark::State& state)
{
    std::vector<PlainEntry> entries;
    for (int i = 0; i < USERS; ++i) {
        entries.push_back({FIRST_CYCLE + uint32_t(i) % CYCLES, i % 4, true});
    }
    std::vector<PlainEntry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const PlainEntry& a, const PlainEntry& b) {
        return a.m_cycle != b.m_cycle ? a.m_cycle < b.m_cycle : a.m_priority > b.m_priority;
    });
    const uint32_t current = FIRST_CYCLE + CYCLES;
    for (auto _ : state) {
        int ready = 0;
        for (const PlainEntry& user : entries) {
            bool answer = user.m_cycle != current;
            for (const PlainEntry& entry : sorted) {
                if (entry.m_cycle > user.m_cycle ||
                    (entry.m_cycle == user.m_cycle && entry.m_priority < user.m_priority)) {
                    break;
                }
                if (!entry.m_completed) {
                    answer = false;
                    break;
                }
            }
            ready += answer ? 1 : 0;
        }
        benchmark::DoNotOptimize(ready);
    }
}

constexpr int READS = 4096;

struct GridFixture {
    vmk::shared_ptr<MapScene> m_scene = vmk::make_shared<MapScene>();
    // The same grids, by square x then z.
    vmk::shared_ptr<Terrain::TileFlagGrid> m_grids[3][3];
    std::vector<int32_t> m_tiles;

    GridFixture()
    {
        std::mt19937 random(7);
        m_scene->m_grid.Reset(0, 0, 2, 2);
        for (int32_t sx = 0; sx < 3; ++sx) {
            for (int32_t sz = 0; sz < 3; ++sz) {
                auto square = MapSquare::Create(new zun::graphics::GraphNode(4), m_scene, sx, sz);
                auto terrain = Terrain::Create(new zun::graphics::GraphNode(0), m_scene);
                auto grid = vmk::make_shared<Terrain::TileFlagGrid>(
                    size_t(Terrain::GRID_SIZE), vmk::vector<uint8_t>(size_t(Terrain::GRID_SIZE), 0));
                for (auto& row : *grid) {
                    for (auto& byte : row) {
                        byte = uint8_t(random());
                    }
                }
                terrain->SetTileFlagGrid(0, grid);
                terrain->SetUpdateCounters(0, 0);
                square->SetTerrain(std::move(terrain));
                m_grids[sx][sz] = grid;
                m_scene->m_grid.SetSquare(sx, sz, square);
            }
        }
        for (int i = 0; i < READS; ++i) {
            m_tiles.push_back(int32_t(random() % 192));
            m_tiles.push_back(int32_t(random() % 192));
        }
    }
    ~GridFixture() { m_scene->m_grid.Reset(0, 0, -1, -1); }
};

void GridOurs(benchmark::State& state)
{
    GridFixture fixture;
    const zun::game::MapSquareGrid& grid = fixture.m_scene->m_grid;
    for (auto _ : state) {
        int32_t sum = 0;
        for (size_t i = 0; i < fixture.m_tiles.size(); i += 2) {
            sum += grid.GetTileFlags(0, fixture.m_tiles[i], fixture.m_tiles[i + 1]);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void GridDirect(benchmark::State& state)
{
    GridFixture fixture;
    for (auto _ : state) {
        int32_t sum = 0;
        for (size_t i = 0; i < fixture.m_tiles.size(); i += 2) {
            const int32_t x = fixture.m_tiles[i];
            const int32_t z = fixture.m_tiles[i + 1];
            const Terrain::TileFlagGrid& flags = *fixture.m_grids[x >> 6][z >> 6];
            sum += flags[size_t((x & 63) + 1)][size_t((z & 63) + 1)];
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(SyncOurs)->Name("SyncReady1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SyncPlainScan)->Name("SyncReady1000/base:sorted-vector")->Unit(benchmark::kMicrosecond);
BENCHMARK(GridOurs)->Name("GridTileFlags4096/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(GridDirect)->Name("GridTileFlags4096/base:direct")->Unit(benchmark::kMicrosecond);
