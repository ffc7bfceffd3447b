#include "libs/game/kestrel5/config/ConfigParamMap.h"
#include "libs/game/kestrel5/config/DBTableType.h"
#include "libs/game/kestrel5/config/QuestType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::BaseVarType;
using zun::game::DBRowType;
using zun::game::DBTableType;
using zun::game::QuestType;
using zun::game::VarValue;
using zun::game::testing_config::DecodeBytes;
using zun::testcontent::Bytes;
using zun::testcontent::ParamEntry;
using zun::testcontent::RecordWriter;

class QuestAndDBTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::string DescribeQuest(const QuestType& r)
{
    std::ostringstream text;
    text << "'" << r.m_text << "' '" << r.m_altText << "' 3:";
    for (const auto& e : r.m_op3Entries) {
        text << "(" << e.id << "," << e.first << "," << e.second << ")";
    }
    text << " 4:" << r.m_op4Entries.size() << " " << r.m_op5Value << " " << r.m_op6Value << " " << r.m_op7Value << " "
         << r.m_op8Flag << " " << r.m_op9Value << " 10:";
    for (const auto& c : r.m_op10Coords) {
        text << "(" << c.level << "," << c.x << "," << c.z << ")";
    }
    text << " 12:(" << r.m_op12Coord.level << "," << r.m_op12Coord.x << "," << r.m_op12Coord.z << ") 13:";
    for (uint16_t id : r.m_op13Ids) {
        text << id << ",";
    }
    text << " 14:";
    for (const auto& p : r.m_op14Pairs) {
        text << "(" << p.first << "," << p.second << ")";
    }
    text << " " << r.m_op15Value << " " << r.m_op17Id << " 18:";
    for (const auto& e : r.m_op18Entries) {
        text << "(" << e.first << "," << e.second << "," << e.third << ",'" << e.text << "')";
    }
    text << " 19:" << r.m_op19Entries.size() << " params:";
    if (r.GetShared().get() != nullptr) {
        for (const auto& [key, value] : r.GetShared()->m_values) {
            text << key << ",";
        }
    }
    return text.str();
}

TEST_F(QuestAndDBTypeTest, QuestFieldsOfTheFormat)
{
    struct Case {
        const char* name;
        RecordWriter record;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({"the text stands in for a missing second text", RecordWriter().Op(1).String("abc", true),
                     "'abc' 'abc' 3: 4:0 0 0 0 0 0 10: 12:(-1,0,0) 13: 14: 0 -1 18: 19:0 params:"});
    // A leading byte other than 0 gives the empty text and is all it reads.
    cases.push_back({"second text with leading byte 1", RecordWriter().Op(1).String("abc", true).Op(2).U8(1).Op(6).U8(9),
                     "'abc' 'abc' 3: 4:0 0 9 0 0 0 10: 12:(-1,0,0) 13: 14: 0 -1 18: 19:0 params:"});
    cases.push_back({"coordinates", RecordWriter().Op(10).U8(2).I32(-1).Raw({0x10, 0x00, 0xC0, 0x05}).Op(12).I32(-1),
                     "'' '' 3: 4:0 0 0 0 0 0 10:(-1,0,0)(1,3,5) 12:(-1,0,0) 13: 14: 0 -1 18: 19:0 params:"});
    cases.push_back({"entries and pairs", RecordWriter().Op(3).U8(1).U16(65535).I32(-1).I32(2).Op(14).U8(2).U8(7).U8(9)
                                              .U8(1).U8(4).Op(13).U8(1).U16(3).Op(18).U8(1).I32(1).I32(-2).I32(3)
                                              .String("x"),
                     "'' '' 3:(65535,-1,2) 4:0 0 0 0 0 0 10: 12:(-1,0,0) 13:3, 14:(7,9)(1,4) 0 -1 18:(1,-2,3,'x') "
                     "19:0 params:"});
    cases.push_back({"lists replaced, 11 and 16 read nothing, values",
                     RecordWriter().Op(3).U8(1).U16(1).I32(1).I32(1).Op(3).U8(0).Op(11).Op(16).Op(5).U16(500).Op(7)
                         .U8(3).Op(8).Op(9).U8(4).Op(15).U16(6).Op(17).BigSmart(40000),
                     "'' '' 3: 4:0 500 0 3 1 4 10: 12:(-1,0,0) 13: 14: 6 40000 18: 19:0 params:"});
    RecordWriter withParams;
    zun::testcontent::AppendParamBlock(withParams, {{0, 9, 1, ""}, {1, 4, 0, "four"}});
    cases.push_back({"parameters", withParams,
                     "'' '' 3: 4:0 0 0 0 0 0 10: 12:(-1,0,0) 13: 14: 0 -1 18: 19:0 params:4,9,"});
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<QuestType>(c.record.Finish());
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(DescribeQuest(*decoded.record), c.expected) << c.name;
    }
    EXPECT_TRUE(Warnings().empty());
}

std::string QuestParams(const QuestType& r)
{
    std::ostringstream text;
    if (r.GetShared().get() != nullptr) {
        for (const auto& [key, value] : r.GetShared()->m_values) {
            text << key << "=" << (value.GetType() == BaseVarType::STRING ? std::string(value.GetString())
                                                                            : std::to_string(value.GetInt()))
                 << " ";
        }
        EXPECT_TRUE(r.GetShared()->m_pending.empty());
    }
    return text.str();
}

// A quest of many parameter blocks whose keys come in descending order,
// with keys met again as texts: the map holds the first pair of each key,
// and decoding grows its storage a few times, not once per block. A block
// that is cut or refused keeps nothing, the blocks before it stay.
TEST_F(QuestAndDBTypeTest, ManyParameterBlocksAreSortedInOnce)
{
    std::map<int32_t, std::string> firsts;
    RecordWriter writer;
    for (const ParamEntry& entry : zun::testcontent::DescendingParamEntries(3000)) {
        firsts.emplace(int32_t(entry.key), entry.kind == 1 ? entry.text : std::to_string(entry.intValue));
        zun::testcontent::AppendParamBlock(writer, {entry});
    }
    std::string expected;
    for (const auto& [key, value] : firsts) {
        expected += std::to_string(key) + "=" + value + " ";
    }
    const Bytes bytes = writer.Finish();
    zun::game::testing_config::Decoded<QuestType> decoded;
    const int64_t allocations =
        zun::testing_support::CountHeapAllocations([&] { decoded = DecodeBytes<QuestType>(bytes); });
    EXPECT_EQ(decoded.status, DataStatus::READY);
    EXPECT_EQ(QuestParams(*decoded.record), expected);
    EXPECT_LE(allocations, 100) << "storage grown per block";

    struct Case {
        const char* name;
        Bytes last; // a third block after two good ones
        const DataStatus* status;
    };
    const Case cases[] = {
        {"cut inside the pairs", {249, 2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}, DataStatus::MISSING},
        {"longer than the bytes left", {249, 3, 0, 0, 0, 1, 0, 0, 0, 5, 0}, DataStatus::MISSING},
        {"a key of the first block again", {249, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0}, DataStatus::READY},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        RecordWriter two;
        zun::testcontent::AppendParamBlock(two, {{0, 9, 90, ""}, {1, 2, 0, "two"}});
        zun::testcontent::AppendParamBlock(two, {{0, 5, 50, ""}});
        Bytes file = two.Body();
        file.insert(file.end(), c.last.begin(), c.last.end());
        const auto withLast = DecodeBytes<QuestType>(file);
        EXPECT_EQ(withLast.status, c.status) << c.name;
        EXPECT_EQ(QuestParams(*withLast.record), "2=two 5=50 9=90 ") << c.name;
        EXPECT_EQ(Warnings().size(), c.status == DataStatus::READY ? 0u : 1u) << c.name;
    }
}

TEST_F(QuestAndDBTypeTest, QuestCutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    writer.Op(1).String("Quest", true).Op(3).U8(2).U16(1).I32(2).I32(3).U16(4).I32(5).I32(6).Op(10).U8(1).I32(7);
    writer.Op(14).U8(1).U8(1).U8(2).Op(18).U8(1).I32(1).I32(2).I32(3).String("t").Op(17).BigSmart(70000);
    zun::testcontent::AppendParamBlock(writer, {{1, 2, 0, "two"}});
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<QuestType>(writer, &DescribeQuest, Warnings());
}

std::string DBValueText(const VarValue& value)
{
    if (value.IsEmpty()) {
        return "-";
    }
    if (value.GetType() == BaseVarType::STRING) {
        return "'" + std::string(value.GetString()) + "'";
    }
    if (value.GetType() == BaseVarType::LONG) {
        return std::to_string(value.GetLong()) + "L";
    }
    return std::to_string(value.GetInt());
}

template <class T>
std::string DBColumns(const vmk::vector<vmk::vector<T>>& columns)
{
    std::ostringstream text;
    for (const auto& column : columns) {
        text << "[";
        for (const T& entry : column) {
            if constexpr (std::is_same_v<T, VarValue>) {
                text << " " << DBValueText(entry);
            } else {
                text << " " << (entry == nullptr ? -1 : entry->id);
            }
        }
        text << " ]";
    }
    return text.str();
}

std::string DescribeTable(const DBTableType& r)
{
    return DBColumns(r.m_columnTypes) + " defaults " + DBColumns(r.m_columnDefaults);
}

std::string DescribeRow(const DBRowType& r)
{
    return DBColumns(r.m_columnTypes) + " values " + DBColumns(r.m_columnValues) + " table " + std::to_string(r.m_tableId);
}

// Type id 0: integer; 36: text; 49: long.
TEST_F(QuestAndDBTypeTest, TableColumns)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no columns", {1, 0, 255, 0}, " defaults "},
        {"types only", {1, 2, 0x01, 1, 36, 255, 0}, "[ ][ 36 ] defaults "},
        {"0x83: types, then defaults; 0x02: types only", {1, 4, 0x83, 2, 0, 36, 2, 0, 0, 0, 5, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 'b', 0,
                                        0x02, 1, 49, 255, 0},
         "[ ][ ][ 49 ][ 0 36 ] defaults [ ][ ][ ][ 5 'a' -1 'b' ]"},
        {"a type count of 0 reads the tuple count only", {1, 1, 0x80, 0, 5, 255, 0}, "[ ] defaults [ ]"},
        {"a column read twice", {1, 1, 0x80, 1, 0, 1, 0, 0, 0, 1, 0x80, 1, 0, 1, 0, 0, 0, 2, 255, 0},
         "[ 0 ] defaults [ 2 ]"},
        // Another count keeps the columns below it; the defaults follow.
        {"a second opcode with fewer columns", {1, 3, 0x80, 1, 0, 1, 0, 0, 0, 7, 0x02, 1, 36, 255, 1, 1, 255, 0},
         "[ 0 ] defaults [ 7 ]"},
        // Other types without defaults drop the defaults read for the former ones.
        {"a column's types read again without defaults",
         {1, 1, 0x80, 1, 0, 1, 0, 0, 0, 3, 0x00, 2, 0, 36, 255, 0}, "[ 0 36 ] defaults [ ]"},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<DBTableType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.bytes.size()) << c.name;
        EXPECT_EQ(DescribeTable(*decoded.record), c.expected) << c.name;
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(QuestAndDBTypeTest, RowColumnsAndTableNumber)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"column 1 only", {3, 2, 1, 2, 0, 36, 1, 0, 0, 0, 9, 'z', 0, 255, 0}, "[ ][ 0 36 ] values [ ][ 9 'z' ] table -1"},
        {"no tuples", {3, 1, 0, 1, 0, 0, 255, 0}, "[ 0 ] values [ ] table -1"},
        {"table 5", {4, 0x05, 0}, " values  table 5"},
        {"table 129", {4, 0x81, 0x01, 0}, " values  table 129"},
        {"all 32 bits", {4, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0}, " values  table -1"},
        {"ten bytes keep the low 32 bits", {4, 0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0},
         " values  table 5"},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<DBRowType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.bytes.size()) << c.name;
        EXPECT_EQ(DescribeRow(*decoded.record), c.expected) << c.name;
    }
    EXPECT_TRUE(Warnings().empty());
}

// A column of many values, then many column opcodes that name no column
// or another one: the big column is neither copied nor moved by them, so
// they allocate next to nothing. An opcode refused after it has read a
// column keeps nothing of it: not the column, not its other count.
TEST_F(QuestAndDBTypeTest, ColumnOpcodesTouchOnlyTheColumnsTheyName)
{
    constexpr uint32_t VALUES = 2000, REPEATS = 1000;
    std::string bigColumn = "[";
    for (uint32_t i = 0; i < VALUES; ++i) {
        bigColumn += " " + std::to_string(i);
    }
    bigColumn += " ]";
    struct Case {
        const char* name;
        bool row;
        RecordWriter record;
        std::string expected;
    };
    // The opcode (3: a row, 1: a table) with two columns: column 0 (a
    // table's with defaults) of VALUES integers; then REPEATS opcodes naming
    // no column; then one naming column 1 only.
    const auto columnOpcodes = [&](uint8_t opcode, uint8_t columnZero, std::initializer_list<uint8_t> columnOne) {
        RecordWriter record;
        record.Op(opcode).U8(2).U8(columnZero).U8(1).Smart(0).Smart(VALUES);
        for (uint32_t i = 0; i < VALUES; ++i) {
            record.I32(int32_t(i));
        }
        record.U8(255);
        for (uint32_t i = 0; i < REPEATS; ++i) {
            record.Op(opcode).U8(2).U8(255);
        }
        record.Op(opcode).U8(2).Raw(columnOne).U8(255);
        return record;
    };
    std::vector<Case> cases;
    cases.push_back({"row", true, columnOpcodes(3, 0, {1, 1, 36, 1, 'x', 0}),
                     "[ 0 ][ 36 ] values " + bigColumn + "[ 'x' ] table -1"});
    cases.push_back({"table", false, columnOpcodes(1, 0x80, {0x01, 1, 36}), "[ 0 ][ 36 ] defaults " + bigColumn + "[ ]"});
    for (Case& c : cases) {
        const Bytes bytes = c.record.Finish();
        std::string described;
        const int64_t allocations = zun::testing_support::CountHeapAllocations([&] {
            if (c.row) {
                const auto decoded = DecodeBytes<DBRowType>(bytes);
                EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
                described = DescribeRow(*decoded.record);
            } else {
                const auto decoded = DecodeBytes<DBTableType>(bytes);
                EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
                described = DescribeTable(*decoded.record);
            }
        });
        EXPECT_EQ(described, c.expected) << c.name;
        EXPECT_LE(allocations, 100) << c.name << ": columns copied per opcode";

        // Fewer columns, a column read, then one at or above the new count.
        Warnings().clear();
        if (c.row) {
            c.record.Op(3).U8(1).U8(0).U8(1).Smart(36).Smart(1).String("y").U8(1);
            const auto decoded = DecodeBytes<DBRowType>(c.record.Finish());
            EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
            EXPECT_EQ(DescribeRow(*decoded.record), c.expected) << c.name;
        } else {
            c.record.Op(1).U8(1).U8(0x80).U8(1).Smart(36).Smart(1).String("y").U8(0x7E);
            const auto decoded = DecodeBytes<DBTableType>(c.record.Finish());
            EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
            EXPECT_EQ(DescribeTable(*decoded.record), c.expected) << c.name;
        }
        EXPECT_EQ(Warnings().size(), 1u) << c.name;
    }
}

TEST_F(QuestAndDBTypeTest, DatabaseContentThatCannotHoldIsRefused)
{
    struct Case {
        const char* name;
        bool row;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"table column at the count", false, {1, 2, 0x02, 0, 255, 0}},
        {"table column 126 of 3", false, {1, 3, 0xFE, 0, 0}},
        {"row column at the count", true, {3, 2, 2, 0, 0, 255, 0}},
        {"values of an unknown type", true, {3, 1, 0, 1, 2, 1, 0, 0, 0, 0, 255, 0}},
        {"tuples longer than the bytes", false, {1, 1, 0x80, 1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 255, 0}},
        {"an endless table number", true, {4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0}},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        Bytes bytes = {4, 0x07};
        if (c.row) {
            bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
            const auto decoded = DecodeBytes<DBRowType>(bytes);
            EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
            EXPECT_EQ(DescribeRow(*decoded.record), " values  table 7") << c.name;
        } else {
            const auto decoded = DecodeBytes<DBTableType>(c.bytes);
            EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
            EXPECT_EQ(DescribeTable(*decoded.record), " defaults ") << c.name;
        }
        EXPECT_EQ(Warnings().size(), 1u) << c.name;
    }
}

TEST_F(QuestAndDBTypeTest, RowCutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    writer.Op(4).Raw({0x81, 0x01}).Op(3).U8(3).U8(2).U8(3).Smart(0).Smart(36).Smart(49).Smart(1).I32(5).String("s");
    writer.Raw({0, 0, 0, 0, 0, 0, 0, 9}).U8(255);
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<DBRowType>(writer, &DescribeRow, Warnings());
}

} // namespace
