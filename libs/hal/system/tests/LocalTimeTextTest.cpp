#include "libs/constants/Language.h"
#include "libs/hal/system/LocalTimeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace zun;

// Noon on 27 February 2002; the tests run with TZ=UTC.
constexpr int64_t NOON_27_FEB_2002 = 1014811200;

TEST(LocalTimeTextTest, DatesInBothFormats)
{
    EXPECT_EQ(FormatDate(NOON_27_FEB_2002, Language::PORTUGUESE), "27/02/02");
    EXPECT_EQ(FormatDate(NOON_27_FEB_2002, Language::ENGLISH), "27-Feb-2002");
    EXPECT_EQ(FormatDate(NOON_27_FEB_2002, Language::FromId(1)), "27-Feb-2002");
    EXPECT_EQ(FormatDate(0, Language::ENGLISH), "01-Jan-1970");
}

TEST(LocalTimeTextTest, FormatsAnyStrftimeTextAndFailsEmpty)
{
    EXPECT_EQ(FormatLocalTime(NOON_27_FEB_2002, "%Y-%m-%d %H:%M:%S"), "2002-02-27 12:00:00");
    EXPECT_EQ(FormatLocalTime(-1, "%Y-%m-%d %H:%M:%S"), "1969-12-31 23:59:59");
    EXPECT_EQ(FormatLocalTime(std::numeric_limits<int64_t>::max(), "%Y"), "") << "beyond the calendar";
    EXPECT_EQ(FormatLocalTime(NOON_27_FEB_2002, std::string(300, 'x').c_str()), "") << "longer than the buffer";
    EXPECT_EQ(FormatLocalTime(NOON_27_FEB_2002, ""), "");
    EXPECT_EQ(FormatLocalTime(NOON_27_FEB_2002, nullptr), "");
}

} // namespace
