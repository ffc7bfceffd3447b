#include "libs/tidemark/quorl3/core/StringTools.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace zun::tidemark;

TEST(Base37, NameToCode)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"", 0},
        {"a", 1},
        {"A", 1},
        {"z", 26},
        {"0", 27},
        {"9", 36},
        {"_", 0},
        {"a_", 1},           // trailing '_' removed
        {"a__", 1},
        {"ab", 1 * 37 + 2},
        {"a b", 1 * 37 * 37 + 2}, // a blank is a '_'
        {"a_b", 1 * 37 * 37 + 2},
        {"a-b", 1 * 37 * 37 + 2},
        {"__ab", 39},        // leading '_' have no weight
        {"999999999999", BASE37_LIMIT - 1},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(NameToBase37(name), code) << name;
    }
    // Only the first twelve characters count.
    EXPECT_EQ(NameToBase37("abcdefghijklm"), NameToBase37("abcdefghijkl"));
    EXPECT_EQ(NameToBase37("999999999999999"), BASE37_LIMIT - 1);
    EXPECT_EQ(NameToBase37("a___________b"), NameToBase37("a"));
}

TEST(Base37, CodeToName)
{
    const std::pair<int64_t, const char*> cases[] = {
        {1, "a"}, {26, "z"}, {39, "ab"}, {1371, "a_b"}, {BASE37_LIMIT - 1, "999999999999"},
        {0, ""},  {-1, ""},  {37, ""},   {37 * 5, ""},  {BASE37_LIMIT, ""},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(Base37ToName(code), name) << code;
    }
    EXPECT_EQ(Base37ToDisplayName(NameToBase37("zz_top")), "Zz\xC2\xA0Top");
    EXPECT_EQ(Base37ToDisplayName(NameToBase37("x_9y z")), "X\xC2\xA0" "9y\xC2\xA0Z");
    EXPECT_EQ(Base37ToDisplayName(37), "");
    EXPECT_EQ(NormaliseName("  Zz Top__"), "zz_top");
    EXPECT_EQ(NormaliseDisplayName("zz top"), "Zz\xC2\xA0Top");
    EXPECT_EQ(NormaliseName("!!!"), "");
}

TEST(Base37, RandomNamesRoundTrip)
{
    std::mt19937 engine(11);
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(engine() % 12);
        for (int j = 0; j < length; ++j) {
            name += BASE37_ALPHABET[1 + engine() % 36]; // no '_', so nothing is dropped
        }
        const int64_t code = NameToBase37(name);
        ASSERT_GT(code, 0);
        ASSERT_LT(code, BASE37_LIMIT);
        ASSERT_EQ(std::string_view(Base37ToName(code)), name);
    }
}

TEST(HashStringLowercase, KnownValuesAndCaseFolding)
{
    EXPECT_EQ(HashStringLowercase(""), 0);
    EXPECT_EQ(HashStringLowercase("a"), 97);
    EXPECT_EQ(HashStringLowercase("ab"), 97 * 31 + 98);
    EXPECT_EQ(HashStringLowercase("huffman"), 1258058669);
    EXPECT_EQ(HashStringLowercase("title.jpg"), -2136884405); // wraps
    EXPECT_EQ(HashStringLowercase("Name"), HashStringLowercase("name"));
    EXPECT_EQ(HashStringLowercase("LOGO"), 3327403);

    const std::pair<const char*, const char*> sameHash[] = {
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, // E acute
        {"\xC5\x92", "\xC5\x93"},                   // OE ligature (0x8C / 0x9C)
        {"\xC5\xA0", "\xC5\xA1"},                   // S caron (0x8A / 0x9A)
        {"\xC5\xBD", "\xC5\xBE"},                   // Z caron (0x8E / 0x9E)
        {"\xC5\xB8", "\xC3\xBF"},                   // Y diaeresis (0x9F / 0xFF)
        {"\xC3\x9E", "\xC3\xBE"},                   // thorn (0xDE / 0xFE)
    };
    for (const auto& [upper, lower] : sameHash) {
        EXPECT_EQ(HashStringLowercase(upper), HashStringLowercase(lower)) << lower;
    }
    // The multiplication sign has no lower-case form.
    EXPECT_NE(HashStringLowercase("\xC3\x97"), HashStringLowercase("\xC3\xB7"));
    EXPECT_EQ(HashStringLowercase("\xC3\x97"), 0xD7);
    // Characters outside the code page count as '?'.
    EXPECT_EQ(HashStringLowercase("\xE6\x97\xA5"), '?');
}

std::string Utf8Of(uint32_t codePoint)
{
    std::string text;
    if (codePoint < 0x80) {
        text += char(codePoint);
    } else if (codePoint < 0x800) {
        text += char(0xC0 | (codePoint >> 6));
        text += char(0x80 | (codePoint & 0x3F));
    } else {
        text += char(0xE0 | (codePoint >> 12));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
    return text;
}

TEST(Cp1252EqualsIgnoreCase, FoldsTheCodePageAndComparesByteLengths)
{
    struct Case {
        const char* what;
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"both empty", "", "", true},
        {"upper case", "HIDDEN", "Hidden", true},
        {"lower case", "hidden", "Hidden", true},
        {"a trailing blank", "Hidden ", "Hidden", false},
        {"one letter differs", "Hiddan", "Hidden", false},
        {"letters only fold", "[", "{", false},
        {"S caron 138/154", Utf8Of(0x160), Utf8Of(0x161), true},
        {"OE 140/156", Utf8Of(0x152), Utf8Of(0x153), true},
        {"Z caron 142/158", Utf8Of(0x17D), Utf8Of(0x17E), true},
        {"Y diaeresis 159/255", Utf8Of(0x178), Utf8Of(0xFF), true},
        {"lower against upper (no unfold)", Utf8Of(0xFF), Utf8Of(0x178), true},
        {"multiplication and division signs 215/247", Utf8Of(0xD7), Utf8Of(0xF7), false},
        {"sharp s 223 has no capital", Utf8Of(0xDF), Utf8Of(0xFF), false},
        // Outside the code page everything is '?', but the byte lengths
        // must agree first.
        {"two characters outside the page", Utf8Of(0x65E5), Utf8Of(0x6708), true},
        {"outside the page against '?'", Utf8Of(0x65E5), "?", false},
        {"same length, split differently", Utf8Of(0x65E5), "?ab", false},
        {"a cut sequence ends the text", "a\xC3", "a\x01", false},
        {"a cut sequence on both sides", "a\xC3", "A\xC4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Cp1252EqualsIgnoreCase(c.a, c.b), c.equal);
        EXPECT_EQ(Cp1252EqualsIgnoreCase(c.b, c.a), c.equal);
    }
    // The accented capitals 192 to 222 fold to the byte + 32, but 215.
    for (uint32_t capital = 0xC0; capital <= 0xDE; ++capital) {
        SCOPED_TRACE(capital);
        EXPECT_EQ(Cp1252EqualsIgnoreCase("x" + Utf8Of(capital), "X" + Utf8Of(capital + 32)), capital != 0xD7);
    }
}

// The matcher's meaning, written as plain recursion over every split.
bool ReferenceMatch(std::string_view pattern, std::string_view text)
{
    if (pattern.empty()) {
        return text.empty();
    }
    if (pattern[0] == '*') {
        return ReferenceMatch(pattern.substr(1), text) || (!text.empty() && ReferenceMatch(pattern, text.substr(1)));
    }
    if (text.empty()) {
        return false;
    }
    const bool one = pattern[0] == text[0] || pattern[0] == '%' || (pattern[0] == '#' && text[0] >= '0' && text[0] <= '9');
    return one && ReferenceMatch(pattern.substr(1), text.substr(1));
}

TEST(WildcardMatch, Table)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"a*c", "ac", true},     {"a*c", "abbc", true},  {"a*c", "abcd", false}, {"a%c", "abc", true},
        {"a%c", "ac", false},    {"#", "7", true},       {"#", "x", false},      {"*", "", true},
        {"", "", true},          {"", "a", false},       {"a", "", false},       {"**", "abc", true},
        {"Abc", "abc", false},   {"*b*", "abc", true},   {"*#*", "abc", false},  {"*#*", "ab3c", true},
        {"%%", "a", false},      {"%*", "a", true},      {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXcYb", false},
        {"#", "#", true},        {"%", "%", true},       {"*a", "bab", false},   {"*ab", "aab", true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(WildcardMatch(test.pattern, test.text), test.match) << test.pattern << " / " << test.text;
    }
}

TEST(WildcardMatch, AgreesWithTheReferenceOnRandomInputs)
{
    std::mt19937 engine(12);
    const char patternAlphabet[] = "ab1*%#";
    const char textAlphabet[] = "ab12";
    for (int i = 0; i < 20000; ++i) {
        std::string pattern;
        std::string text;
        for (int j = static_cast<int>(engine() % 7); j > 0; --j) {
            pattern += patternAlphabet[engine() % 6];
        }
        for (int j = static_cast<int>(engine() % 8); j > 0; --j) {
            text += textAlphabet[engine() % 4];
        }
        ASSERT_EQ(WildcardMatch(pattern, text), ReferenceMatch(pattern, text)) << pattern << " / " << text;
    }
}

// Many stars against a long text that almost matches: a search over every
// split would not finish.
TEST(WildcardMatch, ManyStarsStayCheap)
{
    std::string pattern;
    for (int i = 0; i < 40; ++i) {
        pattern += "*a";
    }
    pattern += "*b";
    EXPECT_FALSE(WildcardMatch(pattern, std::string(5000, 'a')));
    EXPECT_TRUE(WildcardMatch(pattern, std::string(5000, 'a') + "b"));
}

TEST(UrlEncode, KeepsTheSafeSetAndEncodesCodePageBytes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"aZ09*-._", "aZ09*-._"},
        {"a b", "a+b"},
        {"a&b=c/d?%+~", "a%26b%3Dc%2Fd%3F%25%2B%7E"},
        {"\n\t", "%0A%09"},
        {"Jos\xc3\xa9", "Jos%E9"},           // U+00E9, one Windows-1252 byte
        {"\xe2\x82\xac" "5", "%805"},         // the euro sign is 0x80 there
        {"\xe2\x98\x83!", "%3F%21"},        // no byte for U+2603: a question mark
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(std::string(UrlEncode(text)), encoded) << text;
    }
}

TEST(TrimString, RemovesSpacesAndTabsAtBothEnds)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {" \t ", ""}, {"\t a b \t", "a b"}, {"x", "x"}, {"\nx ", "\nx"},
    };
    for (const auto& [text, trimmed] : cases) {
        vmk::string value(text.c_str(), text.size());
        TrimString(value);
        EXPECT_EQ(std::string(value), trimmed);
        EXPECT_EQ(std::string(TrimString(std::string_view(text))), trimmed);
    }
}

} // namespace
