#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ConfigTypeTest;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::VarBitFields;
using zun::testcontent::VarClientFields;
using zun::testcontent::VarPlayerFields;

using VarBitTypeTest = ConfigTypeTest;
using VarPlayerTypeTest = ConfigTypeTest;

VarBitType Bits(int32_t low, int32_t high)
{
    VarBitType record(0);
    record.lowBit = low;
    record.highBit = high;
    return record;
}

TEST_F(VarBitTypeTest, FieldsReadAndWriteOnlyTheirBits)
{
    struct Case {
        int32_t low, high;
        int32_t variable;
        int32_t read;
        int32_t written; // a write to `variable`
        int32_t result;
    };
    const Case cases[] = {
        {0, 31, 0x12345678, 0x12345678, -1, -1},            // the whole variable
        {0, 31, INT32_MIN, INT32_MIN, 5, 5},
        {4, 7, 0x1234, 3, 9, 0x1294},
        {4, 7, 0x1234, 3, 0x1F, 0x12F4},                    // wider than the field: its low bits
        {4, 11, 0x1234, 0x23, 0, 0x1004},
        {31, 31, -1, 1, 0, INT32_MAX},                      // bit 31 of a negative value
        {31, 31, INT32_MIN, 1, 1, INT32_MIN},
        {30, 31, INT32_MIN, 2, 3, int32_t(0xC0000000)},
        {0, 30, -1, INT32_MAX, 0, INT32_MIN},
        {0, 0, 0x10, 0, -1, 0x11},
        {5, 5, 0x20, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.low << ".." << c.high << " of " << std::hex << c.variable);
        const VarBitType record = Bits(c.low, c.high);
        EXPECT_TRUE(record.IsValid());
        EXPECT_EQ(record.Read(c.variable), c.read);
        EXPECT_EQ(record.Write(c.variable, c.written), c.result);
    }
    // Ranges without a mask are empty fields.
    for (const auto& [low, high] : {std::pair{5, 4}, {0, 32}, {31, 200}, {40, 50}, {255, 255}}) {
        SCOPED_TRACE(testing::Message() << low << ".." << high);
        const VarBitType record = Bits(low, high);
        EXPECT_FALSE(record.IsValid());
        EXPECT_EQ(record.Read(-1), 0);
        EXPECT_EQ(record.Write(0x1234, -1), 0x1234);
    }
    EXPECT_EQ(VarBitType::GetMask(0), 1u);
    EXPECT_EQ(VarBitType::GetMask(7), 255u);
    EXPECT_EQ(VarBitType::GetMask(30), 0x7FFFFFFFu);
    EXPECT_EQ(VarBitType::GetMask(31), 0xFFFFFFFFu);
}

TEST_F(VarBitTypeTest, RecordsDecodeAndInvalidRangesAreReportedOncePerId)
{
    VarBitFields fields;
    fields.range = VarBitFields::Range{0x1234, 4, 7};
    EXPECT_EQ(ConfigRecord(fields), (Bytes{1, 0x12, 0x34, 4, 7, 0}));
    m_archive.Add(ConfigGroups::VAR_BIT, 0, ConfigRecord(fields));
    m_archive.Add(ConfigGroups::VAR_BIT, 1, {1, 0, 1, 0, 2, 1, 0xFF, 0xFF, 3, 9, 0}); // the second triple
    m_archive.Add(ConfigGroups::VAR_BIT, 2, {1, 0, 5, 9, 8, 0});
    m_archive.Add(ConfigGroups::VAR_BIT, 3, {1, 0, 5, 0, 32, 0});
    OpenAll();

    const vmk::shared_ptr<VarBitType> first = VarBitType::Get(0);
    EXPECT_EQ(first->baseVar, 0x1234);
    EXPECT_EQ(first->lowBit, 4);
    EXPECT_EQ(first->highBit, 7);
    const vmk::shared_ptr<VarBitType> twice = VarBitType::Get(1);
    EXPECT_EQ(twice->baseVar, 0xFFFF);
    EXPECT_EQ(twice->lowBit, 3);
    EXPECT_EQ(twice->highBit, 9);
    const vmk::shared_ptr<VarBitType> absent = VarBitType::Get(500);
    EXPECT_EQ(absent->baseVar, 0);
    EXPECT_EQ(absent->lowBit, 0);
    EXPECT_EQ(absent->highBit, 0);
    EXPECT_TRUE(Warnings().empty());

    EXPECT_EQ(VarBitType::Get(2)->Read(-1), 0);
    EXPECT_EQ(VarBitType::Get(3)->Read(-1), 0);
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_NE(Warnings()[0].find("var-bit 2: bits 9 to 8"), std::string::npos) << Warnings()[0];
    // Evicted and decoded again: not reported again.
    for (int32_t id = 100; id < 170; ++id) {
        VarBitType::Get(id);
    }
    EXPECT_EQ(VarBitType::Get(2)->Read(-1), 0);
    EXPECT_EQ(Warnings().size(), 2u);
}

TEST_F(VarPlayerTypeTest, GettersAnswerByTheArchivesAnswer)
{
    VarPlayerFields code;
    code.clientCode = 7;
    VarClientFields persistent;
    persistent.persistent = true;
    EXPECT_EQ(ConfigRecord(code), (Bytes{5, 0, 7, 0}));
    EXPECT_EQ(ConfigRecord(persistent), (Bytes{2, 0}));
    m_archive.Add(ConfigGroups::VAR_PLAYER, 0, ConfigRecord(code));
    m_archive.Add(ConfigGroups::VAR_PLAYER, 1, {0});
    m_archive.Add(ConfigGroups::VAR_PLAYER, 2, {9, 5, 0xFF, 0xFF, 0});
    m_archive.Add(ConfigGroups::VAR_CLIENT, 0, {7, 2, 0});
    m_archive.Add(ConfigGroups::VAR_CLIENT, 1, {0});
    m_archive.Add(ConfigGroups::VAR_CLIENT_STRING, 0, ConfigRecord(persistent));
    OpenAll();

    // Ready.
    EXPECT_EQ(VarPlayerType::Get(0)->clientCode, 7);
    EXPECT_EQ(VarPlayerType::Get(1)->clientCode, 0);
    EXPECT_EQ(VarPlayerType::Get(2)->clientCode, 0xFFFF);
    EXPECT_EQ(VarPlayerType::Get(0).get(), VarPlayerType::Get(0).get());
    EXPECT_TRUE(VarClientType::Get(0)->persistent) << "opcode 7 carries no payload";
    EXPECT_FALSE(VarClientType::Get(1)->persistent);
    EXPECT_TRUE(VarClientStringType::Get(0)->persistent);
    // Missing: a player variable has no record, every time; a client
    // variable a cached default one.
    for (int32_t id : {3, -1, 3}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(VarPlayerType::Get(id));
        const vmk::shared_ptr<VarClientType> client = VarClientType::Get(id + 10);
        ASSERT_TRUE(client);
        EXPECT_FALSE(client->persistent);
        EXPECT_EQ(VarClientType::Get(id + 10).get(), client.get());
        const vmk::shared_ptr<VarClientStringType> text = VarClientStringType::Get(id + 10);
        ASSERT_TRUE(text);
        EXPECT_FALSE(text->persistent);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(VarPlayerTypeTest, GroupsHeldBackGiveNullUntilTheyArrive)
{
    m_archive.Add(ConfigGroups::VAR_PLAYER, 0, {5, 0, 3, 0});
    m_archive.Add(ConfigGroups::VAR_CLIENT, 0, {2, 0});
    m_archive.Add(ConfigGroups::VAR_CLIENT_STRING, 0, {2, 0});
    m_archive.HoldBack(ConfigGroups::VAR_PLAYER).HoldBack(ConfigGroups::VAR_CLIENT);
    m_archive.HoldBack(ConfigGroups::VAR_CLIENT_STRING);
    OpenAll();
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(VarPlayerType::Get(0));
        EXPECT_FALSE(VarClientType::Get(0));
        EXPECT_FALSE(VarClientStringType::Get(0));
    }
    m_archive.Release(ConfigGroups::VAR_PLAYER);
    m_archive.Release(ConfigGroups::VAR_CLIENT);
    m_archive.Release(ConfigGroups::VAR_CLIENT_STRING);
    ASSERT_TRUE(VarPlayerType::Get(0));
    EXPECT_EQ(VarPlayerType::Get(0)->clientCode, 3);
    ASSERT_TRUE(VarClientType::Get(0));
    EXPECT_TRUE(VarClientType::Get(0)->persistent);
    ASSERT_TRUE(VarClientStringType::Get(0));
    EXPECT_TRUE(VarClientStringType::Get(0)->persistent);
}

TEST_F(VarPlayerTypeTest, TheCountIsGroup16sFileSlots)
{
    struct Case {
        const char* what;
        std::vector<int32_t> groups; // each with file 0
        int32_t lastVarPlayerFile;   // -1: no group 16
        int32_t count;
        int32_t within4000;
    };
    const Case cases[] = {
        {"16 groups", {0, 15}, -1, -1, 0},
        {"17 groups without group 16", {0, 17}, -1, -1, 0},
        {"300 slots", {0}, 299, 300, 300},
        {"more ids than variables", {0}, 4999, 5000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zun::testcontent::ConfigArchive archive;
        for (int32_t group : c.groups) {
            archive.Add(group, 0, {0});
        }
        if (c.lastVarPlayerFile >= 0) {
            archive.Add(ConfigGroups::VAR_PLAYER, c.lastVarPlayerFile, {5, 0, 1, 0});
        }
        VarPlayerType::SetProvider(archive.Open());
        EXPECT_EQ(VarPlayerType::count, c.count);
        EXPECT_EQ(VarPlayerType::CountWithin(4000), c.within4000);
        VarPlayerType::SetProvider(nullptr);
    }
    EXPECT_EQ(VarPlayerType::count, -1);
    EXPECT_EQ(VarPlayerType::CountWithin(4000), 0);
}

} // namespace
