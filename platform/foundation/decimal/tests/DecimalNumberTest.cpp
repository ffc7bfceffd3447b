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

} // namespace
