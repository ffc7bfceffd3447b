#include "platform/foundation/decimal/DecimalNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using zun::platform::DecimalNumber;

TEST(DecimalNumber, TextRoundTripsAndScalesExactly)
{
    struct Case {
        const char* m_text;
        int32_t m_power;
        const char* m_scaled;
        int64_t m_scaledInteger;
    };
    const std::vector<Case> cases = {
        {"4.99", 6, "4990000", 4990000},
        {"4.99", 2, "499", 499},
        {"0.999", 2, "99.9", 99},
        {"-0.5", 1, "-5", -5},
        {"12", 0, "12", 12},
        {"10.00", 6, "10000000", 10000000},
        {"0", 6, "0", 0},
        {"0.000001", 6, "1", 1},
        {"123456789012345678", 6, "123456789012345678000000", std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_text);
        const auto value = DecimalNumber::Parse(c.m_text);
        ASSERT_TRUE(value.has_value());
        const DecimalNumber scaled = value->MultiplyByPowerOf10(c.m_power);
        EXPECT_EQ(std::string(scaled.ToString().c_str()), c.m_scaled);
        EXPECT_EQ(scaled.Int64Value(), c.m_scaledInteger);
    }
}

TEST(DecimalNumber, RefusesWhatIsNoPlainDecimal)
{
    for (const char* pText : {"", "-", ".", "1.2.3", "1e3", "+1", " 1", "1,5", "1234567890123456789", "0x10"}) {
        SCOPED_TRACE(pText);
        EXPECT_FALSE(DecimalNumber::Parse(pText).has_value());
    }
    EXPECT_TRUE(DecimalNumber::Parse("0000000000000000000000001.5").has_value()) << "leading zeros are not significant";
}

TEST(DecimalNumber, OrdersByValueWhateverTheScale)
{
    const DecimalNumber a = *DecimalNumber::Parse("2.50");
    EXPECT_EQ(a, *DecimalNumber::Parse("2.5"));
    EXPECT_LT(a, *DecimalNumber::Parse("10"));
    EXPECT_GT(a, *DecimalNumber::Parse("2.4999"));
    EXPECT_LT(*DecimalNumber::Parse("-3"), *DecimalNumber::Parse("-2.9"));
    EXPECT_GT(*DecimalNumber::Parse("0.01"), DecimalNumber());
    EXPECT_DOUBLE_EQ(DecimalNumber::Parse("9.99")->DoubleValue(), 9.99);
}

TEST(DecimalNumber, ArithmeticKeepsThePriceDigits)
{
    const auto D = [](const char* pText) { return *DecimalNumber::Parse(pText); };
    struct Case {
        const char* m_a;
        const char* m_b;
        const char* m_sum;
        const char* m_difference;
        const char* m_product;
        const char* m_quotient;
    };
    const Case cases[] = {
        {"4.00", "500", "504", "-496", "2000", "0.008"},
        {"1.00", "100", "101", "-99", "100", "0.01"},
        {"59.94", "6", "65.94", "53.94", "359.64", "9.99"},
        {"10", "3", "13", "7", "30", "3.33333333333333333"},
        {"0.1", "0.2", "0.3", "-0.1", "0.02", "0.5"},
        {"-2.5", "0.5", "-2", "-3", "-1.25", "-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_a) + " and " + c.m_b);
        EXPECT_EQ(D(c.m_a).Add(D(c.m_b)), D(c.m_sum));
        EXPECT_EQ(D(c.m_a).Subtract(D(c.m_b)), D(c.m_difference));
        EXPECT_EQ(D(c.m_a).Multiply(D(c.m_b)), D(c.m_product));
        ASSERT_TRUE(D(c.m_a).Divide(D(c.m_b)).has_value());
        EXPECT_EQ(*D(c.m_a).Divide(D(c.m_b)), D(c.m_quotient));
    }
    EXPECT_FALSE(D("1").Divide(DecimalNumber()).has_value());
    EXPECT_EQ(D("5").Add(D("0.00000000000000000000001")), D("5")) << "far below the kept digits";
    EXPECT_EQ(D("999999999999999999").Add(D("0.5")), D("999999999999999999")) << "cut to 18 digits";
    EXPECT_EQ(D("999999999999999999").Multiply(D("999999999999999999")).MultiplyByPowerOf10(-18),
              D("999999999999999998"))
        << "cut, not wrapped";
}

TEST(DecimalNumber, RoundsUpAtTheGivenPlaces)
{
    const auto D = [](const char* pText) { return *DecimalNumber::Parse(pText); };
    EXPECT_EQ(D("3.333333").RoundUp(2), D("3.34"));
    EXPECT_EQ(D("9.99").RoundUp(2), D("9.99"));
    EXPECT_EQ(D("9.991").RoundUp(2), D("10"));
    EXPECT_EQ(D("-3.339").RoundUp(2), D("-3.33"));
    EXPECT_EQ(D("0.000000000000000000001").MultiplyByPowerOf10(-10).RoundUp(2), D("0.01"));
}

} // namespace
