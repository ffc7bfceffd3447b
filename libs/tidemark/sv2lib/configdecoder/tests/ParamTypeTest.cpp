#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/HeapPeakMeter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::tidemark::testing_support::ConfigTypeTest;
using zun::testcontent::AppendParamTable;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::ParamEntry;
using zun::testcontent::ParamSetFields;
using zun::testcontent::ParamTypeFields;

using ParamTypeTest = ConfigTypeTest;
using ParamSetTypeTest = ConfigTypeTest;

Bytes TableOf(const std::vector<ParamEntry>& entries)
{
    Bytes bytes;
    AppendParamTable(bytes, entries);
    return bytes;
}

TEST_F(ParamTypeTest, RecordsDecodeFromTheirFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        uint16_t type;
        int32_t defaultInt;
        const char* defaultString;
        bool defaultFlag;
    };
    ParamTypeFields all;
    all.typeByte = 's';
    all.defaultInt = 0x01020304;
    all.clearDefaultFlag = true;
    all.defaultString = "d";
    const Case cases[] = {
        {"every opcode", ConfigRecord(all), 's', 0x01020304, "d", false},
        {"3 reads nothing before 2", {3, 2, 0, 0, 0, 5, 0}, 0, 5, "", true},
        {"type byte 0", {1, 0, 0}, 0, 0, "", true},
        {"a code-page type byte", {1, 0x80, 0}, 0x20AC, 0, "", true},
        {"a code-page default", {5, 0xE9, 0, 0}, 0, 0, "\xC3\xA9", true},
    };
    EXPECT_EQ(ConfigRecord(all), (Bytes{1, 's', 2, 1, 2, 3, 4, 4, 5, 'd', 0, 0}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_archive.Add(ConfigGroups::PARAM, int32_t(i), cases[i].file);
    }
    OpenAll();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const vmk::shared_ptr<ParamType> record = ParamType::Get(int32_t(i));
        EXPECT_EQ(record->type, c.type);
        EXPECT_EQ(record->IsString(), c.type == 's');
        EXPECT_EQ(record->defaultInt, c.defaultInt);
        EXPECT_EQ(record->defaultString, c.defaultString);
        EXPECT_EQ(record->defaultFlag, c.defaultFlag);
    }
    // An absent type: an integer parameter of default 0, cached.
    const vmk::shared_ptr<ParamType> absent = ParamType::Get(77);
    EXPECT_FALSE(absent->IsString());
    EXPECT_EQ(absent->defaultInt, 0);
    EXPECT_EQ(absent->defaultString, "");
    EXPECT_EQ(ParamType::Get(77).get(), absent.get());
}

TEST_F(ParamTypeTest, TablesDecodeEntryByEntry)
{
    struct Case {
        const char* what;
        Bytes bytes;
        uint64_t consumed;
        bool failed;
        // id, isString, intValue, stringValue
        std::vector<std::tuple<int32_t, bool, int32_t, std::string>> entries;
    };
    const Case cases[] = {
        {"count 0", {0, 1, 2}, 1, false, {}},
        {"a string and an integer",
         TableOf({{1, 0x010203, 0, "t\xC3\xA9"}, {0, 0xFFFFFF, -5, ""}}),
         16, false, {{0x010203, true, 0, "t\xC3\xA9"}, {0xFFFFFF, false, -5, ""}}},
        {"kind 2 is an integer", {1, 2, 0, 0, 9, 0, 0, 0, 1}, 9, false, {{9, false, 1, ""}}},
        {"a repeated id: the later kind and value, the other field kept",
         TableOf({{1, 4, 0, "s"}, {0, 4, 8, ""}}), 15, false, {{4, false, 8, "s"}}},
        {"cut inside the second entry: the first is kept", {2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 2, 0}, 14, true,
         {{1, false, 7, ""}}},
        {"a string without its 0", {1, 1, 0, 0, 1, 'a'}, 6, true, {}},
    };
    EXPECT_EQ(TableOf({{1, 0x010203, 0, "t\xC3\xA9"}, {0, 0xFFFFFF, -5, ""}}),
              (Bytes{2, 1, 1, 2, 3, 't', 0xE9, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamTable table;
        CheckedPacket packet(c.bytes.data(), c.bytes.size());
        DecodeParamTable(packet, table);
        EXPECT_EQ(packet.HasFailed(), c.failed);
        EXPECT_EQ(packet.GetPos(), c.consumed);
        ASSERT_EQ(table.size(), c.entries.size());
        size_t i = 0;
        for (const auto& [id, value] : table) {
            const auto& [expectedId, isString, intValue, stringValue] = c.entries[i++];
            EXPECT_EQ(id, expectedId);
            EXPECT_EQ(value.isString, isString);
            EXPECT_EQ(value.intValue, intValue);
            EXPECT_EQ(std::string(value.stringValue), stringValue);
        }
    }
}

TEST_F(ParamSetTypeTest, SetsMergeTheirTablesAndAnswerLookups)
{
    ParamSetFields two;
    two.tables = {{{0, 1, 10, ""}, {1, 2, 0, "two"}}, {{0, 1, 11, ""}, {0, 3, 30, ""}}};
    m_archive.Add(ConfigGroups::PARAM_SET, 0, {0});
    m_archive.Add(ConfigGroups::PARAM_SET, 1, ConfigRecord(two));
    m_archive.Add(ConfigGroups::PARAM_SET, 2, {7, 249, 1, 0, 0, 0, 5, 0, 0, 0, 55, 0});
    OpenAll();

    const vmk::shared_ptr<ParamSetType> empty = ParamSetType::Get(0);
    EXPECT_EQ(empty->id, 0);
    EXPECT_TRUE(empty->params.empty());
    EXPECT_EQ(GetIntParam(*empty, 1, -3), -3);

    const vmk::shared_ptr<ParamSetType> merged = ParamSetType::Get(1);
    EXPECT_EQ(merged->id, 1);
    EXPECT_EQ(merged->params.size(), 3u);
    EXPECT_EQ(GetIntParam(*merged, 1, -1), 11) << "the later value";
    EXPECT_EQ(GetStringParam(*merged, 2, "d"), "two");
    EXPECT_EQ(GetIntParam(*merged, 3, -1), 30);
    EXPECT_EQ(GetIntParam(*merged, 4, -1), -1);
    EXPECT_EQ(GetStringParam(*merged, 4, "d"), "d");
    EXPECT_EQ(GetIntParam(*merged, 1 << 24 | 1, -9), -9) << "ids above 24 bits are never stored";

    EXPECT_EQ(GetIntParam(*ParamSetType::Get(2), 5, 0), 55) << "opcode 7 carries no payload";

    const vmk::shared_ptr<ParamSetType> absent = ParamSetType::Get(40);
    EXPECT_EQ(absent->id, 40);
    EXPECT_TRUE(absent->params.empty());
    EXPECT_TRUE(Warnings().empty());
}

// A record of many tables whose ids come in descending order, with ids met
// again as the other kind: the table holds what the rule gives (the later
// kind and value, the other field kept), and decoding it grows its storage
// a few times, not once per table.
TEST_F(ParamSetTypeTest, ARecordOfManyTablesIsSortedOnce)
{
    // id -> isString, intValue, stringValue: the rule, entry by entry.
    std::map<int32_t, std::tuple<bool, int32_t, std::string>> expected;
    ParamSetFields fields;
    for (const ParamEntry& entry : zun::testcontent::DescendingParamEntries(3000)) {
        auto& [isString, intValue, stringValue] = expected[int32_t(entry.key)];
        isString = entry.kind == 1;
        if (isString) {
            stringValue = entry.text;
        } else {
            intValue = entry.intValue;
        }
        fields.tables.push_back({entry});
    }
    const Bytes file = ConfigRecord(fields);

    ParamSetType record(5);
    CheckedPacket packet(file.data(), file.size());
    ConfigRecordDecodeResult result;
    const int64_t allocations =
        zun::testing_support::CountHeapAllocations([&] { result = DecodeConfigRecord(record, packet); });
    ASSERT_TRUE(result.IsComplete());
    EXPECT_EQ(packet.GetPos(), file.size());
    // The entries take a few doublings and a sort (the texts fit their
    // small-string storage).
    EXPECT_LE(allocations, 100) << "storage grown per table";

    ASSERT_EQ(record.params.size(), expected.size());
    auto it = expected.begin();
    for (const auto& [id, value] : record.params) {
        const auto& [isString, intValue, stringValue] = it->second;
        SCOPED_TRACE(id);
        EXPECT_EQ(id, it->first);
        EXPECT_EQ(value.isString, isString);
        EXPECT_EQ(value.intValue, intValue);
        EXPECT_EQ(std::string(value.stringValue), stringValue);
        ++it;
    }
}

TEST_F(ParamSetTypeTest, TheWrongKindGivesTheDefaultWarnedOncePerRecordAndParameter)
{
    ParamSetType first(901);
    first.params[1] = ParamValue{0, "text", true};
    first.params[2] = ParamValue{5, "", false};
    ParamSetType second(902);
    second.params = first.params;

    EXPECT_EQ(GetIntParam(first, 1, -1), -1);
    EXPECT_EQ(GetIntParam(first, 1, -2), -2);
    EXPECT_EQ(GetStringParam(first, 2, "d"), "d");
    EXPECT_EQ(GetStringParam(first, 2, "d"), "d");
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_NE(Warnings()[0].find("group 34 record 901: parameter 1"), std::string::npos) << Warnings()[0];
    EXPECT_EQ(GetIntParam(second, 1, 0), 0);
    EXPECT_EQ(Warnings().size(), 3u) << "another record";
    // The right kind still answers.
    EXPECT_EQ(GetStringParam(first, 1, "d"), "text");
    EXPECT_EQ(GetIntParam(second, 2, 0), 5);
    EXPECT_EQ(Warnings().size(), 3u);
}

TEST_F(ParamTypeTest, AScriptReadsTheKindAndDefaultItsTypeDeclares)
{
    ParamTypeFields text;
    text.typeByte = 's';
    text.defaultString = "none";
    m_archive.Add(ConfigGroups::PARAM, 20, ConfigRecord(text));
    ParamSetFields set;
    set.tables = {{{1, 20, 0, "given"}}};
    m_archive.Add(ConfigGroups::PARAM_SET, 3, ConfigRecord(set));
    OpenAll();

    // The script machine's read of (set, parameter).
    auto read = [](int32_t setId, int32_t paramId) -> std::string {
        const vmk::shared_ptr<ParamType> type = ParamType::Get(paramId);
        const vmk::shared_ptr<ParamSetType> record = ParamSetType::Get(setId);
        if (type->IsString()) {
            return std::string(GetStringParam(*record, paramId, type->defaultString));
        }
        return std::to_string(GetIntParam(*record, paramId, type->defaultInt));
    };
    EXPECT_EQ(read(3, 20), "given");
    EXPECT_EQ(read(4, 20), "none");
    EXPECT_EQ(read(3, 21), "0") << "an absent type is an integer of default 0";
}

TEST_F(ParamSetTypeTest, HitsAllocateNothing)
{
    ParamSetFields set;
    set.tables = {{{0, 1, 10, ""}, {1, 2, 0, "a text longer than a small string"}}};
    for (int32_t id = 0; id < 64; ++id) {
        m_archive.Add(ConfigGroups::PARAM_SET, id, ConfigRecord(set));
        m_archive.Add(ConfigGroups::ENUM, id, {6, 0, 1, 0, 0, 0, 1, 0, 0, 0, uint8_t(id), 0});
    }
    OpenAll();
    for (int32_t id = 0; id < 64; ++id) {
        ParamSetType::Get(id);
        EnumType::Get(id);
    }
    int64_t sum = 0;
    zun::testing_support::HeapPeakMeter meter;
    for (int32_t id = 63; id >= 0; --id) {
        sum += GetIntParam(*ParamSetType::Get(id), 1, 0) + EnumType::Get(id)->GetIntValue(1);
    }
    meter.Stop();
    EXPECT_EQ(meter.GetPeakBytes(), 0);
    EXPECT_EQ(sum, 64 * 10 + 63 * 64 / 2);
}

} // namespace
