#include "libs/vmk/TextConvert.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using zun::TextConvert;

struct IntCase {
    int64_t value;
    int radix;
    uint32_t bufferSize;
    const char* text;
};

class IntToStringTable : public testing::TestWithParam<IntCase> {};

TEST_P(IntToStringTable, WritesDigitsAtTheEndOfTheBuffer)
{
    const IntCase& c = GetParam();
    char buffer[80];
    memset(buffer, '#', sizeof(buffer));
    uint32_t length = c.bufferSize;
    const char* text = TextConvert::IntToString(buffer, length, c.value, c.radix);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(length, strlen(c.text));
    EXPECT_EQ(text + length, buffer + c.bufferSize - 1) << "text must end at the last byte";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntToStringTable,
    testing::Values(IntCase{-255, 16, 16, "-FF"}, IntCase{0, 10, 16, "0"}, IntCase{0, 2, 2, "0"},
                    IntCase{255, 16, 3, "FF"},   // exactly digits + NUL
                    IntCase{-255, 16, 4, "-FF"}, // exactly sign + digits + NUL
                    IntCase{100, 10, 4, "100"},  // a power of the radix
                    IntCase{99, 10, 3, "99"}, IntCase{35, 36, 2, "Z"}, IntCase{36, 36, 3, "10"},
                    IntCase{5, 2, 16, "101"}, IntCase{INT64_MAX, 10, 20, "9223372036854775807"},
                    IntCase{INT64_MIN, 10, 21, "-9223372036854775808"},
                    IntCase{INT64_MIN, 2, 66, "-1000000000000000000000000000000000000000000000000000000000000000"},
                    IntCase{INT64_MIN, 16, 18, "-8000000000000000"}),
    [](const testing::TestParamInfo<IntCase>& info) { return "Case" + std::to_string(info.index); });

TEST(IntToStringDeathTest, RefusesBadRadixAndShortBuffers)
{
    char buffer[32];
    uint32_t length = sizeof(buffer);
    EXPECT_DEATH(TextConvert::IntToString(buffer, length, 5, 37), "radix >= 2 && radix <= 36");
    EXPECT_DEATH(TextConvert::IntToString(buffer, length, 5, 1), "radix >= 2 && radix <= 36");
    uint32_t shortLength = 3;
    EXPECT_DEATH(TextConvert::IntToString(buffer, shortLength, 100, 10), "tempBufferSize >= ");
    uint32_t signLength = 3;
    EXPECT_DEATH(TextConvert::IntToString(buffer, signLength, -10, 10), "tempBufferSize >= ");
}

TEST(FloatToString, TrimsTrailingZeros)
{
    const std::pair<float, const char*> cases[] = {
        {1.5f, "1.5"}, {2.0f, "2"}, {0.0f, "0"}, {-0.25f, "-0.25"}, {100.0f, "100"}, {1e-7f, "0"}, {10.125f, "10.125"},
    };
    for (const auto& [value, expected] : cases) {
        char buffer[64];
        EXPECT_STREQ(TextConvert::FloatToString(buffer, sizeof(buffer), 10, value), expected) << value;
    }
    char buffer[8];
    EXPECT_DEATH(TextConvert::FloatToString(buffer, sizeof(buffer), 16, 1.0f), "radix == 10");
}

TEST(TrimTrailingZeros, OnlyAfterADot)
{
    char a[] = "1200";
    EXPECT_EQ(zun::TrimTrailingZeros(a, 4), 4u);
    EXPECT_STREQ(a, "1200");
    char b[] = "3.1400";
    EXPECT_EQ(zun::TrimTrailingZeros(b, 6), 4u);
    EXPECT_STREQ(b, "3.14");
    char c[] = ".000";
    EXPECT_EQ(zun::TrimTrailingZeros(c, 4), 0u);
    EXPECT_STREQ(c, "");
}

TEST(StringToInt, ParsesBaseTenAndCutsTo32Bits)
{
    int32_t out = -1;
    EXPECT_EQ(TextConvert::StringToInt("  42xyz", out), 42);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(TextConvert::StringToInt("abc", out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(TextConvert::StringToInt("4294967297", out), 4294967297LL);
    EXPECT_EQ(out, 1);
}

} // namespace
