#include "libs/game/kestrel5/config/EnumType.h"
#include "libs/game/kestrel5/config/ParamType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "tests/support/HeapPeakMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::BaseVarType;
using zun::game::EnumType;
using zun::game::ParamType;
using zun::game::ScriptVarType;
using zun::game::VarValue;
using zun::game::testing_config::DecodeBytes;
using zun::testcontent::Bytes;
using zun::testcontent::RecordWriter;

class ParamAndEnumTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

// Legacy character 'i' and id 0: the integer type; 's' and id 36: text.
constexpr uint8_t INT_CHAR = 'i';
constexpr uint8_t UNKNOWN_CHAR = 1;

TEST_F(ParamAndEnumTypeTest, ParamFieldsOfTheFormat)
{
    ASSERT_EQ(ScriptVarType::FromLegacyChar(UNKNOWN_CHAR), nullptr);
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t typeId;  // -1: null
        int32_t defaultInt;
        std::string defaultString;
        bool flag;
    };
    const std::vector<Case> cases = {
        {"character, then id: the id decides", {1, INT_CHAR, 101, 36, 0}, 36, 0, "", true},
        {"id, then character: the character decides", {101, 36, 1, INT_CHAR, 0}, 0, 0, "", true},
        {"two-byte id", {101, 0x80, 0x05, 0}, 5, 0, "", true},
        {"one-byte id 127", {101, 0x7F, 0}, 127, 0, "", true},
        {"unknown character", {1, INT_CHAR, 1, UNKNOWN_CHAR, 0}, -1, 0, "", true},
        {"unknown id", {101, 2, 0}, -1, 0, "", true},
        {"values, and opcode 3 reads nothing", {2, 0xFF, 0xFF, 0xFF, 0xFE, 3, 5, 'a', 'b', 0, 4, 5, 0, 0}, -1, -2,
         "", false},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<ParamType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.bytes.size()) << c.name;
        const ParamType& r = *decoded.record;
        EXPECT_EQ(r.m_type == nullptr ? -1 : r.m_type->id, c.typeId) << c.name;
        EXPECT_EQ(r.m_defaultInt, c.defaultInt) << c.name;
        EXPECT_EQ(std::string(r.m_defaultString), c.defaultString) << c.name;
        EXPECT_EQ(r.m_flag, c.flag) << c.name;
    }
    EXPECT_TRUE(Warnings().empty());
}

std::string EnumEntryText(const VarValue& value)
{
    if (value.IsEmpty()) {
        return "-";
    }
    if (value.GetType() == BaseVarType::STRING) {
        return "'" + std::string(value.GetString()) + "'";
    }
    return std::to_string(value.GetInt());
}

std::string DescribeEnum(const EnumType& r)
{
    std::ostringstream text;
    text << (r.m_keyType ? r.m_keyType->id : -1) << " " << (r.m_valueType ? r.m_valueType->id : -1) << " "
         << EnumEntryText(r.m_defaultInt) << " " << EnumEntryText(r.m_defaultString) << " n" << r.m_entryCount << " {";
    std::vector<std::pair<int32_t, std::string>> sparse;
    for (const auto& [key, value] : r.m_entries) {
        sparse.emplace_back(key.GetInt(), EnumEntryText(value));
    }
    std::sort(sparse.begin(), sparse.end());
    for (const auto& [key, value] : sparse) {
        text << key << ":" << value << " ";
    }
    text << "} [";
    for (int32_t index = 0; index < r.m_denseSize; ++index) {
        text << " " << EnumEntryText(r.GetDenseValue(index));
    }
    text << " ]";
    return text.str();
}

TEST_F(ParamAndEnumTypeTest, EnumEntries)
{
    struct Case {
        const char* name;
        RecordWriter record;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({"types and defaults", RecordWriter().Op(1).U8(INT_CHAR).Op(102).Smart(36).Op(3).String("none")
                                               .Op(4).I32(-7),
                     "0 36 -7 'none' n0 {} [ ]"});
    cases.push_back({"a repeated key keeps the later value", RecordWriter().Op(6).U16(2).I32(7).I32(1).I32(7).I32(2),
                     "-1 -1 - - n2 {7:2 } [ ]"});
    cases.push_back({"sparse opcodes add up; the count is the last",
                     RecordWriter().Op(5).U16(1).I32(1).String("a").Op(6).U16(2).I32(2).I32(20).I32(3).I32(30)
                         .Op(5).U16(0),
                     "-1 -1 - - n0 {1:'a' 2:20 3:30 } [ ]"});
    cases.push_back({"dense: unset elements stay empty", RecordWriter().Op(7).U16(3).U16(1).U16(1).String("b"),
                     "-1 -1 - - n1 {} [ - 'b' - ]"});
    // A second dense opcode of another size rebuilds the array.
    cases.push_back({"dense again, other size", RecordWriter().Op(8).U16(3).U16(1).U16(2).I32(5).Op(8).U16(1)
                                                     .U16(1).U16(0).I32(9),
                     "-1 -1 - - n1 {} [ 9 ]"});
    cases.push_back({"dense size 0", RecordWriter().Op(8).U16(2).U16(0).Op(8).U16(0).U16(0),
                     "-1 -1 - - n0 {} [ ]"});
    cases.push_back({"opcode 9 reads nothing", RecordWriter().Op(9).Op(4).I32(1), "-1 -1 1 - n0 {} [ ]"});
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<EnumType>(c.record.Finish());
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(DescribeEnum(*decoded.record), c.expected) << c.name;
    }
    EXPECT_TRUE(Warnings().empty());
}

// The dense entries hold what the bytes list, whatever size they declare:
// a declared size of 65,535 with no entry, or with one entry near the end
// given again and again, takes next to no memory; the slots read as
// before.
TEST_F(ParamAndEnumTypeTest, DenseEntriesTakeTheMemoryOfTheirListedSlots)
{
    DecodeBytes<EnumType>({0}); // the record pool's own storage
    struct Case {
        const char* name;
        RecordWriter record;
        int32_t size;
        std::vector<std::pair<int32_t, std::string>> listed; // every other slot empty
    };
    std::vector<Case> cases;
    cases.push_back({"a large size without entries", RecordWriter().Op(7).U16(65535).U16(0), 65535, {}});
    RecordWriter repeated;
    for (int32_t i = 0; i < 2000; ++i) {
        repeated.Op(8).U16(65535).U16(1).U16(65534).I32(i);
    }
    cases.push_back({"one entry near the end, 2000 times", repeated, 65535, {{65534, "1999"}}});
    cases.push_back({"indices out of order, one twice: the later value",
                     RecordWriter().Op(8).U16(40000).U16(3).U16(30000).I32(3).U16(10).I32(1).U16(30000).I32(4), 40000,
                     {{10, "1"}, {30000, "4"}}});
    for (const Case& c : cases) {
        const Bytes bytes = c.record.Finish();
        zun::testing_support::HeapPeakMeter meter;
        const auto decoded = DecodeBytes<EnumType>(bytes);
        meter.Stop();
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        // The packet's copy of the bytes, and little more.
        EXPECT_LE(meter.GetPeakBytes(), int64_t(bytes.size()) + (4 << 10)) << c.name;
        const EnumType& r = *decoded.record;
        EXPECT_EQ(r.m_denseSize, c.size) << c.name;
        std::vector<std::pair<int32_t, std::string>> listed;
        for (const EnumType::DenseEntry& entry : r.m_denseEntries) {
            listed.emplace_back(entry.index, EnumEntryText(entry.value));
            EXPECT_EQ(&r.GetDenseValue(entry.index), &entry.value) << c.name;
        }
        EXPECT_EQ(listed, c.listed) << c.name;
        for (int32_t index : {-1, 0, 9, 11, c.size - 1, c.size, 70000}) {
            const bool isListed =
                std::any_of(listed.begin(), listed.end(), [&](const auto& entry) { return entry.first == index; });
            EXPECT_EQ(r.GetDenseValue(index).IsEmpty(), !isListed) << c.name << " slot " << index;
        }
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ParamAndEnumTypeTest, EnumContentThatCannotHoldIsRefused)
{
    struct Case {
        const char* name;
        RecordWriter record;
    };
    std::vector<Case> cases;
    cases.push_back({"dense index at the size", RecordWriter().Op(8).U16(2).U16(1).U16(2).I32(5)});
    cases.push_back({"dense list longer than the bytes", RecordWriter().Op(7).U16(60000).U16(60000)});
    cases.push_back({"sparse list longer than the bytes", RecordWriter().Op(6).U16(60000).I32(1)});
    for (const Case& c : cases) {
        Warnings().clear();
        Bytes bytes = {4, 0, 0, 0, 1};
        bytes.insert(bytes.end(), c.record.Body().begin(), c.record.Body().end());
        bytes.insert(bytes.end(), {4, 0, 0, 0, 3, 0});
        const auto decoded = DecodeBytes<EnumType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
        EXPECT_EQ(Warnings().size(), 1u) << c.name;
        EXPECT_EQ(DescribeEnum(*decoded.record), "-1 -1 1 - n0 {} [ ]") << c.name;
    }
}

TEST_F(ParamAndEnumTypeTest, EnumCutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    writer.Op(1).U8(INT_CHAR).Op(3).String("dflt").Op(5).U16(2).I32(1).String("a").I32(2).String("b");
    writer.Op(8).U16(4).U16(2).U16(0).I32(5).U16(3).I32(6).Op(101).Smart(200);
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<EnumType>(writer, &DescribeEnum, Warnings());
}

} // namespace
