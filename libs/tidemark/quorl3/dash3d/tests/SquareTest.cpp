#include "libs/tidemark/quorl3/dash3d/Square.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using zun::tidemark::GroundDecor;
using zun::tidemark::GroundObjects;
using zun::tidemark::HighlightRecord;
using zun::tidemark::Square;
using zun::tidemark::Wall;
using zun::tidemark::WallDecor;

TEST(SquareTest, ANewSquareIsEmpty)
{
    const Square square(2, 17, 93);
    EXPECT_EQ(square.m_level, 2);
    EXPECT_EQ(square.m_x, 17);
    EXPECT_EQ(square.m_z, 93);
    EXPECT_EQ(square.m_initialLevel, 2);
    EXPECT_FALSE(square.m_ground || square.m_groundModel || square.m_wall || square.m_decor ||
                 square.m_groundDecor || square.m_groundObjects || square.m_bridge);
    EXPECT_EQ(square.m_locCount, 0);
    for (int32_t i = 0; i < Square::MAX_LOCS; ++i) {
        EXPECT_FALSE(square.m_locs[i]);
        EXPECT_EQ(square.m_locSpans[i], 0);
    }
    EXPECT_EQ(square.m_locSpanFlags, 0);
    EXPECT_EQ(square.m_drawLevel, 0);
    EXPECT_EQ(square.m_visible | square.m_unfinished | square.m_locsPending, 0);
    EXPECT_EQ(square.m_cornerFlags | square.m_cornerMatch | square.m_cornerMatchOpposite, 0);
    EXPECT_FALSE(square.IsQueued());
    EXPECT_EQ(square.m_highlight.m_flags, 0);
    EXPECT_EQ(square.GetHighlight(), nullptr);
}

HighlightRecord Tile(uint16_t flags, uint16_t width, uint8_t alpha, uint16_t colour)
{
    HighlightRecord record;
    record.m_flags = flags;
    record.m_outlineWidth = width;
    record.m_fillAlpha = alpha;
    record.m_colour = colour;
    return record;
}

TEST(SquareTest, TileHighlightsNeedAWidthOrAnOpacity)
{
    EXPECT_TRUE(Tile(2, 1, 0, 0).IsTileHighlight());
    EXPECT_FALSE(Tile(2, 0, 255, 0).IsTileHighlight());
    EXPECT_TRUE(Tile(8, 0, 1, 0).IsTileHighlight());
    EXPECT_FALSE(Tile(8, 5, 0, 0).IsTileHighlight());
    EXPECT_FALSE(Tile(1 | 4, 5, 5, 0).IsTileHighlight()) << "model highlights are not tile highlights";
}

// Which record's highlight a square reports, with records highlighted as
// given: the square's own first, then ground objects, wall decoration, wall,
// ground decoration.
struct HighlightCase {
    const char* name;
    std::function<void(Square&)> setUp;
    uint16_t expectedColour; // 0: none
};

class SquareHighlightTest : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(SquareHighlightTest, ReportsTheFirstTileHighlight)
{
    Square square(0, 1, 1);
    square.m_wall = vmk::make_shared<Wall>();
    square.m_decor = vmk::make_shared<WallDecor>();
    square.m_groundDecor = vmk::make_shared<GroundDecor>();
    square.m_groundObjects = vmk::make_shared<GroundObjects>();
    GetParam().setUp(square);
    const HighlightRecord* pRecord = square.GetHighlight();
    if (GetParam().expectedColour == 0) {
        EXPECT_EQ(pRecord, nullptr);
    } else {
        ASSERT_NE(pRecord, nullptr);
        EXPECT_EQ(pRecord->m_colour, GetParam().expectedColour);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Squares, SquareHighlightTest,
    ::testing::Values(
        HighlightCase{"None", [](Square&) {}, 0},
        HighlightCase{"OwnFirst",
                      [](Square& s) {
                          s.m_highlight = Tile(2, 1, 0, 1);
                          s.m_groundObjects->m_highlight = Tile(8, 0, 9, 2);
                      },
                      1},
        HighlightCase{"OwnModelHighlightSkipped",
                      [](Square& s) {
                          s.m_highlight = Tile(1, 3, 0, 1);
                          s.m_wall->m_highlight = Tile(2, 1, 0, 4);
                      },
                      4},
        HighlightCase{"GroundObjectsBeforeDecoration",
                      [](Square& s) {
                          s.m_groundObjects->m_highlight = Tile(8, 0, 9, 2);
                          s.m_decor->m_highlight = Tile(2, 1, 0, 3);
                      },
                      2},
        HighlightCase{"DecorationBeforeWall",
                      [](Square& s) {
                          s.m_decor->m_highlight = Tile(2, 1, 0, 3);
                          s.m_wall->m_highlight = Tile(2, 1, 0, 4);
                      },
                      3},
        HighlightCase{"WallBeforeGroundDecoration",
                      [](Square& s) {
                          s.m_wall->m_highlight = Tile(8, 0, 1, 4);
                          s.m_groundDecor->m_highlight = Tile(8, 0, 1, 5);
                      },
                      4},
        HighlightCase{"GroundDecorationLast", [](Square& s) { s.m_groundDecor->m_highlight = Tile(2, 2, 0, 5); }, 5},
        HighlightCase{"AbsentRecordsSkipped",
                      [](Square& s) {
                          s.m_groundObjects.reset();
                          s.m_decor.reset();
                          s.m_wall.reset();
                          s.m_groundDecor->m_highlight = Tile(2, 2, 0, 5);
                      },
                      5}),
    [](const ::testing::TestParamInfo<HighlightCase>& info) { return std::string(info.param.name); });

} // namespace
