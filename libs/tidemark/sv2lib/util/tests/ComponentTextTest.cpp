// Colour tags, stack counts, component value placeholders and the script's
// var-bit write.

#include "libs/tidemark/sv2lib/util/ComponentText.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"
#include "libs/tidemark/sv2lib/util/VarBitWrite.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;

TEST(ComponentText, ColourTagsAreLowerCaseHexWithoutPadding)
{
    EXPECT_EQ(MakeColourTag(0xFF9040), "<col=ff9040>");
    EXPECT_EQ(MakeColourTag(0xFF80), "<col=ff80>");
    EXPECT_EQ(MakeColourTag(0), "<col=0>");
}

TEST(ComponentText, StackCountsByMagnitude)
{
    struct Case {
        int32_t m_count;
        const char* m_expected;
    };
    const Case cases[] = {
        {0, " <col=ffff00>0</col>"},
        {500, " <col=ffff00>500</col>"},
        {99999, " <col=ffff00>99,999</col>"},
        {100000, " <col=ffffff>100K  (100,000)</col>"},
        {1500000, " <col=ffffff>1,500K  (1,500,000)</col>"},
        {9999999, " <col=ffffff>9,999K  (9,999,999)</col>"},
        {10000000, " <col=ff80>10M  (10,000,000)</col>"},
        {12345678, " <col=ff80>12M  (12,345,678)</col>"},
        {INT_MAX, " <col=ff80>2,147M  (2,147,483,647)</col>"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(FormatStackCount(testCase.m_count), testCase.m_expected) << testCase.m_count;
    }
}

int32_t ValueScript(void* pContext, int32_t index)
{
    return static_cast<const int32_t*>(pContext)[index];
}

TEST(ComponentText, ValuePlaceholdersOneToFive)
{
    int32_t values[5] = {10, -3, 999999999, 7, 55};
    struct Case {
        const char* m_text;
        const char* m_expected;
    };
    const Case cases[] = {
        {"%1%2", "10-3"},
        {"Level %3", "Level *"},
        {"%5 of %4", "55 of 7"},
        {"%6 %% 100%", "%6 %% 100%"},
        {"%", "%"},
        {"%%1", "%10"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(InterpolateComponentText(testCase.m_text, ValueScript, values), testCase.m_expected)
            << testCase.m_text;
    }
    EXPECT_EQ(FormatComponentValue(999999998), "999999998");
}

class VarBitWriteTest : public ::testing::Test {
protected:
    void SetUp() override { m_previousSink = SetInterfaceLogSink([](const char*) { ++s_warnings; }); s_warnings = 0; }
    void TearDown() override
    {
        VarBitType::SetProvider(nullptr);
        SetInterfaceLogSink(m_previousSink);
    }
    void AddVarBit(int32_t id, uint16_t baseVar, uint8_t lowBit, uint8_t highBit)
    {
        zun::testcontent::VarBitFields fields;
        fields.range = zun::testcontent::VarBitFields::Range{baseVar, lowBit, highBit};
        m_archive.Add(ConfigGroups::VAR_BIT, id, zun::testcontent::ConfigRecord(fields));
    }

    static inline int s_warnings = 0;
    zun::testcontent::ConfigArchive m_archive;
    VarpValueArray m_values{};
    InterfaceLogSink m_previousSink = nullptr;
};

TEST_F(VarBitWriteTest, WritesTheFieldOrZeroWhenTheValueDoesNotFit)
{
    AddVarBit(1, 20, 4, 6);
    AddVarBit(2, 21, 0, 31);
    VarBitType::SetProvider(m_archive.OpenLoaded());
    struct Case {
        int32_t m_value;
        int32_t m_expected;
    };
    // Bits 4-6 of a variable whose other bits are all set.
    const Case cases[] = {{5, int32_t(0xFFFFFFDF)}, {8, int32_t(0xFFFFFF8F)}, {-1, int32_t(0xFFFFFF8F)},
                          {7, -1}};
    for (const Case& testCase : cases) {
        m_values[20] = -1;
        EXPECT_TRUE(WriteVarBit(m_values, 1, testCase.m_value));
        EXPECT_EQ(m_values[20], testCase.m_expected) << testCase.m_value;
    }
    // A whole-variable field takes every value but the negative ones.
    EXPECT_TRUE(WriteVarBit(m_values, 2, INT_MAX));
    EXPECT_EQ(m_values[21], INT_MAX);
    EXPECT_TRUE(WriteVarBit(m_values, 2, -5));
    EXPECT_EQ(m_values[21], 0);
    EXPECT_EQ(s_warnings, 0);
}

TEST_F(VarBitWriteTest, IgnoresVarBitsWithoutAFieldOrOutsideTheVariables)
{
    AddVarBit(1, 20, 6, 4);      // no field
    AddVarBit(2, 4000, 0, 3);    // past the variables
    VarBitType::SetProvider(m_archive.OpenLoaded());
    const VarpValueArray before = m_values;
    EXPECT_FALSE(WriteVarBit(m_values, 1, 1));
    EXPECT_FALSE(WriteVarBit(m_values, 2, 1));
    EXPECT_FALSE(WriteVarBit(m_values, -1, 1));
    EXPECT_EQ(m_values, before);
    EXPECT_EQ(s_warnings, 3);
}

} // namespace
