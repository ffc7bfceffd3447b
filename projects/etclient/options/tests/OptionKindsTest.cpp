// The option kinds: their text forms, validation, delayed values and
// listeners, on a store that counts the changes it is told of.

#include "projects/etclient/options/BoolOption.h"
#include "projects/etclient/options/ChoiceOption.h"
#include "projects/etclient/options/IntOption.h"
#include "projects/etclient/options/IntRangeOption.h"
#include "projects/etclient/options/OptionStore.h"
#include "projects/etclient/options/PositionOption.h"
#include "projects/etclient/options/StringOption.h"
#include "projects/etclient/options/UIQualityOption.h"
#include "projects/etclient/options/WindowModeOption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun {
namespace {

int64_t g_optionTestNow = 1000;
int64_t OptionTestClock()
{
    return g_optionTestNow;
}

class CountingStore final : public OptionStore {
public:
    void MarkDirty(IOption&) override { ++m_dirtyCount; }
    int m_dirtyCount = 0;
};

class OptionKindsTest : public ::testing::Test {
protected:
    void SetUp() override { OptionStore::SetClock(&OptionTestClock); }
    void TearDown() override { OptionStore::SetClock(nullptr); }
    CountingStore m_store;
};

// Text given to SetFromString: accepted or not, and the text form after.
struct TextCase {
    const char* m_kind;
    const char* m_text;
    bool m_accepted;
    const char* m_after;
};

TEST_F(OptionKindsTest, EachKindReadsTheTextItTakesAndRefusesTheRest)
{
    const TextCase cases[] = {
        {"bool", "true", true, "1"},     {"bool", "1", true, "1"},     {"bool", "TRUE", true, "0"},
        {"bool", "yes", true, "0"},      {"bool", "2", true, "0"},     {"bool", "", true, "0"},
        {"bool", "1abc", true, "1"},     {"int", "abc", true, "0"},    {"int", "-1", true, "-1"},
        {"int", "  42x", true, "42"},    {"range", "200", true, "90"}, {"range", "-7", true, "25"},
        {"range", "abc", true, "25"},    {"mode", "0", false, "2"},    {"mode", "3", false, "2"},
        {"mode", "1", true, "1"},        {"quality", "3", false, "2"}, {"quality", "0", true, "0"},
        {"choice", "1", true, "1"},      {"choice", "2", false, "0"},  {"choice", "3", false, "0"},
        {"choice", "-1", false, "0"},    {"string", "x y", true, "x y"},
        {"string", "a\r\nBrightness 1", false, "start"},
        {"string", "a\nb", false, "start"},
    };
    for (const TextCase& testCase : cases) {
        CountingStore store;
        BoolOption boolOption(store, "Bool", 0, false);
        IntOption intOption(store, "Int", 0, 7);
        IntRangeOption rangeOption(store, "Range", 0, 50, 25, 90);
        WindowModeOption modeOption(store, "Mode", 0, 2);
        UIQualityOption qualityOption(store, "Quality", 0, 2);
        ChoiceOption choiceOption(store, "Choice", 0, 0);
        StringOption stringOption(store, "String", 0, vmk::string("start"));
        IOption* pOption = store.FindOption(testCase.m_kind);
        ASSERT_NE(pOption, nullptr) << testCase.m_kind;
        EXPECT_EQ(pOption->SetFromString(testCase.m_text), testCase.m_accepted)
            << testCase.m_kind << " '" << testCase.m_text << "'";
        EXPECT_EQ(std::string(pOption->ToString()), testCase.m_after) << testCase.m_kind << " '" << testCase.m_text << "'";
        EXPECT_EQ(store.m_dirtyCount, testCase.m_accepted ? 1 : 0) << testCase.m_kind;
    }
}

TEST_F(OptionKindsTest, ByteBlocksRoundTripThroughBase64)
{
    PositionOption option(m_store, "Position", 0);
    EXPECT_EQ(std::string(option.ToString()), "");
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0xFF}, std::vector<uint8_t>{0, 0x80},
          std::vector<uint8_t>{1, 2, 0xFE}, std::vector<uint8_t>{9, 8, 7, 6, 5}}) {
        ASSERT_TRUE(option.Set(vmk::vector<uint8_t>(bytes.begin(), bytes.end()), false));
        const vmk::string text = option.ToString();
        ASSERT_TRUE(option.Set({}, false));
        ASSERT_TRUE(option.SetFromString(text)) << text;
        EXPECT_EQ(std::vector<uint8_t>(option.GetValue().begin(), option.GetValue().end()), bytes) << text;
    }
    ASSERT_TRUE(option.SetFromString("AQID"));
    EXPECT_FALSE(option.SetFromString("!AQID"));
    EXPECT_EQ(option.GetValue().size(), 3u) << "a refused text keeps the block";
    EXPECT_FALSE(option.SetFromString("AQID=AAA")) << "a group that starts with padding";
    EXPECT_TRUE(option.SetFromString("AQ*-"));
    EXPECT_EQ(option.GetValue().size(), 3u);
}

TEST_F(OptionKindsTest, SetStoresValidValuesAndTellsTheStoreEvenWhenUnchanged)
{
    IntRangeOption range(m_store, "Range", 0, 50, 25, 90);
    ChoiceOption choice(m_store, "Choice", 0, 0);
    int calls = 0;
    int32_t heard = 0;
    range.SetListener([&](const int32_t& value) {
        ++calls;
        heard = value;
    });
    EXPECT_TRUE(range.Set(50, true));
    EXPECT_EQ(m_store.m_dirtyCount, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(range.Set(1000, false));
    EXPECT_EQ(range.GetValue(), 90);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(choice.Set(2, true)) << "mode 2 is reached through Set";
    EXPECT_EQ(choice.GetValue(), 2);
    EXPECT_EQ(heard, 50);
}

TEST_F(OptionKindsTest, ADelayedValueAppliesAtTheFirstUpdateAtOrAfterItsDeadline)
{
    IntRangeOption option(m_store, "Range", 0, 50, 25, 90);
    std::vector<int32_t> heard;
    option.SetListener([&](const int32_t& value) { heard.push_back(value); });
    EXPECT_FALSE(option.SetDelayed(200, 500, true)) << "not clamped: refused";
    ASSERT_TRUE(option.SetDelayed(60, 500, true));
    g_optionTestNow += 499;
    m_store.Update();
    EXPECT_EQ(option.GetValue(), 50);
    EXPECT_EQ(m_store.m_dirtyCount, 0);
    g_optionTestNow += 1;
    m_store.Update();
    EXPECT_EQ(option.GetValue(), 60);
    EXPECT_EQ(m_store.m_dirtyCount, 1);
    EXPECT_EQ(heard, std::vector<int32_t>({60}));

    ASSERT_TRUE(option.SetDelayed(70, 500, true));
    ASSERT_TRUE(option.Set(30, false));
    g_optionTestNow += 1000;
    m_store.Update();
    EXPECT_EQ(option.GetValue(), 30) << "a Set in between cancels it";
    EXPECT_EQ(heard.size(), 1u);
}

int64_t g_countedClockReads = 0;
int64_t CountingOptionClock()
{
    ++g_countedClockReads;
    return g_optionTestNow;
}

TEST_F(OptionKindsTest, DelayedValuesOfSeveralOptionsAllApplyAndIdleTicksReadNoClock)
{
    OptionStore::SetClock(&CountingOptionClock);
    IntRangeOption early(m_store, "Early", 0, 50, 25, 90);
    IntRangeOption late(m_store, "Late", 0, 50, 25, 90);
    // On its first delayed value the listener asks for another one.
    std::vector<int32_t> heard;
    late.SetListener([&](const int32_t& value) {
        heard.push_back(value);
        if (value == 60) {
            late.SetDelayed(80, 100, true);
        }
    });
    g_countedClockReads = 0;
    m_store.Update();
    EXPECT_EQ(g_countedClockReads, 0) << "nothing pending";

    ASSERT_TRUE(early.SetDelayed(40, 100, false));
    ASSERT_TRUE(late.SetDelayed(60, 300, true));
    g_optionTestNow += 100;
    m_store.Update();
    EXPECT_EQ(early.GetValue(), 40);
    EXPECT_EQ(late.GetValue(), 50);
    g_optionTestNow += 200;
    m_store.Update();
    EXPECT_EQ(late.GetValue(), 60);
    g_optionTestNow += 100;
    m_store.Update();
    EXPECT_EQ(late.GetValue(), 80) << "the value the listener delayed";
    EXPECT_EQ(heard, std::vector<int32_t>({60, 80}));

    g_countedClockReads = 0;
    for (int i = 0; i < 3; ++i) {
        m_store.Update();
    }
    EXPECT_EQ(g_countedClockReads, 0) << "all applied: idle ticks again";
}

TEST_F(OptionKindsTest, DescribeNamesTheValueAndTheRange)
{
    IntRangeOption range(m_store, "DrawDistance", 0, 25, 25, 90);
    BoolOption flag(m_store, "DisplayFps", 0, true);
    EXPECT_EQ(std::string(flag.Describe(0xFFFFFF)), "DisplayFps <col=ffffff>1</col>");
    EXPECT_EQ(std::string(range.Describe(0xA0)),
              "DrawDistance <col=0000a0>25</col> [min: <col=0000a0>25</col>, max: <col=0000a0>90</col>]");
}

TEST_F(OptionKindsTest, TheStoreFindsOptionsIgnoringCaseAndKeepsTheFirstOfAName)
{
    BoolOption first(m_store, "WindowTopmost", 0, false);
    BoolOption second(m_store, "windowtopmost", 0, true);
    BoolOption other(m_store, "Brightness", 0, false);
    EXPECT_EQ(m_store.FindOption("WINDOWTOPMOST"), &first);
    EXPECT_EQ(m_store.FindOption("WindowTop"), nullptr);
    std::vector<std::string> names;
    m_store.ForEachOption([&](IOption& option) { names.push_back(option.GetName()); });
    EXPECT_EQ(names, std::vector<std::string>({"Brightness", "WindowTopmost"}));
}

} // namespace
} // namespace zun
