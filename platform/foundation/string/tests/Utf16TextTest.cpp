#include "platform/foundation/string/Utf16Text.h"

#include <gtest/gtest.h>

namespace {

using namespace zun::platform;

struct DecodeCase {
    const char* name;
    std::string_view utf8;
    std::u16string_view expected;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8ToUtf16Test, Decodes)
{
    const DecodeCase& c = GetParam();
    const U16String decoded = Utf8ToUtf16(c.utf8);
    EXPECT_EQ(std::u16string_view(decoded), c.expected) << c.name;
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    ::testing::Values(
        DecodeCase{"ascii", "ab"sv, u"ab"sv}, DecodeCase{"two bytes", "\xC3\xA9"sv, u"\u00E9"sv},
        DecodeCase{"three bytes", "\xE2\x82\xAC"sv, u"\u20AC"sv},
        DecodeCase{"four bytes become a pair", "\xF0\x9F\x98\x80"sv, u"\xD83D\xDE00"sv},
        DecodeCase{"stray continuation", "a\x80"
                                         "b"sv,
                   u"a\xFFFD"
                   "b"sv},
        DecodeCase{"lead cut by the end", "a\xE2\x82"sv, u"a\xFFFD"sv},
        DecodeCase{"lead cut by ascii", "\xE2"
                                        "a"sv,
                   u"\xFFFD"
                   "a"sv},
        DecodeCase{"overlong slash", "\xC0\xAF"sv, u"\xFFFD\xFFFD"sv},
        DecodeCase{"overlong three-byte", "\xE0\x80\xAF"sv, u"\xFFFD"sv},
        DecodeCase{"encoded surrogate", "\xED\xA0\x80"sv, u"\xFFFD"sv},
        DecodeCase{"above the last code point", "\xF4\x90\x80\x80"sv, u"\xFFFD"sv},
        DecodeCase{"embedded nul kept", "a\0b"sv, u"a\0b"sv}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p) {
            name += (*p == ' ' || *p == '-') ? '_' : *p;
        }
        return name;
    });

TEST(Utf16ToUtf8Test, RoundTripsValidTextAndReplacesLoneSurrogates)
{
    const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf16ToUtf8(u"x\xD83D"), "x\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"\xDE00y"), "\xEF\xBF\xBDy");
}

TEST(Cp1252ToUtf16Test, MapsTheHighRangeThroughTheCodePage)
{
    EXPECT_EQ(std::u16string_view(Cp1252ToUtf16("a\x80\xE9\x81")), u"a\u20AC\u00E9\xFFFD");
}

} // namespace
