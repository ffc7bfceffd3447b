#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::tidemark::testing_support::ConfigTypeTest;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::EnumFields;
using zun::testcontent::InvFields;

using EnumTypeTest = ConfigTypeTest;
using InvTypeTest = ConfigTypeTest;

std::vector<int32_t> KeysOf(const EnumType& record)
{
    return {record.keys.begin(), record.keys.end()};
}

std::vector<std::string> StringsOf(const EnumType& record)
{
    return {record.stringValues.begin(), record.stringValues.end()};
}

TEST_F(EnumTypeTest, WriterFieldsAreTheFormatsBytes)
{
    EnumFields fields;
    fields.keyType = 'i';
    fields.valueType = 's';
    fields.defaultString = "no";
    fields.defaultInt = -2;
    fields.stringEntries = {{7, "x"}};
    fields.intEntries = {{258, 1}};
    const Bytes expected = {1,    'i', 2,    's', 3, 'n', 'o', 0, 4, 0xFF, 0xFF, 0xFF, 0xFE, 5, 0, 1, 0, 0, 0,
                            7,    'x', 0,    6,   0, 1,   0,   0, 1, 2,    0,    0,    0,    1, 0};
    EXPECT_EQ(ConfigRecord(fields), expected);
}

TEST_F(EnumTypeTest, RecordsDecodeFromTheirFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        uint16_t keyType, valueType;
        const char* defaultString;
        int32_t defaultInt;
        std::vector<int32_t> keys;
        std::vector<int32_t> intValues;
        std::vector<std::string> stringValues;
    };
    EnumFields strings;
    strings.keyType = 'i';
    strings.valueType = 's';
    strings.defaultString = "none";
    strings.stringEntries = {{3, "three"}, {-1, ""}};
    EnumFields ints;
    ints.defaultInt = 9;
    ints.intEntries = {{5, 50}, {6, 60}, {5, 51}};
    const Case cases[] = {
        {"only 0", {0}, 0, 0, "null", 0, {}, {}, {}},
        {"strings", ConfigRecord(strings), 'i', 's', "none", 0, {3, -1}, {}, {"three", ""}},
        {"integers with a repeated key", ConfigRecord(ints), 0, 0, "null", 9, {5, 6, 5}, {50, 60, 51}, {}},
        {"opcode 5 with n = 0", {5, 0, 0, 0}, 0, 0, "null", 0, {}, {}, {}},
        {"5 then 6: the integers replace the strings",
         {5, 0, 1, 0, 0, 0, 1, 'a', 0, 6, 0, 1, 0, 0, 0, 2, 0, 0, 0, 20, 0}, 0, 0, "null", 0, {2}, {20}, {}},
        {"6 then 5: the strings replace the integers",
         {6, 0, 1, 0, 0, 0, 2, 0, 0, 0, 20, 5, 0, 1, 0, 0, 0, 1, 'a', 0, 0}, 0, 0, "null", 0, {1}, {}, {"a"}},
        {"code-page bytes", {3, 0xE9, 0x80, 0, 5, 0, 1, 0, 0, 0, 4, 0xE9, 0, 0}, 0, 0, "\xC3\xA9\xE2\x82\xAC", 0, {4},
         {}, {"\xC3\xA9"}},
        {"undefined opcodes read nothing", {9, 200, 1, 'k', 0}, 'k', 0, "null", 0, {}, {}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_archive.Add(ConfigGroups::ENUM, int32_t(i), cases[i].file);
    }
    OpenAll();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const vmk::shared_ptr<EnumType> record = EnumType::Get(int32_t(i));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->keyType, c.keyType);
        EXPECT_EQ(record->valueType, c.valueType);
        EXPECT_EQ(record->defaultString, c.defaultString);
        EXPECT_EQ(record->defaultInt, c.defaultInt);
        EXPECT_EQ(KeysOf(*record), c.keys);
        EXPECT_EQ(record->GetSize(), int32_t(c.keys.size()));
        EXPECT_EQ(std::vector<int32_t>(record->intValues.begin(), record->intValues.end()), c.intValues);
        EXPECT_EQ(StringsOf(*record), c.stringValues);
        EXPECT_EQ(EnumType::Get(int32_t(i)).get(), record.get());
    }
    // An id without a file.
    const vmk::shared_ptr<EnumType> absent = EnumType::Get(100);
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->GetSize(), 0);
    EXPECT_EQ(absent->defaultString, "null");
    EXPECT_EQ(absent->GetStringValue(0), "null");
    EXPECT_EQ(EnumType::Get(100).get(), absent.get());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EnumTypeTest, LookupsTakeTheFirstEqualKeyOrTheDefault)
{
    EnumType ints(1);
    ints.keyType = 'i';
    ints.valueType = 'i';
    ints.defaultInt = -1;
    ints.defaultString = "dflt";
    ints.keys = {5, 6, 5};
    ints.intValues = {50, 60, 51};
    ints.count = 3;
    EnumType strings(2);
    strings.keyType = 'i';
    strings.valueType = 's';
    strings.defaultInt = -7;
    strings.keys = {5};
    strings.stringValues = {"five"};
    strings.count = 1;

    struct Case {
        const EnumType* pRecord;
        uint16_t keyType, valueType;
        int32_t key;
        int32_t intValue;
        const char* stringValue;
    };
    const Case cases[] = {
        {&ints, 'i', 'i', 5, 50, "dflt"},   // the first of the repeated key
        {&ints, 'i', 'i', 6, 60, "dflt"},
        {&ints, 'i', 'i', 7, -1, "dflt"},   // no such key
        {&ints, 'o', 'i', 5, -1, "dflt"},   // another key type
        {&ints, 'i', 's', 5, -1, "dflt"},   // another value type
        {&strings, 'i', 's', 5, -7, "five"}, // an integer asked of a string entry
        {&strings, 'i', 's', 6, -7, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pRecord->valueType << " key " << c.key << " as " << char(c.keyType)
                                        << char(c.valueType));
        EXPECT_EQ(c.pRecord->GetIntValue(c.keyType, c.valueType, c.key), c.intValue);
        EXPECT_EQ(c.pRecord->GetStringValue(c.keyType, c.valueType, c.key), c.stringValue);
    }
    EXPECT_EQ(ints.GetIntValue(5), 50);
    EXPECT_EQ(ints.GetStringValue(5), "dflt") << "a string asked of an integer entry";
    EXPECT_EQ(strings.GetStringValue(5), "five");
}

TEST_F(EnumTypeTest, ListsCutByTheEndOfTheBytesKeepWholeEntries)
{
    // Three entries declared, the third cut inside its value.
    const Bytes ints = {0, 3, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 3, 0, 0};
    const Bytes strings = {0, 3, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 2, 'b', 0, 0, 0, 0, 3, 'c'};
    {
        EnumType record(0);
        CheckedPacket packet(ints.data(), ints.size());
        record.DecodeOpcode(packet, 6);
        EXPECT_TRUE(packet.HasFailed());
        EXPECT_EQ(KeysOf(record), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(record.count, 2);
        EXPECT_EQ(record.intValues.size(), 2u);
    }
    {
        EnumType record(0);
        CheckedPacket packet(strings.data(), strings.size());
        record.DecodeOpcode(packet, 5);
        EXPECT_EQ(KeysOf(record), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(record.count, 2);
        EXPECT_EQ(StringsOf(record), (std::vector<std::string>{"a", "b"}));
    }
}

TEST_F(InvTypeTest, SizesDecodeFromTheirFiles)
{
    struct Case {
        Bytes file;
        int32_t size;
    };
    InvFields fields;
    fields.size = 28;
    const Case cases[] = {
        {{0}, 0},
        {{1, 2, 0x00, 0x1C, 0}, 28},  // opcode 1 reads nothing
        {{2, 0xFF, 0xFF, 0}, 65535},
        {{2, 0, 1, 2, 0, 2, 0}, 2},   // the last one wins
        {ConfigRecord(fields), 28},
    };
    EXPECT_EQ(ConfigRecord(fields), (Bytes{2, 0x00, 0x1C, 0}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_archive.Add(ConfigGroups::INV, int32_t(i), cases[i].file);
    }
    OpenAll();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(InvType::Get(int32_t(i))->size, cases[i].size);
    }
    EXPECT_EQ(InvType::Get(50)->size, 0);
    EXPECT_EQ(InvType::Get(50).get(), InvType::Get(50).get());

    // The decode loop by itself.
    const Bytes cut = {2, 0x01};
    CheckedPacket packet(cut.data(), cut.size());
    InvType record(0);
    EXPECT_FALSE(InvType::Decode(packet, record));
}

TEST_F(InvTypeTest, AGroupHeldBackGivesDefaultsUntilItArrives)
{
    m_archive.Add(ConfigGroups::INV, 3, {2, 0, 12, 0}).HoldBack(ConfigGroups::INV);
    OpenAll();
    const vmk::shared_ptr<InvType> early = InvType::Get(3);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->size, 0);
    m_archive.Release(ConfigGroups::INV);
    const vmk::shared_ptr<InvType> late = InvType::Get(3);
    EXPECT_EQ(late->size, 12);
    EXPECT_EQ(InvType::Get(3).get(), late.get());
}

} // namespace
