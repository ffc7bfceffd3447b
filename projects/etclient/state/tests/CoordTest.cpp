#include "projects/etclient/state/Coord.h"

#include <gtest/gtest.h>

#include <string>

namespace zun {
namespace {

TEST(CoordTest, PackedFormUnpacksBitsAndKeepsAllOnesForTheInvalidCoordinate)
{
    struct Case {
        uint32_t packed;
        Coord expected;
    };
    const Case cases[] = {
        {0xffffffffu, Coord{-1, -1, -1}},
        {0x7fffffffu, Coord{3, 16383, 16383}},
        {1u << 28 | 1u << 14 | 1u, Coord{1, 1, 1}},
        // Bits 30-31 carry nothing.
        {0xc0000000u | 2u << 28 | 5u << 14 | 7u, Coord{2, 5, 7}},
        {0, Coord{0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Coord::FromPacked(c.packed), c.expected) << std::hex << c.packed;
    }
    EXPECT_FALSE(Coord::FromPacked(0xffffffffu).IsSet());
    EXPECT_TRUE(Coord::FromPacked(0).IsSet());
    EXPECT_EQ(Coord(), Coord::Invalid());
    // Equal only when every field is.
    EXPECT_NE((Coord{-1, -1, 0}), Coord());
}

TEST(CoordTest, TextIsLevelThenMapSquareThenTileInSquare)
{
    struct Case {
        Coord coord;
        const char* text;
    };
    const Case cases[] = {
        {Coord{1, 3200, 3205}, "1,50,50,0,5"},
        {Coord(), "-1,-1,-1,63,63"},
        {Coord{0, 0, 0}, "0,0,0,0,0"},
        {Coord{3, 16383, 64}, "3,255,1,63,0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.coord.ToText()), c.text);
    }
}

TEST(CoordTest, MapSquareAndZoneFloorNegativeTiles)
{
    EXPECT_EQ((Coord{0, 3200, 3205}.GetMapSquare()), (std::pair<int32_t, int32_t>{50, 50}));
    EXPECT_EQ((Coord{0, -1, 64}.GetMapSquare()), (std::pair<int32_t, int32_t>{-1, 1}));
    EXPECT_EQ(TileToZone({-1, 17}), (std::pair<int32_t, int32_t>{-1, 2}));
}

TEST(CoordTest, ZoneTilesTurnByQuarterTurnsAndTurnBackWithTheNegatedRotation)
{
    const std::pair<int32_t, int32_t> expected[4] = {{2, 5}, {5, 5}, {5, 2}, {2, 2}};
    for (int32_t rotation = 0; rotation < 8; ++rotation) {
        const std::pair<int32_t, int32_t> turned{RotateZoneTileX(2, 5, rotation), RotateZoneTileZ(2, 5, rotation)};
        EXPECT_EQ(turned, expected[rotation & 3]) << rotation;
    }
    for (int32_t rotation = 0; rotation < 4; ++rotation) {
        for (int32_t x = 0; x < 8; ++x) {
            for (int32_t z = 0; z < 8; ++z) {
                const int32_t tx = RotateZoneTileX(x, z, rotation);
                const int32_t tz = RotateZoneTileZ(x, z, rotation);
                const int32_t back = -rotation & 3;
                EXPECT_EQ(RotateZoneTileX(tx, tz, back), x);
                EXPECT_EQ(RotateZoneTileZ(tx, tz, back), z);
            }
        }
    }
}

TEST(CoordTest, ARotatedLocKeepsItsFootprintInsideTheZone)
{
    struct Case {
        int32_t locRotation;
        std::pair<int32_t, int32_t> byZoneRotation[4];
    };
    // A 2 x 1 loc at (0, 0); locRotation 1 makes it 1 wide and 2 long.
    const Case cases[] = {
        {0, {{0, 0}, {0, 6}, {6, 7}, {7, 0}}},
        {1, {{0, 0}, {0, 7}, {7, 6}, {6, 0}}},
        {2, {{0, 0}, {0, 6}, {6, 7}, {7, 0}}},
    };
    for (const Case& c : cases) {
        for (int32_t rotation = 0; rotation < 4; ++rotation) {
            const std::pair<int32_t, int32_t> turned{RotateZoneLocX(0, 0, rotation, 2, 1, c.locRotation),
                                                     RotateZoneLocZ(0, 0, rotation, 2, 1, c.locRotation)};
            EXPECT_EQ(turned, c.byZoneRotation[rotation]) << c.locRotation << " " << rotation;
        }
    }
}

} // namespace
} // namespace zun
