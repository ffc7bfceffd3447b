#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/tests/CollisionMapWords.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zun {
namespace {

constexpr int32_t SIZE = 104;

std::vector<std::string> g_collisionWarningsSeen;

using collision_test::Words;

class CollisionMapTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_collisionWarningsSeen.clear();
        m_previousSink =
            g_collisionWarnings.SetSink([](const char* message) { g_collisionWarningsSeen.emplace_back(message); });
    }
    void TearDown() override { g_collisionWarnings.SetSink(m_previousSink); }

    // Every word `value` (0: a test sees exactly the bits an operation
    // sets).
    static void Clear(CollisionMap& map, int32_t value = 0)
    {
        for (int32_t column = 0; column < map.GetWidth(); ++column) {
            for (int32_t row = 0; row < map.GetHeight(); ++row) {
                map.RemoveFlag(column, row, -1);
                map.AddFlag(column, row, value);
            }
        }
    }

    CollisionMap m_map{SIZE, SIZE};

private:
    WarningChannel::Sink m_previousSink = nullptr;
};

// ---- Reset ----

TEST_F(CollisionMapTest, ResetBlocksOneTileOnTheLowSidesAndFiveOnTheHigh)
{
    EXPECT_EQ(m_map.GetOriginX(), 0);
    EXPECT_EQ(m_map.GetOriginZ(), 0);
    ASSERT_EQ(m_map.GetWidth(), SIZE);
    ASSERT_EQ(m_map.GetHeight(), SIZE);
    for (int32_t x = 0; x < SIZE; ++x) {
        for (int32_t z = 0; z < SIZE; ++z) {
            const bool border = x == 0 || z == 0 || x >= 99 || z >= 99;
            ASSERT_EQ(m_map.GetFlags(x, z), border ? 0xffffff : 0x1000000) << x << ", " << z;
        }
    }
    EXPECT_EQ(m_map.GetFlags(0, 50), 0xffffff);
    EXPECT_EQ(m_map.GetFlags(50, 0), 0xffffff);
    EXPECT_EQ(m_map.GetFlags(99, 50), 0xffffff);
    EXPECT_EQ(m_map.GetFlags(50, 103), 0xffffff);
    EXPECT_EQ(m_map.GetFlags(1, 1), 0x1000000);
    EXPECT_EQ(m_map.GetFlags(98, 98), 0x1000000);

    // A reset gives back the same pattern whatever was set.
    const std::vector<int32_t> fresh = Words(m_map);
    m_map.AddWall(50, 50, 2, 1, true);
    m_map.AddLoc(0, 0, SIZE, SIZE, true);
    m_map.AddFlag(98, 98, -1);
    m_map.RemoveFlag(0, 0, -1);
    m_map.Reset();
    EXPECT_EQ(Words(m_map), fresh);
}

TEST_F(CollisionMapTest, SmallAndEmptyMapsHaveOnlyBorder)
{
    // 6 - 5 = 1: column 0 and columns 1-5 are all border.
    const CollisionMap six(6, 6);
    EXPECT_EQ(Words(six), std::vector<int32_t>(36, 0xffffff));
    // With 7, column and row 1 are the only inside ones.
    const CollisionMap seven(7, 7);
    for (int32_t x = 0; x < 7; ++x) {
        for (int32_t z = 0; z < 7; ++z) {
            EXPECT_EQ(seven.GetFlags(x, z), x == 1 && z == 1 ? 0x1000000 : 0xffffff) << x << ", " << z;
        }
    }
    // A map without tiles: everything is beyond its edge, and nothing can
    // be set.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{-3, 10}, std::pair{10, -1}}) {
        CollisionMap none(width, height);
        EXPECT_EQ(none.GetWidth() * none.GetHeight(), 0);
        none.AddFloorDecor(0, 0);
        none.AddLoc(0, 0, 5, 5, true);
        none.Reset();
        EXPECT_EQ(none.GetFlags(0, 0), 0xffffff);
    }
}

TEST_F(CollisionMapTest, ReadsOutsideTheMapAreBlocked)
{
    for (const auto& [column, row] : {std::pair{-1, 50}, std::pair{50, -1}, std::pair{SIZE, 50}, std::pair{50, SIZE},
                                      std::pair{INT_MIN, INT_MAX}}) {
        EXPECT_EQ(m_map.GetFlags(column, row), 0xffffff) << column << ", " << row;
    }
}

// ---- Walls ----

TEST_F(CollisionMapTest, WallsSetTheirTileAndNeighboursAndRemovalClearsThem)
{
    struct Cell {
        int32_t m_dx;
        int32_t m_dz;
        int32_t m_walk;
        int32_t m_projectile;
    };
    struct Row {
        int32_t m_shape;
        int32_t m_rotation;
        std::vector<Cell> m_cells;
    };
    const Row rows[] = {
        // Straight: west, north, east, south edge.
        {0, 0, {{0, 0, 0x80, 0x10000}, {-1, 0, 0x8, 0x1000}}},
        {0, 1, {{0, 0, 0x2, 0x400}, {0, 1, 0x20, 0x4000}}},
        {0, 2, {{0, 0, 0x8, 0x1000}, {1, 0, 0x80, 0x10000}}},
        {0, 3, {{0, 0, 0x20, 0x4000}, {0, -1, 0x2, 0x400}}},
        // Both corner shapes: north-west, north-east, south-east, south-west.
        {1, 0, {{0, 0, 0x1, 0x200}, {-1, 1, 0x10, 0x2000}}},
        {1, 1, {{0, 0, 0x4, 0x800}, {1, 1, 0x40, 0x8000}}},
        {1, 2, {{0, 0, 0x10, 0x2000}, {1, -1, 0x1, 0x200}}},
        {1, 3, {{0, 0, 0x40, 0x8000}, {-1, -1, 0x4, 0x800}}},
        {3, 0, {{0, 0, 0x1, 0x200}, {-1, 1, 0x10, 0x2000}}},
        {3, 1, {{0, 0, 0x4, 0x800}, {1, 1, 0x40, 0x8000}}},
        {3, 2, {{0, 0, 0x10, 0x2000}, {1, -1, 0x1, 0x200}}},
        {3, 3, {{0, 0, 0x40, 0x8000}, {-1, -1, 0x4, 0x800}}},
        // L: the edges of straight walls r and r + 1.
        {2, 0, {{0, 0, 0x82, 0x10400}, {-1, 0, 0x8, 0x1000}, {0, 1, 0x20, 0x4000}}},
        {2, 1, {{0, 0, 0xa, 0x1400}, {0, 1, 0x20, 0x4000}, {1, 0, 0x80, 0x10000}}},
        {2, 2, {{0, 0, 0x28, 0x5000}, {1, 0, 0x80, 0x10000}, {0, -1, 0x2, 0x400}}},
        {2, 3, {{0, 0, 0xa0, 0x14000}, {0, -1, 0x2, 0x400}, {-1, 0, 0x8, 0x1000}}},
    };
    constexpr int32_t X = 10;
    constexpr int32_t Z = 20;
    for (const Row& row : rows) {
        for (const bool projectiles : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shape " << row.m_shape << " rotation " << row.m_rotation
                                            << (projectiles ? " blocking projectiles" : ""));
            CollisionMap map(SIZE, SIZE);
            Clear(map);
            const std::vector<int32_t> empty = Words(map);
            std::vector<int32_t> expected = empty;
            for (const Cell& cell : row.m_cells) {
                expected[size_t((X + cell.m_dx) * SIZE + Z + cell.m_dz)] =
                    cell.m_walk | (projectiles ? cell.m_projectile : 0);
            }
            map.AddWall(X, Z, row.m_shape, row.m_rotation, projectiles);
            EXPECT_EQ(Words(map), expected);
            map.RemoveWall(X, Z, row.m_shape, row.m_rotation, projectiles);
            EXPECT_EQ(Words(map), empty);

            // On a reset map the removal gives back the reset state.
            map.Reset();
            const std::vector<int32_t> fresh = Words(map);
            map.AddWall(X, Z, row.m_shape, row.m_rotation, projectiles);
            EXPECT_NE(Words(map), fresh);
            map.RemoveWall(X, Z, row.m_shape, row.m_rotation, projectiles);
            EXPECT_EQ(Words(map), fresh);
        }
    }
    EXPECT_TRUE(g_collisionWarningsSeen.empty());
}

TEST_F(CollisionMapTest, RemovingOneOfTwoWallsClearsTheBitsTheyShare)
{
    Clear(m_map);
    m_map.AddWall(10, 10, 0, 0, true); // west edge
    m_map.AddWall(10, 10, 2, 0, true); // west and north edges
    m_map.RemoveWall(10, 10, 0, 0, true);
    EXPECT_EQ(m_map.GetFlags(10, 10), 0x400 | 0x2);
    EXPECT_EQ(m_map.GetFlags(9, 10), 0);
    EXPECT_EQ(m_map.GetFlags(10, 11), 0x4000 | 0x20);
    // Without projectiles only the walking bits go.
    m_map.RemoveWall(10, 10, 2, 0, false);
    EXPECT_EQ(m_map.GetFlags(10, 10), 0x400);
    EXPECT_EQ(m_map.GetFlags(10, 11), 0x4000);
}

TEST_F(CollisionMapTest, ShapesAndRotationsThatAreNoWallChangeNothing)
{
    const std::vector<int32_t> fresh = Words(m_map);
    for (const auto& [shape, rotation] : {std::pair{4, 0}, std::pair{9, 1}, std::pair{22, 0}, std::pair{-1, 0},
                                          std::pair{0, 5}, std::pair{2, 4}, std::pair{1, -1}, std::pair{INT_MIN, 0}}) {
        m_map.AddWall(50, 50, shape, rotation, true);
        m_map.AddWall(0, 0, shape, rotation, true);
        m_map.RemoveWall(50, 50, shape, rotation, true);
        EXPECT_EQ(Words(m_map), fresh) << shape << ", " << rotation;
    }
    EXPECT_TRUE(g_collisionWarningsSeen.empty());
}

TEST_F(CollisionMapTest, WallsReachingOutsideTheMapAreRefusedWhole)
{
    struct Row {
        int32_t m_x;
        int32_t m_z;
        int32_t m_shape;
        int32_t m_rotation;
    };
    const Row rows[] = {
        {0, 50, 0, 0},     // neighbour (-1, 50)
        {50, 103, 0, 1},   // neighbour (50, 104)
        {103, 103, 1, 1},  // neighbour (104, 104)
        {50, 0, 2, 2},     // (51, 0) is inside, (50, -1) is not
        {0, 0, 3, 3},      // neighbour (-1, -1)
        {104, 50, 0, 2},   // the tile itself
        {-5, 50, 0, 2},    // the tile itself
        {INT_MAX, INT_MAX, 1, 1},
        {INT_MIN, INT_MIN, 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.m_x << ", " << row.m_z << " shape " << row.m_shape << " rotation "
                                        << row.m_rotation);
        CollisionMap map(SIZE, SIZE);
        Clear(map);
        const std::vector<int32_t> empty = Words(map);
        g_collisionWarningsSeen.clear();
        map.AddWall(row.m_x, row.m_z, row.m_shape, row.m_rotation, true);
        EXPECT_EQ(Words(map), empty);
        EXPECT_EQ(g_collisionWarningsSeen.size(), 1u);

        Clear(map, -1);
        const std::vector<int32_t> full = Words(map);
        map.RemoveWall(row.m_x, row.m_z, row.m_shape, row.m_rotation, true);
        EXPECT_EQ(Words(map), full);
        EXPECT_EQ(g_collisionWarningsSeen.size(), 2u);
    }
}

// ---- Locations ----

TEST_F(CollisionMapTest, LocationAreasAreSetAndClearedAsTheyLieOrTurned)
{
    struct Tile {
        int32_t m_x;
        int32_t m_z;
    };
    struct Row {
        const char* m_name;
        int32_t m_x;
        int32_t m_z;
        int32_t m_sizeX;
        int32_t m_sizeZ;
        bool m_projectiles;
        std::vector<Tile> m_tiles;
    };
    const Row rows[] = {
        {"one tile", 10, 10, 1, 1, false, {{10, 10}}},
        {"2 x 3", 10, 10, 2, 3, true, {{10, 10}, {10, 11}, {10, 12}, {11, 10}, {11, 11}, {11, 12}}},
        {"clipped at the high edges", 102, 102, 3, 3, false, {{102, 102}, {102, 103}, {103, 102}, {103, 103}}},
        {"clipped at the low edges", -1, -2, 3, 4, true, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"wholly outside", 104, 10, 2, 2, false, {}},
        {"size x 0", 10, 10, 0, 3, false, {}},
        {"negative size z", 10, 10, 3, -1, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        CollisionMap map(SIZE, SIZE);
        Clear(map);
        const std::vector<int32_t> empty = Words(map);
        std::vector<int32_t> expected = empty;
        for (const Tile& tile : row.m_tiles) {
            expected[size_t(tile.m_x * SIZE + tile.m_z)] = row.m_projectiles ? 0x20100 : 0x100;
        }
        map.AddLoc(row.m_x, row.m_z, row.m_sizeX, row.m_sizeZ, row.m_projectiles);
        EXPECT_EQ(Words(map), expected);
        // Rotations 0 and 2 take the sizes as they are.
        map.RemoveLoc(row.m_x, row.m_z, row.m_sizeX, row.m_sizeZ, 2, row.m_projectiles);
        EXPECT_EQ(Words(map), empty);
        // Rotations 1 and 3 exchange them.
        map.AddLoc(row.m_x, row.m_z, row.m_sizeX, row.m_sizeZ, row.m_projectiles);
        map.RemoveLoc(row.m_x, row.m_z, row.m_sizeZ, row.m_sizeX, 3, row.m_projectiles);
        EXPECT_EQ(Words(map), empty);
    }
    EXPECT_TRUE(g_collisionWarningsSeen.empty());
}

TEST_F(CollisionMapTest, RemovingATurnedLocationClearsTheExchangedRectangle)
{
    Clear(m_map);
    m_map.AddLoc(10, 10, 3, 3, false);
    // 3 x 1 turned once: one column of three rows.
    m_map.RemoveLoc(10, 10, 3, 1, 1, false);
    for (int32_t x = 10; x < 13; ++x) {
        for (int32_t z = 10; z < 13; ++z) {
            EXPECT_EQ(m_map.GetFlags(x, z), x == 10 ? 0 : 0x100) << x << ", " << z;
        }
    }
    // Removing without projectiles leaves the projectile bit.
    m_map.AddLoc(20, 20, 1, 1, true);
    m_map.RemoveLoc(20, 20, 1, 1, 0, false);
    EXPECT_EQ(m_map.GetFlags(20, 20), 0x20000);
}

TEST_F(CollisionMapTest, HugeLocationSizesCoverTheMapFromTheirCorner)
{
    Clear(m_map);
    m_map.AddLoc(100, 50, INT_MAX, INT_MAX, false);
    for (int32_t x = 99; x < SIZE; ++x) {
        EXPECT_EQ(m_map.GetFlags(x, 49), 0);
        EXPECT_EQ(m_map.GetFlags(x, 103), x == 99 ? 0 : 0x100);
    }
    m_map.RemoveLoc(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, false);
    m_map.RemoveLoc(INT_MAX, 0, INT_MAX, INT_MAX, 1, false);
    EXPECT_EQ(m_map.GetFlags(103, 103), 0x100);
    m_map.RemoveLoc(0, 0, INT_MAX, INT_MAX, 1, false);
    EXPECT_EQ(Words(m_map), std::vector<int32_t>(SIZE * SIZE, 0));
}

// ---- Single tiles ----

TEST_F(CollisionMapTest, FloorDecorationsAndBlockedFloorsSetTheirBit)
{
    const std::vector<int32_t> fresh = Words(m_map);
    m_map.AddFloorDecor(30, 40);
    EXPECT_EQ(m_map.GetFlags(30, 40), 0x1000000 | 0x40000);
    m_map.AddBlockedFloor(30, 40);
    EXPECT_EQ(m_map.GetFlags(30, 40), 0x1000000 | 0x40000 | 0x200000);
    m_map.RemoveFloorDecor(30, 40);
    EXPECT_EQ(m_map.GetFlags(30, 40), 0x1000000 | 0x200000);
    m_map.RemoveFlag(30, 40, 0x200000);
    EXPECT_EQ(Words(m_map), fresh);

    m_map.RemoveFlag(5, 6, 0x1000000);
    EXPECT_EQ(m_map.GetFlags(5, 6), 0);
    m_map.AddFlag(5, 6, 0x300);
    EXPECT_EQ(m_map.GetFlags(5, 6), 0x300);
    EXPECT_TRUE(g_collisionWarningsSeen.empty());
}

TEST_F(CollisionMapTest, SingleTilesOutsideTheMapAreRefused)
{
    const std::vector<int32_t> fresh = Words(m_map);
    for (const auto& [x, z] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{SIZE, 0}, std::pair{0, SIZE},
                               std::pair{INT_MIN, INT_MAX}}) {
        g_collisionWarningsSeen.clear();
        m_map.AddFloorDecor(x, z);
        m_map.RemoveFloorDecor(x, z);
        m_map.AddBlockedFloor(x, z);
        m_map.AddFlag(x, z, -1);
        m_map.RemoveFlag(x, z, -1);
        EXPECT_EQ(g_collisionWarningsSeen.size(), 5u) << x << ", " << z;
    }
    EXPECT_EQ(Words(m_map), fresh);
}

TEST_F(CollisionMapTest, AnAreaRemovesFlagsAsTileAfterTileWould)
{
    // Rectangles on the map, across each of its edges and wholly off it:
    // the words and the warnings (their text and order) match RemoveFlag
    // called column after column, row after row.
    struct Case {
        int32_t column, row, columns, rows;
        bool held;
    };
    const Case cases[] = {
        {1, 1, 64, 64, true},          {40, 39, 1, 1, true},       {0, 0, SIZE, SIZE, true},
        {-2, 5, 4, 3, false},          {5, -2, 3, 4, false},       {SIZE - 2, 7, 4, 2, false},
        {7, SIZE - 2, 2, 4, false},    {-3, -3, SIZE + 6, 2, false}, {SIZE, SIZE, 2, 2, false},
        {INT_MAX - 1, INT_MIN, 1, 2, false}, {3, 3, 0, 5, true},   {3, 3, 5, -1, false},
    };
    for (const Case& c : cases) {
        CollisionMap byTile(SIZE, SIZE);
        g_collisionWarningsSeen.clear();
        for (int64_t column = c.column; column < int64_t(c.column) + c.columns; ++column) {
            for (int64_t row = c.row; row < int64_t(c.row) + c.rows; ++row) {
                byTile.RemoveFlag(int32_t(column), int32_t(row), CollisionMap::NOT_LOADED | CollisionMap::WALL_WEST);
            }
        }
        const std::vector<std::string> tileWarnings = std::exchange(g_collisionWarningsSeen, {});
        CollisionMap byArea(SIZE, SIZE);
        byArea.RemoveFlagArea(c.column, c.row, c.columns, c.rows, CollisionMap::NOT_LOADED | CollisionMap::WALL_WEST);
        EXPECT_EQ(Words(byArea), Words(byTile)) << c.column << ", " << c.row;
        EXPECT_EQ(g_collisionWarningsSeen, tileWarnings) << c.column << ", " << c.row;
        EXPECT_EQ(byArea.HoldsArea(c.column, c.row, c.columns, c.rows), c.held) << c.column << ", " << c.row;
    }
}

} // namespace
} // namespace zun
