#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/RouteFinder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace zun {
namespace {

constexpr int32_t ROUTE_MAP_SIZE = 104;
using Tile = std::pair<int32_t, int32_t>;

// A 104 x 104 map whose inner tiles are loaded and free; the border stays.
std::unique_ptr<CollisionMap> OpenMap(int32_t width = ROUTE_MAP_SIZE, int32_t height = ROUTE_MAP_SIZE)
{
    auto pMap = std::make_unique<CollisionMap>(width, height);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t z = 0; z < height; ++z) {
            pMap->RemoveFlag(x, z, CollisionMap::NOT_LOADED);
        }
    }
    return pMap;
}

struct Route {
    int32_t result = 0;
    std::vector<Tile> checkpoints;
};

Route Find(RouteFinder& finder, const CollisionMap& map, Tile from, const RouteTarget& target, int32_t size = 1,
           bool nearest = false)
{
    int32_t outX[RouteFinder::MAX_CHECKPOINTS] = {};
    int32_t outZ[RouteFinder::MAX_CHECKPOINTS] = {};
    Route route;
    route.result = finder.FindRoute(from.first, from.second, size, target, map, nearest, outX, outZ);
    for (int32_t i = 0; i < std::max(route.result, route.result == 0 ? 1 : 0); ++i) {
        route.checkpoints.emplace_back(outX[i], outZ[i]);
    }
    return route;
}

// Moves along a route: each leg between checkpoints is a straight or
// diagonal run.
int32_t RouteMoves(Tile from, const std::vector<Tile>& checkpoints)
{
    int32_t moves = 0;
    for (const Tile& t : checkpoints) {
        const int32_t dx = std::abs(t.first - from.first);
        const int32_t dz = std::abs(t.second - from.second);
        EXPECT_TRUE(dx == 0 || dz == 0 || dx == dz) << "a leg is not a straight run";
        moves += std::max(dx, dz);
        from = t;
    }
    return moves;
}

class RouteFinderTest : public testing::Test {
protected:
    // Shared: the finder is large and made once, as the client does.
    static RouteFinder& Finder()
    {
        static RouteFinder* s_pFinder = new RouteFinder();
        return *s_pFinder;
    }
};

TEST_F(RouteFinderTest, OpenGroundRoutesFollowTheMoveOrder)
{
    auto pMap = OpenMap();
    struct Case {
        Tile to;
        int32_t result;
        std::vector<Tile> checkpoints;
    };
    const Case cases[] = {
        {{50, 50}, 0, {{50, 50}}},
        {{55, 50}, 1, {{55, 50}}},
        {{45, 50}, 1, {{45, 50}}},
        // Two routes of two moves: east first, then the diagonal.
        {{52, 51}, 2, {{51, 50}, {52, 51}}},
        {{52, 52}, 1, {{52, 52}}},
        {{50, 40}, 1, {{50, 40}}},
    };
    for (const Case& c : cases) {
        const Route route = Find(Finder(), *pMap, {50, 50}, ExactTileTarget(c.to.first, c.to.second));
        EXPECT_EQ(route.result, c.result) << c.to.first << "," << c.to.second;
        EXPECT_EQ(route.checkpoints, c.checkpoints) << c.to.first << "," << c.to.second;
    }
}

TEST_F(RouteFinderTest, AWallInsideTheNewFootprintStopsOnlyTheWiderMover)
{
    auto pMap = OpenMap();
    pMap->AddWall(49, 50, 0, 1, false);
    Find(Finder(), *pMap, {50, 50}, ExactTileTarget(49, 50), 1);
    EXPECT_EQ(Finder().GetDistance(49, 50), 1);
    Find(Finder(), *pMap, {50, 50}, ExactTileTarget(49, 50), 2);
    EXPECT_GT(Finder().GetDistance(49, 50), 1);
}

TEST_F(RouteFinderTest, UnloadedAndBlockedTilesAreNeverEntered)
{
    CollisionMap unloaded(ROUTE_MAP_SIZE, ROUTE_MAP_SIZE);
    EXPECT_EQ(Find(Finder(), unloaded, {50, 50}, ExactTileTarget(52, 50)).result, -1);
    // Only the source's neighbours were looked at: nothing was entered.
    EXPECT_EQ(Finder().GetDistance(51, 50), RouteFinder::NOT_VISITED);

    auto pMap = OpenMap();
    for (int32_t z = 1; z < ROUTE_MAP_SIZE - 5; ++z) {
        pMap->AddFlag(60, z, z % 2 == 0 ? CollisionMap::BLOCKED_FLOOR : CollisionMap::FLOOR_DECOR);
    }
    EXPECT_EQ(Find(Finder(), *pMap, {50, 50}, ExactTileTarget(70, 50)).result, -1);
}

TEST_F(RouteFinderTest, NearestFallbackPrefersDistanceThenMovesThenLowerTile)
{
    auto pMap = OpenMap();
    // The target (60, 60) sits in a 3 x 3 block of locs.
    pMap->AddLoc(59, 59, 3, 3, false);
    const Route none = Find(Finder(), *pMap, {50, 50}, ExactTileTarget(60, 60));
    EXPECT_EQ(none.result, -1);
    const Route route = Find(Finder(), *pMap, {50, 50}, ExactTileTarget(60, 60), 1, true);
    ASSERT_GT(route.result, 0);
    // Squared distance 4 at (58, 60), (60, 58), (62, 60), (60, 62); (58, 60)
    // and (60, 58) are 10 moves away, and (58, 60) has the smaller x.
    EXPECT_EQ(route.checkpoints.back(), (Tile{58, 60}));

    // Of equal distance to the target, the one fewer moves away wins.
    const Route fromEast = Find(Finder(), *pMap, {70, 60}, ExactTileTarget(60, 60), 1, true);
    EXPECT_EQ(fromEast.checkpoints.back(), (Tile{62, 60}));
}

TEST_F(RouteFinderTest, NearestFallbackGivesUpBeyondItsReach)
{
    auto pMap = OpenMap();
    // A ring of locs 12 tiles around the target keeps the mover away.
    for (int32_t i = 40 - 12; i <= 40 + 12; ++i) {
        for (const Tile& t : {Tile{i, 28}, Tile{i, 52}, Tile{28, i}, Tile{52, i}}) {
            pMap->AddLoc(t.first, t.second, 1, 1, false);
        }
    }
    EXPECT_EQ(Find(Finder(), *pMap, {70, 70}, ExactTileTarget(40, 40), 1, true).result, -1);
    // Reachable but more than 99 moves away: also none.
    auto pFar = OpenMap(256, 256);
    EXPECT_EQ(Find(Finder(), *pFar, {64, 64}, ExactTileTarget(64 + 63 + 5, 64), 1, true).result, 1);
    EXPECT_EQ(Find(Finder(), *pFar, {64, 64}, ExactTileTarget(64 + 63 + 12, 64), 1, true).result, -1);
}

TEST_F(RouteFinderTest, AWideMoverAtTheMapEdgeReadsBeyondTheMapAsBlocked)
{
    auto pMap = OpenMap();
    for (int32_t size = 1; size <= 3; ++size) {
        const Route route = Find(Finder(), *pMap, {ROUTE_MAP_SIZE - 5 - size, 50}, ExactTileTarget(40, 50), size);
        EXPECT_EQ(route.result, 1) << size;
        // A source whose footprint already reaches past the map cannot
        // move east at all.
        const Route stuck = Find(Finder(), *pMap, {ROUTE_MAP_SIZE - 2, 50}, ExactTileTarget(ROUTE_MAP_SIZE + 10, 50), size);
        EXPECT_EQ(stuck.result, -1) << size;
    }
    // Sizes beyond what the finder takes search as the largest it takes.
    EXPECT_EQ(Find(Finder(), *pMap, {20, 20}, ExactTileTarget(40, 20), 1000).result, 1);
    EXPECT_EQ(Find(Finder(), *pMap, {20, 20}, ExactTileTarget(40, 20), -3).result, 1);
}

// The search's reach, written plainly: a mover of size 1 needs the tile it
// enters free and, on a diagonal, the two tiles beside the corner; a wider
// mover needs every tile of its new footprint free. Maps without walls.
std::vector<int32_t> PlainDistances(const CollisionMap& map, Tile source, int32_t size)
{
    constexpr int32_t window = RouteFinder::WINDOW;
    const int32_t baseX = source.first - window / 2;
    const int32_t baseZ = source.second - window / 2;
    auto isFree = [&](int32_t gx, int32_t gz) {
        return gx >= 0 && gz >= 0 && gx < window && gz < window &&
               (map.GetFlags(baseX + gx - map.GetOriginX(), baseZ + gz - map.GetOriginZ()) & 0x1240100) == 0;
    };
    auto fits = [&](int32_t gx, int32_t gz, int32_t dx, int32_t dz) {
        if (size == 1) {
            return isFree(gx + dx, gz + dz) && isFree(gx + dx, gz) && isFree(gx, gz + dz);
        }
        for (int32_t i = 0; i < size; ++i) {
            for (int32_t j = 0; j < size; ++j) {
                if (!isFree(gx + dx + i, gz + dz + j)) {
                    return false;
                }
            }
        }
        return true;
    };
    std::vector<int32_t> distance(size_t(window * window), RouteFinder::NOT_VISITED);
    std::deque<Tile> queue{{window / 2, window / 2}};
    distance[size_t(window / 2 * window + window / 2)] = 0;
    while (!queue.empty()) {
        const Tile t = queue.front();
        queue.pop_front();
        for (int32_t dx = -1; dx <= 1; ++dx) {
            for (int32_t dz = -1; dz <= 1; ++dz) {
                const int32_t nx = t.first + dx;
                const int32_t nz = t.second + dz;
                if ((dx == 0 && dz == 0) || nx < 0 || nz < 0 || nx >= window || nz >= window ||
                    distance[size_t(nx * window + nz)] != RouteFinder::NOT_VISITED || !fits(t.first, t.second, dx, dz)) {
                    continue;
                }
                distance[size_t(nx * window + nz)] = distance[size_t(t.first * window + t.second)] + 1;
                queue.emplace_back(nx, nz);
            }
        }
    }
    return distance;
}

TEST_F(RouteFinderTest, DistancesAndRouteLengthsAgreeWithAPlainSearchOnRandomMaps)
{
    std::mt19937 random(1234);
    int64_t totalReached = 0;
    for (int32_t round = 0; round < 12; ++round) {
        auto pMap = OpenMap();
        std::bernoulli_distribution blocked(0.08 + 0.02 * (round % 4));
        for (int32_t x = 1; x < ROUTE_MAP_SIZE - 5; ++x) {
            for (int32_t z = 1; z < ROUTE_MAP_SIZE - 5; ++z) {
                if (blocked(random)) {
                    pMap->AddFlag(x, z, round % 2 == 0 ? CollisionMap::LOC : CollisionMap::BLOCKED_FLOOR);
                }
            }
        }
        std::uniform_int_distribution<int32_t> tile(1, ROUTE_MAP_SIZE - 9);
        for (int32_t size = 1; size <= 3; ++size) {
            Tile source{tile(random), tile(random)};
            for (int32_t i = 0; i < size; ++i) {
                for (int32_t j = 0; j < size; ++j) {
                    pMap->RemoveFlag(source.first + i, source.second + j, -1);
                }
            }
            const std::vector<int32_t> plain = PlainDistances(*pMap, source, size);
            // An unreachable target: the search visits all it can reach.
            Find(Finder(), *pMap, source, ExactTileTarget(-500, -500), size);
            const int32_t baseX = source.first - RouteFinder::WINDOW / 2;
            const int32_t baseZ = source.second - RouteFinder::WINDOW / 2;
            int32_t reached = 0;
            for (int32_t gx = 0; gx < RouteFinder::WINDOW; ++gx) {
                for (int32_t gz = 0; gz < RouteFinder::WINDOW; ++gz) {
                    const int32_t expected = plain[size_t(gx * RouteFinder::WINDOW + gz)];
                    ASSERT_EQ(Finder().GetDistance(baseX + gx, baseZ + gz), expected)
                        << "round " << round << " size " << size << " at " << baseX + gx << "," << baseZ + gz;
                    reached += expected != RouteFinder::NOT_VISITED ? 1 : 0;
                }
            }
            totalReached += reached;
            // Routes to reachable tiles are as long as the plain distance.
            for (int32_t k = 0; k < 20; ++k) {
                const Tile to{tile(random), tile(random)};
                if (to.first - baseX < 0 || to.second - baseZ < 0 || to.first - baseX >= RouteFinder::WINDOW ||
                    to.second - baseZ >= RouteFinder::WINDOW) {
                    continue;
                }
                const int32_t expected =
                    plain[size_t((to.first - baseX) * RouteFinder::WINDOW + (to.second - baseZ))];
                const Route route = Find(Finder(), *pMap, source, ExactTileTarget(to.first, to.second), size);
                if (expected == RouteFinder::NOT_VISITED) {
                    EXPECT_EQ(route.result, -1);
                } else if (route.result < RouteFinder::MAX_CHECKPOINTS) {
                    EXPECT_EQ(RouteMoves(source, route.result == 0 ? std::vector<Tile>{} : route.checkpoints),
                              expected);
                }
            }
        }
    }
    // The maps are open enough that the searches reached most of them.
    EXPECT_GT(totalReached, 36 * 3000);
}

TEST_F(RouteFinderTest, AZigzagOfThousandsOfTurnsKeepsTheFiftyNearestTheSource)
{
    // 4-connected corridors: diagonal bands two tiles wide (x - z = 0, 1 mod
    // 3) separated by blocked diagonals, joined at alternate ends. Every tile
    // carries its four corner walls, so no diagonal move exists and the
    // route turns on every tile.
    constexpr int32_t window = RouteFinder::WINDOW;
    CollisionMap map(window, window);
    auto open = [](int32_t x, int32_t z) { return x >= 1 && z >= 1 && x <= window - 2 && z <= window - 2; };
    std::vector<bool> free(size_t(window * window), false);
    for (int32_t x = 0; x < window; ++x) {
        for (int32_t z = 0; z < window; ++z) {
            free[size_t(x * window + z)] = open(x, z) && ((x - z) % 3 + 3) % 3 != 2;
        }
    }
    // Separator diagonals x - z = c with c = 2 mod 3: open one tile of
    // each, at the low end and the high end in turn.
    bool low = true;
    for (int32_t c = -(window - 1); c < window; ++c) {
        if ((c % 3 + 3) % 3 != 2) {
            continue;
        }
        Tile pick{-1, -1};
        for (int32_t z = 1; z <= window - 2; ++z) {
            const int32_t x = z + c;
            if (open(x, z) && open(x - 1, z) && open(x + 1, z) && (pick.first < 0 || !low)) {
                pick = {x, z};
            }
        }
        if (pick.first >= 0) {
            free[size_t(pick.first * window + pick.second)] = true;
            low = !low;
        }
    }
    for (int32_t x = 0; x < window; ++x) {
        for (int32_t z = 0; z < window; ++z) {
            map.RemoveFlag(x, z, -1);
            map.AddFlag(x, z, free[size_t(x * window + z)] ? 0x55 : CollisionMap::LOC);
        }
    }
    // The corridor is one path: follow it from the source to its far end.
    const Tile source{64, 64};
    std::vector<int32_t> distance(size_t(window * window), -1);
    std::vector<Tile> parent(size_t(window * window));
    std::deque<Tile> queue{source};
    distance[size_t(64 * window + 64)] = 0;
    Tile farthest = source;
    while (!queue.empty()) {
        const Tile t = queue.front();
        queue.pop_front();
        farthest = t;
        const Tile steps[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const Tile& d : steps) {
            const Tile n{t.first + d.first, t.second + d.second};
            if (open(n.first, n.second) && free[size_t(n.first * window + n.second)] &&
                distance[size_t(n.first * window + n.second)] < 0) {
                distance[size_t(n.first * window + n.second)] = distance[size_t(t.first * window + t.second)] + 1;
                parent[size_t(n.first * window + n.second)] = t;
                queue.push_back(n);
            }
        }
    }
    std::vector<Tile> path;
    for (Tile t = farthest; t != source; t = parent[size_t(t.first * window + t.second)]) {
        path.push_back(t);
    }
    std::reverse(path.begin(), path.end());
    int32_t turns = 0;
    for (size_t i = 1; i + 1 < path.size(); ++i) {
        const Tile a = i >= 2 ? path[i - 1] : source;
        turns += (path[i].first - a.first != path[i + 1].first - path[i].first) ? 1 : 0;
    }
    ASSERT_GT(turns, 4096);

    const Route route = Find(Finder(), map, source, ExactTileTarget(farthest.first, farthest.second));
    ASSERT_EQ(route.result, RouteFinder::MAX_CHECKPOINTS);
    EXPECT_EQ(Finder().GetDistance(farthest.first, farthest.second), int32_t(path.size()));
    // Turning on every tile: the checkpoints are the path's first tiles.
    const std::vector<Tile> first(path.begin(), path.begin() + RouteFinder::MAX_CHECKPOINTS);
    EXPECT_EQ(route.checkpoints, first);
}

} // namespace
} // namespace zun
