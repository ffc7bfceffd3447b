// One route search over a 104 x 104 level with walls and locs, from the
// middle to near the far corner, for movers of size 1, 2 and the largest the
// finder takes, against a textbook breadth-first search (std::queue,
// std::vector<bool>) over the same moves and footprint masks. Ours should
// be at least as fast, well under a millisecond, and allocate nothing.

#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/RouteFinder.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <queue>
#include <random>
#include <utility>
#include <vector>

namespace {

using zun::CollisionMap;
using zun::ExactTileTarget;
using zun::RouteFinder;

constexpr int32_t SIZE = 104;
constexpr int32_t FROM = 40;
constexpr int32_t TO = 82;

// Open loaded ground with 400 straight walls and 600 locs of 1-2 tiles,
// the same every run; a lane along z = FROM and x = TO stays clear so every
// size reaches the target.
const CollisionMap& GetMap()
{
    static CollisionMap* s_pMap = [] {
        auto* pMap = new CollisionMap(SIZE, SIZE);
        for (int32_t x = 1; x < SIZE - 5; ++x) {
            for (int32_t z = 1; z < SIZE - 5; ++z) {
                pMap->RemoveFlag(x, z, CollisionMap::NOT_LOADED);
            }
        }
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> tile(2, SIZE - 8);
        std::uniform_int_distribution<int32_t> rotation(0, 3);
        auto inLane = [](int32_t x, int32_t z) {
            return (z >= FROM - 1 && z <= FROM + RouteFinder::MAX_SIZE) ||
                   (x >= TO - 1 && x <= TO + RouteFinder::MAX_SIZE);
        };
        for (int32_t i = 0; i < 400;) {
            const int32_t x = tile(random);
            const int32_t z = tile(random);
            if (!inLane(x, z)) {
                pMap->AddWall(x, z, 0, rotation(random), true);
                ++i;
            }
        }
        for (int32_t i = 0; i < 600;) {
            const int32_t x = tile(random);
            const int32_t z = tile(random);
            if (!inLane(x, z) && !inLane(x + 1, z + 1)) {
                pMap->AddLoc(x, z, 1 + i % 2, 1 + i % 2, true);
                ++i;
            }
        }
        return pMap;
    }();
    return *s_pMap;
}

void FindOurs(benchmark::State& state)
{
    const int32_t size = int32_t(state.range(0));
    const CollisionMap& map = GetMap();
    static RouteFinder* s_pFinder = new RouteFinder();
    int32_t outX[RouteFinder::MAX_CHECKPOINTS];
    int32_t outZ[RouteFinder::MAX_CHECKPOINTS];
    const ExactTileTarget target(TO, TO);
    int32_t result = 0;
    const int64_t allocations = zun::testing_support::CountHeapAllocations(
        [&] { result = s_pFinder->FindRoute(FROM, FROM, size, target, map, false, outX, outZ); });
    if (result <= 0) {
        state.SkipWithError("no route");
        return;
    }
    for (auto _ : state) {
        result = s_pFinder->FindRoute(FROM, FROM, size, target, map, false, outX, outZ);
        benchmark::DoNotOptimize(result);
    }
    state.counters["allocs/search"] = double(allocations);
    state.counters["moves"] = double(s_pFinder->GetDistance(TO, TO));
}

// The same moves, tried in the same order, and the same masks, written the
// way a textbook search is: a queue of tiles, a visited bit set, a parent
// per tile, and the route read back from the parents.
int32_t PlainSearch(const CollisionMap& map, int32_t srcX, int32_t srcZ, int32_t n, int32_t toX, int32_t toZ,
                    std::vector<std::pair<int32_t, int32_t>>& route)
{
    constexpr int32_t W = RouteFinder::WINDOW;
    const int32_t baseX = srcX - W / 2;
    const int32_t baseZ = srcZ - W / 2;
    auto word = [&](int32_t gx, int32_t gz) { return map.GetFlags(baseX + gx, baseZ + gz); };
    auto clear = [&](int32_t gx, int32_t gz, int32_t mask) { return (word(gx, gz) & mask) == 0; };
    auto run = [&](bool alongZ, int32_t fixed, int32_t from, int32_t to, int32_t mask) {
        for (int32_t k = from; k <= to; ++k) {
            if (!(alongZ ? clear(fixed, k, mask) : clear(k, fixed, mask))) {
                return false;
            }
        }
        return true;
    };
    const int32_t moves[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    auto allowed = [&](int32_t x, int32_t z, int32_t m) {
        const int32_t dx = moves[m][0];
        const int32_t dz = moves[m][1];
        if ((dx < 0 && x <= 0) || (dz < 0 && z <= 0) || (dx > 0 && x >= W - n) || (dz > 0 && z >= W - n)) {
            return false;
        }
        if (n == 1) {
            static constexpr int32_t ENTER[8] = {0x1240108, 0x1240180, 0x1240102, 0x1240120,
                                                 0x124010e, 0x1240183, 0x1240138, 0x12401e0};
            if (!clear(x + dx, z + dz, ENTER[m])) {
                return false;
            }
            return m < 4 || (clear(x + dx, z, dx < 0 ? 0x1240108 : 0x1240180) &&
                             clear(x, z + dz, dz < 0 ? 0x1240102 : 0x1240120));
        }
        switch (m) {
        case 0:
            return clear(x - 1, z, 0x124010e) && clear(x - 1, z + n - 1, 0x1240138) &&
                   run(true, x - 1, z + 1, z + n - 2, 0x124013e);
        case 1:
            return clear(x + n, z, 0x1240183) && clear(x + n, z + n - 1, 0x12401e0) &&
                   run(true, x + n, z + 1, z + n - 2, 0x12401e3);
        case 2:
            return clear(x, z - 1, 0x124010e) && clear(x + n - 1, z - 1, 0x1240183) &&
                   run(false, z - 1, x + 1, x + n - 2, 0x124018f);
        case 3:
            return clear(x, z + n, 0x1240138) && clear(x + n - 1, z + n, 0x12401e0) &&
                   run(false, z + n, x + 1, x + n - 2, 0x12401f8);
        case 4:
            return clear(x - 1, z - 1, 0x124010e) && run(true, x - 1, z, z + n - 2, 0x124013e) &&
                   run(false, z - 1, x, x + n - 2, 0x124018f);
        case 5:
            return clear(x + n, z - 1, 0x1240183) && run(true, x + n, z, z + n - 2, 0x12401e3) &&
                   run(false, z - 1, x + 1, x + n - 1, 0x124018f);
        case 6:
            return clear(x - 1, z + n, 0x1240138) && run(true, x - 1, z + 1, z + n - 1, 0x124013e) &&
                   run(false, z + n, x, x + n - 2, 0x12401f8);
        default:
            return clear(x + n, z + n, 0x12401e0) && run(false, z + n, x + 1, x + n - 1, 0x12401f8) &&
                   run(true, x + n, z + 1, z + n - 1, 0x12401e3);
        }
    };
    std::vector<bool> visited(size_t(W * W), false);
    std::vector<int32_t> parent(size_t(W * W), -1);
    std::queue<std::pair<int32_t, int32_t>> queue;
    queue.emplace(W / 2, W / 2);
    visited[size_t(W / 2 * W + W / 2)] = true;
    while (!queue.empty()) {
        const auto [x, z] = queue.front();
        queue.pop();
        if (baseX + x == toX && baseZ + z == toZ) {
            route.clear();
            for (int32_t c = x * W + z; c != W / 2 * W + W / 2; c = parent[size_t(c)]) {
                route.emplace_back(baseX + c / W, baseZ + c % W);
            }
            return int32_t(route.size());
        }
        for (int32_t m = 0; m < 8; ++m) {
            const int32_t nx = x + moves[m][0];
            const int32_t nz = z + moves[m][1];
            if (!visited[size_t(nx * W + nz)] && allowed(x, z, m)) {
                visited[size_t(nx * W + nz)] = true;
                parent[size_t(nx * W + nz)] = x * W + z;
                queue.emplace(nx, nz);
            }
        }
    }
    return -1;
}

void FindPlain(benchmark::State& state)
{
    const int32_t size = int32_t(state.range(0));
    const CollisionMap& map = GetMap();
    std::vector<std::pair<int32_t, int32_t>> route;
    int32_t moves = PlainSearch(map, FROM, FROM, size, TO, TO, route);
    if (moves <= 0) {
        state.SkipWithError("no route");
        return;
    }
    for (auto _ : state) {
        moves = PlainSearch(map, FROM, FROM, size, TO, TO, route);
        benchmark::DoNotOptimize(moves);
    }
    state.counters["moves"] = double(moves);
}

} // namespace

BENCHMARK(FindOurs)->Name("FindRoute/ours")->Arg(1)->Arg(2)->Arg(RouteFinder::MAX_SIZE)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindPlain)
    ->Name("FindRoute/base:textbook-bfs")
    ->Arg(1)
    ->Arg(2)
    ->Arg(RouteFinder::MAX_SIZE)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
