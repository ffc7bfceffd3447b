#include "libs/game/kestrel5/config/meltype/MapElementType.h"

#include "libs/game/kestrel5/config/ConfigParamMap.h"
#include "libs/game/kestrel5/config/meltype/Triangulate.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "libs/vmk/pool/MakeUniquePool.h"
#include "libs/vmk/pool/SharedUniquePool.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::ConfigParamMap;
using zun::game::MapElementType;
using zun::game::PolygonPoint;
using zun::game::testing_config::DecodeBytes;
using zun::game::testing_config::ListText;
using zun::game::testing_config::VectorOf;
using zun::testcontent::Bytes;
using zun::testcontent::EngineRecord;
using zun::testcontent::MapElementFields;
using zun::testcontent::MapElementPolygonFields;
using zun::testcontent::MapElementVariants;
using zun::testcontent::ParamEntry;
using zun::testcontent::RecordWriter;

class MapElementTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::string DescribeParams(const MapElementType& r)
{
    std::ostringstream text;
    if (r.GetShared().get() == nullptr) {
        return "no map";
    }
    for (const auto& [key, value] : r.GetShared()->m_values) {
        text << key << "=";
        if (value.GetType() == zun::game::BaseVarType::STRING) {
            text << "'" << value.GetString() << "' ";
        } else {
            text << value.GetInt() << " ";
        }
    }
    return text.str();
}

std::string DescribeMapElement(const MapElementType& r)
{
    std::ostringstream text;
    text << r.m_spriteId << " " << r.m_altSpriteId << " '" << r.m_text << "' " << r.m_textColour << " "
         << r.m_colour2 << " " << r.m_textSize << " " << r.m_op21Colour << " " << r.m_op22Colour << " "
         << r.m_op7Flag0 << r.m_op7Flag1 << r.m_op8Flag << " " << r.m_opTexts.size() << " '" << r.m_op17Text << "' "
         << r.m_op18Id << " " << r.m_varBitId << " " << r.m_varpId << " " << r.m_varValueA << " "
         << r.m_varValueB << " " << r.m_varBitId2 << " " << r.m_varpId2 << " " << r.m_varValueC << " "
         << r.m_varValueD << ListText(r.m_variants) << " " << r.m_op24X << " " << r.m_op24Y << " " << r.m_op16Flag
         << " " << r.m_category << " " << r.m_op25Id << " " << r.m_op28Value << " " << r.m_horizontalAlignment
         << " " << r.m_verticalAlignment << " {" << DescribeParams(r) << "}";
    for (const auto& t : r.m_opTexts) {
        text << " '" << t << "'";
    }
    if (r.m_polygon.get() != nullptr) {
        const MapElementType::Polygon& p = *r.m_polygon;
        text << " polygon";
        for (const PolygonPoint& point : p.m_points) {
            text << " (" << point.x << "," << point.y << ")";
        }
        text << " " << p.m_colour << ListText(p.m_colours) << ListText(p.m_pointValues) << " tri";
        for (uint32_t index : p.m_triangles) {
            text << " " << index;
        }
        text << " box " << p.m_min[0] << " " << p.m_min[1] << " " << p.m_max[0] << " " << p.m_max[1] << " op23 "
             << p.m_op23Values[0] << " " << p.m_op23Values[1] << " " << p.m_op23Values[2];
    }
    return text.str();
}

MapElementFields EveryMapElementField()
{
    MapElementFields f;
    f.spriteId = -1;
    f.altSpriteId = 40000;
    f.text = "Ferry";
    f.textColourRgb = 0x123456;
    f.textSize = 2;
    f.flags7 = 0x03;
    f.opText10 = "Travel";
    f.polygon = MapElementPolygonFields{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0x80112233, {0xFF000001}, {1, -2, 3, -4}};
    f.category = 65535;
    f.op21Argb = 0x80112233;
    f.op23Values = {{7, 8, 9}};
    f.op24 = {{-1, 3}};
    f.variants = MapElementVariants{5, -1, 9, {10, -1, 12}};
    f.params = std::vector<ParamEntry>{{0, 5, 77, ""}, {1, 3, 0, "three"}};
    return f;
}

TEST_F(MapElementTypeTest, FieldsOfTheFormat)
{
    const auto decoded = DecodeBytes<MapElementType>(EngineRecord(EveryMapElementField()));
    ASSERT_EQ(decoded.status, DataStatus::READY);
    const MapElementType& r = *decoded.record;
    EXPECT_EQ(r.m_spriteId, -1);
    EXPECT_EQ(r.m_altSpriteId, 40000);
    EXPECT_EQ(std::string(r.m_text), "Ferry");
    EXPECT_EQ(r.m_textColour, 0x123456FFu);
    EXPECT_EQ(r.m_textSize, 2);
    // Bit 0 set leaves the first flag as it was; bit 1 sets the second.
    EXPECT_TRUE(r.m_op7Flag0);
    EXPECT_TRUE(r.m_op7Flag1);
    ASSERT_EQ(r.m_opTexts.size(), 5u);
    EXPECT_EQ(std::string(r.m_opTexts[0]), "Travel");
    EXPECT_EQ(std::string(r.m_opTexts[2]), "");
    EXPECT_EQ(r.m_category, 65535);
    EXPECT_EQ(r.m_op21Colour, 0x11223380u);
    EXPECT_EQ(r.m_op24X, -512);
    EXPECT_EQ(r.m_op24Y, 3 * 512);
    EXPECT_EQ(r.m_varBitId, 5);
    EXPECT_EQ(r.m_varpId, -1);
    EXPECT_EQ(VectorOf(r.m_variants), (std::vector<int32_t>{10, -1, 12, 9}));
    ASSERT_NE(r.m_polygon.get(), nullptr);
    const MapElementType::Polygon& p = *r.m_polygon;
    EXPECT_EQ(p.m_points, (vmk::vector<PolygonPoint>{{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}}));
    EXPECT_EQ(p.m_colour, 0x11223380u);
    EXPECT_EQ(VectorOf(p.m_colours), (std::vector<uint32_t>{0x000001FFu}));
    EXPECT_EQ(VectorOf(p.m_pointValues), (std::vector<int32_t>{1, -2, 3, -4}));
    EXPECT_EQ(std::vector<uint32_t>(p.m_triangles.begin(), p.m_triangles.end()),
              (std::vector<uint32_t>{3, 0, 1, 3, 1, 2}));
    EXPECT_EQ(p.m_min, (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(p.m_max, (std::array<int32_t, 2>{4, 4}));
    EXPECT_EQ(p.m_op23Values, (std::array<int32_t, 3>{7, 8, 9}));
    EXPECT_EQ(DescribeParams(r), "3='three' 5=77 ");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(MapElementTypeTest, FormatBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(const MapElementType&)> check;
    };
    const std::vector<Case> cases = {
        {"opcode 26 with n = 0 reads one id", {26, 0, 1, 0, 2, 0, 0, 9, 0},
         [](const MapElementType& r) { EXPECT_EQ(VectorOf(r.m_variants), (std::vector<int32_t>{9, -1})); }},
        {"opcode 7 with bit 0 clear", {7, 0x02, 0},
         [](const MapElementType& r) { EXPECT_FALSE(r.m_op7Flag0); EXPECT_TRUE(r.m_op7Flag1); }},
        {"opcode 8 is set by 1 only", {8, 2, 0}, [](const MapElementType& r) { EXPECT_FALSE(r.m_op8Flag); }},
        {"opcode 12 after 10 changes entry 2 only", {10, 'a', 0, 12, 'c', 0, 0},
         [](const MapElementType& r) {
             ASSERT_EQ(r.m_opTexts.size(), 5u);
             EXPECT_EQ(std::string(r.m_opTexts[0]), "a");
             EXPECT_EQ(std::string(r.m_opTexts[2]), "c");
         }},
        {"opcode 22 is rotated like 21", {22, 0xFF, 0x10, 0x20, 0x30, 0},
         [](const MapElementType& r) { EXPECT_EQ(r.m_op22Colour, 0x102030FFu); }},
        {"opcode 23 alone: a polygon without points", {23, 1, 2, 3, 0},
         [](const MapElementType& r) {
             ASSERT_NE(r.m_polygon.get(), nullptr);
             EXPECT_TRUE(r.m_polygon->m_points.empty());
             EXPECT_TRUE(r.m_polygon->m_triangles.empty());
             EXPECT_EQ(r.m_polygon->m_min, (std::array<int32_t, 2>{INT32_MAX, INT32_MAX}));
             EXPECT_EQ(r.m_polygon->m_max, (std::array<int32_t, 2>{INT32_MIN, INT32_MIN}));
         }},
        // The closing point repeats the first: dropped from the outline,
        // kept in the point values.
        {"closed four-point outline", {15, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0},
         [](const MapElementType& r) {
             ASSERT_NE(r.m_polygon.get(), nullptr);
             EXPECT_EQ(r.m_polygon->m_points.size(), 3u);
             EXPECT_EQ(VectorOf(r.m_polygon->m_pointValues), (std::vector<int32_t>{1, 2, 3, 4}));
             // (0, 0), (1024, 0), (0, 1024): one triangle over points 0, 1, 2.
             EXPECT_EQ(std::vector<uint32_t>(r.m_polygon->m_triangles.begin(), r.m_polygon->m_triangles.end()),
                       (std::vector<uint32_t>{2, 0, 1}));
         }},
        {"opcode 249: kinds 0 and 2 carry int32s, 1 a text; the first of a key wins",
         {249, 4, 0, 0, 0, 1, 0, 0, 0, 5, 2, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 3, 'x', 0, 1, 0, 0, 1, 'y', 0,
          249, 1, 0, 0, 0, 2, 0, 0, 0, 9, 0},
         [](const MapElementType& r) { EXPECT_EQ(DescribeParams(r), "1=5 2=-1 3='x' "); }},
        {"opcode 249 with no pairs still makes the map", {249, 0, 0},
         [](const MapElementType& r) {
             ASSERT_NE(r.GetShared().get(), nullptr);
             EXPECT_TRUE(r.GetShared()->m_values.empty());
         }},
        {"without opcode 249 no map", {1, 0, 5, 0},
         [](const MapElementType& r) { EXPECT_EQ(r.GetShared().get(), nullptr); }},
        {"unknown opcodes read nothing", {31, 200, 6, 9, 0},
         [](const MapElementType& r) { EXPECT_EQ(r.m_textSize, 9); }},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        const auto decoded = DecodeBytes<MapElementType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.bytes.size()) << c.name;
        EXPECT_TRUE(Warnings().empty()) << c.name;
        SCOPED_TRACE(c.name);
        c.check(*decoded.record);
    }
}

// An outline that cannot be triangulated stays without triangles; the
// record ends there with one warning, the box is still made.
TEST_F(MapElementTypeTest, AnOutlineThatCannotBeCutEndsTheRecord)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int16_t, int16_t>> points;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no point", {}, zun::game::triangulate::TOO_FEW_POINTS},
        {"three points closing on the first", {{0, 0}, {3, 0}, {0, 0}}, zun::game::triangulate::TOO_FEW_POINTS},
        {"first still equal to last", {{0, 0}, {3, 0}, {0, 3}, {0, 0}, {0, 0}}, zun::game::triangulate::FIRST_IS_LAST},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, zun::game::triangulate::NO_AREA},
        {"no ear", {{0, 0}, {0, 2}, {1, 1}, {2, 0}}, zun::game::triangulate::NO_EAR},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        MapElementFields f;
        f.polygon = MapElementPolygonFields{c.points, 0, {}, {}};
        RecordWriter writer;
        Append(writer, f);
        writer.Op(6).U8(2);
        const auto decoded = DecodeBytes<MapElementType>(writer.Finish());
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
        ASSERT_EQ(Warnings().size(), 1u) << c.name;
        EXPECT_NE(Warnings()[0].find(c.reason), std::string::npos) << c.name << ": " << Warnings()[0];
        const MapElementType& r = *decoded.record;
        EXPECT_EQ(r.m_textSize, 0) << c.name;
        ASSERT_NE(r.m_polygon.get(), nullptr) << c.name;
        EXPECT_TRUE(r.m_polygon->m_triangles.empty()) << c.name;
        EXPECT_EQ(r.m_polygon->m_pointValues.size(), c.points.size()) << c.name;
        if (!c.points.empty()) {
            EXPECT_EQ(r.m_polygon->m_min, (std::array<int32_t, 2>{0, 0})) << c.name;
        }
    }
}

TEST_F(MapElementTypeTest, RepeatedListOpcodesReplace)
{
    RecordWriter writer;
    MapElementFields first;
    first.polygon = MapElementPolygonFields{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1, {2, 3}, {}};
    first.variants = MapElementVariants{1, 2, std::nullopt, {5, 6, 7}};
    Append(writer, first);
    MapElementFields second;
    second.polygon = MapElementPolygonFields{{{0, 0}, {2, 0}, {0, 2}}, 4, {}, {9, 9, 9}};
    second.variants = MapElementVariants{3, 4, 8, {1}};
    Append(writer, second);
    const auto decoded = DecodeBytes<MapElementType>(writer.Finish());
    ASSERT_EQ(decoded.status, DataStatus::READY);
    const MapElementType& r = *decoded.record;
    EXPECT_EQ(VectorOf(r.m_variants), (std::vector<int32_t>{1, 8}));
    EXPECT_EQ(r.m_polygon->m_points.size(), 3u);
    EXPECT_TRUE(r.m_polygon->m_colours.empty());
    EXPECT_EQ(VectorOf(r.m_polygon->m_pointValues), (std::vector<int32_t>{9, 9, 9}));
    EXPECT_EQ(std::vector<uint32_t>(r.m_polygon->m_triangles.begin(), r.m_polygon->m_triangles.end()),
              (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(r.m_polygon->m_max, (std::array<int32_t, 2>{2, 2}));
}

TEST_F(MapElementTypeTest, ListsLongerThanTheBytesAreRefused)
{
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"outline", {3, 1, 0, 15, 255, 0, 0, 0, 0, 0}},
        {"polygon colours", {3, 1, 0, 15, 0, 0, 0, 0, 0, 200, 0}},
        {"variants", {3, 1, 0, 26, 0, 0, 0, 0, 200, 0, 0}},
        {"parameters", {3, 1, 0, 249, 200, 0, 0, 0, 0, 0}},
    };
    for (const auto& [name, bytes] : cases) {
        Warnings().clear();
        const auto decoded = DecodeBytes<MapElementType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << name;
        ASSERT_EQ(Warnings().size(), 1u) << name;
        EXPECT_NE(Warnings()[0].find("longer than the bytes left"), std::string::npos) << Warnings()[0];
        EXPECT_EQ(std::string(decoded.record->m_text), "\x01") << name;
        EXPECT_EQ(decoded.record->m_polygon.get(), nullptr) << name;
        EXPECT_EQ(decoded.record->GetShared().get(), nullptr) << name;
    }
}

TEST_F(MapElementTypeTest, ACutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    Append(writer, EveryMapElementField());
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<MapElementType>(writer, &DescribeMapElement,
                                                                               Warnings());
}

// Polygons come from their own pool of 256; the 257th live one from the
// heap, and each goes back where it came from.
TEST_F(MapElementTypeTest, TheTwoHundredFiftySeventhPolygonComesFromTheHeap)
{
    using PolygonPool = zun::MakeUniquePool<MapElementType::Polygon, 256>;
    zun::shareduniquedebug::SharedPoolInfo info;
    PolygonPool::GetUniquePoolInfo(info, false);
    const int64_t inPoolBefore = info.m_numInPool;
    const Bytes bytes = {23, 1, 2, 3, 0};
    {
        std::vector<vmk::shared_ptr<MapElementType>> records;
        for (int32_t id = 0; id < 256 - inPoolBefore; ++id) {
            records.push_back(DecodeBytes<MapElementType>(bytes, id).record);
        }
        PolygonPool::GetUniquePoolInfo(info, false);
        EXPECT_EQ(info.m_numInPool, 256);
        EXPECT_EQ(info.m_liveOverflow, 0);
        records.push_back(DecodeBytes<MapElementType>(bytes, 999).record);
        PolygonPool::GetUniquePoolInfo(info, false);
        EXPECT_EQ(info.m_numInPool, 256);
        EXPECT_EQ(info.m_liveOverflow, 1);
        EXPECT_EQ(records.back()->m_polygon->m_op23Values, (std::array<int32_t, 3>{1, 2, 3}));
    }
    PolygonPool::GetUniquePoolInfo(info, false);
    EXPECT_EQ(info.m_numInPool, inPoolBefore);
    EXPECT_EQ(info.m_liveOverflow, 0);
}

} // namespace
