#include "libs/game/kestrel5/config/AchievementType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::AchievementType;
using zun::game::testing_config::DecodeBytes;
using zun::testcontent::RecordWriter;

class AchievementTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::string AchievementInts(const vmk::vector<int32_t>& values)
{
    std::ostringstream text;
    text << "[";
    for (int32_t value : values) {
        text << " " << value;
    }
    text << " ]";
    return text.str();
}

// What PostDecode derives.
std::string AchievementDerived(const AchievementType& r)
{
    return AchievementInts(r.m_prereqsToCompletePerGroup) + " " + std::to_string(r.m_numPrereqGroupsToComplete) + " " +
           AchievementInts(r.m_reqsToCompletePerGroup) + " " + std::to_string(r.m_numReqGroupsToComplete) + " " +
           AchievementInts(r.m_numReqsPerGroup);
}

std::string DescribeAchievement(const AchievementType& r)
{
    std::ostringstream text;
    text << "'" << r.m_text1 << "' '" << r.m_text7 << "' " << r.m_value3 << " " << r.m_value4 << " " << r.m_value5
         << " " << r.m_value6 << " " << r.m_value16 << " " << r.m_value18 << " " << r.m_value26 << " " << r.m_flag17
         << r.m_flag19 << r.m_flag27 << " " << r.m_values32[0] << r.m_values32[1] << r.m_values32[2] << " texts";
    for (const auto& [key, value] : r.m_textsByKey) {
        text << " " << key << "='" << value << "'";
    }
    for (int c = 0; c < AchievementType::CATEGORY_COUNT; ++c) {
        text << " p" << c << ":";
        for (const auto& group : r.m_prereqGroups[size_t(c)]) {
            text << "{";
            for (const auto& e : group) {
                text << e.m_group << "," << AchievementInts(e.m_values) << "," << e.m_param << ",'" << e.m_text << "',"
                     << e.m_extra << ";";
            }
            text << "}";
        }
        text << " r" << c << ":";
        for (const auto& e : r.m_reqs[size_t(c)]) {
            text << e.m_group << "," << AchievementInts(e.m_values) << "," << e.m_param << ",'" << e.m_text << "'," << e.m_extra
                 << ";";
        }
    }
    return text.str() + " " + AchievementDerived(r);
}

// Value-form requirements (opcode 15) in the given groups.
RecordWriter& AchievementRequirements(RecordWriter& record, const std::vector<uint8_t>& groups)
{
    record.Op(15).Smart(uint32_t(groups.size()));
    for (uint8_t group : groups) {
        record.U8(group).U16(1);
    }
    return record;
}

TEST_F(AchievementTypeTest, PostDecodeFillsWhatTheDataLeavesOut)
{
    struct Case {
        const char* name;
        RecordWriter record;
        std::string derived;
    };
    std::vector<Case> cases;
    cases.push_back({"no conditions", RecordWriter(), "[ ] 0 [ 0 ] 1 [ 0 ]"});
    RecordWriter twoGroups;
    AchievementRequirements(twoGroups, {0, 0, 1, 0, 1}).Op(30).Smart(2).Smart(0).Smart(0);
    cases.push_back({"zeros stand for whole groups", twoGroups, "[ ] 0 [ 3 2 ] 2 [ 3 2 ]"});
    RecordWriter given;
    AchievementRequirements(given, {0, 1, 1, 5}).Op(30).Smart(2).Smart(1).Smart(0).Op(31).U8(1);
    cases.push_back({"given values stay; group 5 is counted in none", given, "[ ] 0 [ 1 2 ] 1 [ 1 2 ]"});
    RecordWriter single;
    AchievementRequirements(single, {0, 1, 2}).Op(30).Smart(1).Smart(0);
    cases.push_back({"a single 0 stays", single, "[ ] 0 [ 0 ] 1 [ 3 ]"});
    RecordWriter prereqs;
    prereqs.Op(11).Smart(2).U8(0).U16(1).U8(3).U16(2);
    cases.push_back({"prerequisites in groups 0 and 3", prereqs, "[ 2 ] 1 [ 0 ] 1 [ 0 ]"});
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<AchievementType>(c.record.Finish());
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(AchievementDerived(*decoded.record), c.derived) << c.name;
    }
    const auto decoded = DecodeBytes<AchievementType>(prereqs.Finish());
    EXPECT_EQ(decoded.record->m_prereqGroups[5].size(), 4u);
    EXPECT_TRUE(decoded.record->m_prereqGroups[5][1].empty());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(AchievementTypeTest, ConditionFormsAndRepeats)
{
    RecordWriter record;
    record.Op(2).U8(2).U8(4).String("first").U8(4).String("second");
    record.Op(8).Smart(1).U8(0).U8(9).String("list").Smart(2).U16(10).U16(11);
    record.Op(9).Smart(1).U8(2).Smart2Or4(70000).String("wide").Smart(0);
    record.Op(9).Smart(1).U8(0).Smart2Or4(5).String("again").Smart(0);
    record.Op(23).Smart(1).U8(0).U16(7).U8(8).String("vt").U8(9);
    record.Op(21).Smart(2).U8(0).U16(1).U8(0).U16(2).Op(21).Smart(1).U8(0).U16(3);
    record.Op(28).Smart(1).Smart(1).Op(28).Smart(2).Smart(4).Smart(5).Op(32).U8(1).U8(2).U8(3).Op(33).Op(19);
    const auto decoded = DecodeBytes<AchievementType>(record.Finish());
    ASSERT_EQ(decoded.status, DataStatus::READY);
    const AchievementType& r = *decoded.record;
    EXPECT_EQ(std::string(r.m_textsByKey.at(4)), "first");
    // Opcode 9 sets category 2's group count to its entry count first.
    ASSERT_EQ(r.m_prereqGroups[1].size(), 1u);
    ASSERT_EQ(r.m_prereqGroups[1][0].size(), 1u);
    EXPECT_EQ(std::string(r.m_prereqGroups[1][0][0].m_text), "again");
    EXPECT_EQ(r.m_prereqGroups[0][0][0].m_param, 9);
    EXPECT_EQ(AchievementInts(r.m_prereqGroups[0][0][0].m_values), "[ 10 11 ]");
    EXPECT_EQ(r.m_prereqGroups[0][0][0].m_extra, -1);
    EXPECT_EQ(r.m_reqs[3][0].m_extra, 9);
    EXPECT_EQ(r.m_reqs[3][0].m_param, 8);
    EXPECT_EQ(r.m_reqs[6].size(), 1u);
    EXPECT_EQ(AchievementInts(r.m_prereqsToCompletePerGroup), "[ 4 5 ]");
    EXPECT_EQ(r.m_numPrereqGroupsToComplete, 2);
    EXPECT_FALSE(r.m_flag19);
    EXPECT_EQ(r.m_values32[2], 3);
}

TEST_F(AchievementTypeTest, ACutRecordIsStillCompletedByPostDecode)
{
    RecordWriter writer;
    writer.Op(1).String("Name").Op(4).BigSmart(-1).Op(12).Smart(1).U8(1).U8(2).String("t").Smart(1).U16(3);
    AchievementRequirements(writer, {0, 1}).Op(20).Smart(1).U8(2).U16(4).Op(30).Smart(2).Smart(0).Smart(1);
    writer.Op(29).U8(1).Op(17).Op(2).U8(1).U8(1).String("x");
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<AchievementType>(writer, &DescribeAchievement, Warnings());
    Warnings().clear();
    const auto cut = DecodeBytes<AchievementType>(writer.CutAt(3));
    EXPECT_EQ(AchievementDerived(*cut.record), "[ ] 0 [ 0 ] 1 [ 0 ]");
}

TEST_F(AchievementTypeTest, ListsLongerThanTheBytesAreRefused)
{
    for (const uint8_t opcode : {8, 15, 28}) {
        Warnings().clear();
        RecordWriter record;
        record.Op(5).U8(1).Op(opcode).Smart(30000);
        const auto decoded = DecodeBytes<AchievementType>(record.Finish());
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << int(opcode);
        EXPECT_EQ(Warnings().size(), 1u) << int(opcode);
        EXPECT_EQ(decoded.record->m_value5, 1);
    }
}

} // namespace
