#include "libs/game/kestrel5/config/WorldAreaType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/RecordFields.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::Coord;
using zun::game::WorldAreaType;
using zun::game::testing_config::DecodeBytes;
using zun::testcontent::Bytes;
using zun::testcontent::PackCoord;
using zun::testcontent::RecordWriter;
using zun::testcontent::WorldAreaFields;

class WorldAreaTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

using Tile = std::tuple<int32_t, int32_t, int32_t>;

Tile TileOf(const Coord& coord)
{
    return {coord.level, coord.x, coord.z};
}

std::string DescribeWorldArea(const WorldAreaType& r)
{
    std::ostringstream text;
    text << r.m_areaValue << " values";
    for (const auto& [tile, value] : r.m_tileValues) {
        text << " " << tile.ToString().c_str() << "=" << value;
    }
    text << " links";
    for (const auto& [tile, linked] : r.m_tileLinks) {
        text << " " << tile.ToString().c_str() << "=" << linked.ToString().c_str();
    }
    text << " squares";
    for (const auto& [x, z] : r.m_mapSquares) {
        text << " " << x << "," << z;
    }
    return text.str();
}

TEST_F(WorldAreaTypeTest, OpcodeStreams)
{
    struct Case {
        const char* name;
        WorldAreaFields fields;
        int32_t areaValue;
        std::vector<std::pair<Tile, int32_t>> values;   // in key order
        std::vector<std::pair<Tile, Tile>> links;       // in key order
        std::set<std::pair<int32_t, int32_t>> squares;
    };
    const Case cases[] = {
        {"no fields", {}, 0, {}, {}, {}},
        {"24-bit value", {0xFFFFFF, {}, {}}, 0xFFFFFF, {}, {}, {}},
        {"value on level 1, x 3200, z 3300", {std::nullopt, {}, {{PackCoord(1, 3200, 3300), 7}}}, 0,
         {{{1, 3200, 3300}, 7}}, {}, {{50, 51}}},
        {"link from no coordinate", {std::nullopt, {{0xFFFFFFFFu, PackCoord(2, 64, 65)}}, {}}, 0, {},
         {{{-1, 0, 0}, {2, 64, 65}}}, {{0, 0}}},
        {"the linked tile adds no square", {std::nullopt, {{PackCoord(0, 10, 10), PackCoord(3, 16383, 16383)}}, {}},
         0, {}, {{{0, 10, 10}, {3, 16383, 16383}}}, {{0, 0}}},
        {"one square for two tiles", {std::nullopt, {}, {{PackCoord(0, 64, 0), 1}, {PackCoord(0, 127, 63), 2}}}, 0,
         {{{0, 64, 0}, 1}, {{0, 127, 63}, 2}}, {}, {{1, 0}}},
        {"the later value wins", {std::nullopt, {}, {{PackCoord(0, 5, 5), 1}, {PackCoord(0, 5, 5), -9}}}, 0,
         {{{0, 5, 5}, -9}}, {}, {{0, 0}}},
        // Ordered by level (signed), x, then z; squares by x, then z.
        {"key order",
         {std::nullopt, {}, {{PackCoord(1, 0, 0), 1}, {0xFFFFFFFFu, 2}, {PackCoord(0, 9, 1), 3}, {PackCoord(0, 1, 9), 4}}},
         0,
         {{{-1, 0, 0}, 2}, {{0, 1, 9}, 4}, {{0, 9, 1}, 3}, {{1, 0, 0}, 1}},
         {},
         {{0, 0}}},
        // Bits 30 and 31 are not part of a coordinate.
        {"top bits ignored", {std::nullopt, {}, {{0xC0000000u | PackCoord(2, 128, 1), 5}}}, 0, {{{2, 128, 1}, 5}}, {},
         {{2, 0}}},
    };
    for (const Case& c : cases) {
        RecordWriter writer;
        Append(writer, c.fields);
        const Bytes bytes = writer.Finish();
        const auto decoded = DecodeBytes<WorldAreaType>(bytes);
        const WorldAreaType& r = *decoded.record;
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, bytes.size()) << c.name;
        EXPECT_EQ(r.m_areaValue, c.areaValue) << c.name;
        std::vector<std::pair<Tile, int32_t>> values;
        for (const auto& [tile, value] : r.m_tileValues) {
            values.push_back({TileOf(tile), value});
        }
        EXPECT_EQ(values, c.values) << c.name;
        std::vector<std::pair<Tile, Tile>> links;
        for (const auto& [tile, linked] : r.m_tileLinks) {
            links.push_back({TileOf(tile), TileOf(linked)});
        }
        EXPECT_EQ(links, c.links) << c.name;
        const std::set<std::pair<int32_t, int32_t>> squares(r.m_mapSquares.begin(), r.m_mapSquares.end());
        EXPECT_EQ(squares, c.squares) << c.name;
    }
}

TEST_F(WorldAreaTypeTest, FormatBytes)
{
    // Opcode 1 reads nothing: the 0 after it ends the record.
    const auto unknown = DecodeBytes<WorldAreaType>({1, 0, 2, 0, 0, 1});
    EXPECT_EQ(unknown.status, DataStatus::READY);
    EXPECT_EQ(unknown.endPos, 2u);
    // Level 1, x 3200, z 3300: 0x1000_0000 | 3200 << 14 | 3300.
    const auto value = DecodeBytes<WorldAreaType>({4, 0x13, 0x20, 0x0C, 0xE4, 0, 0, 0, 7, 0});
    ASSERT_EQ(value.record->m_tileValues.size(), 1u);
    EXPECT_EQ(TileOf(value.record->m_tileValues.begin()->first), (Tile{1, 3200, 3300}));
    EXPECT_EQ(value.record->m_tileValues.begin()->second, 7);
}

TEST_F(WorldAreaTypeTest, ACutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    Append(writer, WorldAreaFields{0x123456,
                                   {{PackCoord(0, 1, 2), PackCoord(1, 3, 4)}, {0xFFFFFFFFu, PackCoord(0, 0, 0)}},
                                   {{PackCoord(2, 700, 800), -1}, {PackCoord(2, 700, 801), 1}}});
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<WorldAreaType>(writer, &DescribeWorldArea, Warnings());
}

} // namespace
