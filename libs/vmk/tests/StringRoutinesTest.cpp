#include "libs/vmk/StringRoutines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp1252, EverySpecialCharacterMapsBothWays)
{
    // Windows-1252 bytes 0x80..0x9F and the characters they stand for.
    const std::pair<uint32_t, uint8_t> specials[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    ASSERT_EQ(std::size(specials), 27u);
    for (const auto& [codePoint, byte] : specials) {
        EXPECT_EQ(zun::UnicodeToCp1252(codePoint), byte) << std::hex << codePoint;
        EXPECT_EQ(zun::Cp1252ToUnicode(byte), codePoint) << std::hex << int(byte);
    }
    for (uint8_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(zun::Cp1252ToUnicode(undefined), 0xFFFDu);
    }
}

TEST(Cp1252, PlainRangesAndEverythingElse)
{
    EXPECT_EQ(zun::UnicodeToCp1252('A'), 'A');
    EXPECT_EQ(zun::UnicodeToCp1252(0), 0);
    EXPECT_EQ(zun::UnicodeToCp1252(127), 127);
    EXPECT_EQ(zun::UnicodeToCp1252(233), 233);
    EXPECT_EQ(zun::UnicodeToCp1252(160), 160);
    EXPECT_EQ(zun::UnicodeToCp1252(255), 255);
    for (uint32_t codePoint : {128u, 150u, 159u, 256u, 1024u, 0xFFFFu, 0x1F600u}) {
        EXPECT_EQ(zun::UnicodeToCp1252(codePoint), '?') << codePoint;
    }
}

TEST(Utf8Decode, SequencesOfOneToThreeBytes)
{
    const char text[] = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98";
    uint32_t position = 0;
    EXPECT_EQ(zun::Utf8DecodeNext(text, position), 'A');
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(zun::Utf8DecodeNext(text, position), 0xE9u);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(zun::Utf8DecodeNext(text, position), 0x20ACu);
    EXPECT_EQ(position, 6u);
    // A four-byte lead is read as three bytes with its low four bits.
    EXPECT_EQ(zun::Utf8DecodeNext(text, position), (0x0u << 12) | (0x1Fu << 6) | 0x18u);
    EXPECT_EQ(position, 9u);
}

TEST(Utf8Decode, UnboundedStopsAtTheTerminator)
{
    const char cutTwo[] = "\xC3";
    uint32_t position = 0;
    EXPECT_EQ(zun::Utf8DecodeNext(cutTwo, position), 0u);
    EXPECT_EQ(position, 1u);
    const char cutThree[] = "\xE2\x82";
    position = 0;
    EXPECT_EQ(zun::Utf8DecodeNext(cutThree, position), 0u);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(cutThree[position], '\0');
    position = 0;
    EXPECT_EQ(zun::Utf8DecodeNext(nullptr, position), 0u);
}

TEST(Utf8Decode, BoundedByLength)
{
    const char text[] = "\xC3\xA9\xE2\x82\xAC";
    uint32_t position = 0;
    EXPECT_EQ(zun::Utf8DecodeNextBounded(text, position, 1), 0u); // second byte beyond the length
    EXPECT_EQ(position, 1u);
    position = 2;
    EXPECT_EQ(zun::Utf8DecodeNextBounded(text, position, 4), 0u);
    EXPECT_EQ(position, 3u);
    position = 5;
    EXPECT_EQ(zun::Utf8DecodeNextBounded(text, position, 5), 0u); // at the end: stays
    EXPECT_EQ(position, 5u);
    position = 0;
    EXPECT_EQ(zun::Utf8DecodeNextBounded(text, position, 5), 0xE9u);
    EXPECT_EQ(zun::Utf8DecodeNextBounded(text, position, 5), 0x20ACu);
    EXPECT_EQ(position, 5u);
}

TEST(EqualsIgnoreCase, ComparesBytewise)
{
    EXPECT_TRUE(zun::EqualsIgnoreCase("", ""));
    EXPECT_TRUE(zun::EqualsIgnoreCase("Hello", "hELLO"));
    EXPECT_FALSE(zun::EqualsIgnoreCase("Hello", "Hell"));
    EXPECT_FALSE(zun::EqualsIgnoreCase("abc", "abd"));
    // Bytes above 0x7F must not reach tolower as negative values.
    EXPECT_TRUE(zun::EqualsIgnoreCase("\xE9\xFF", "\xE9\xFF"));
    EXPECT_FALSE(zun::EqualsIgnoreCase("\xE9", "\xC9"));
}

TEST(SplitString, KeepsEmptyPieces)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a,b", {"a", "b"}}, {"a,", {"a", ""}}, {"", {""}}, {",,", {"", "", ""}}, {"abc", {"abc"}},
    };
    for (const auto& [text, expected] : cases) {
        const auto pieces = zun::SplitString(text, ',');
        ASSERT_EQ(pieces.size(), expected.size()) << text;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(std::string_view(pieces[i]), expected[i]) << text;
        }
    }
}

TEST(Tokenize, DropsEmptyRuns)
{
    struct Case {
        const char* text;
        const char* delimiters;
        int32_t count;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {",,a,,b,", ",", -1, {"a", "b"}},
        {" x\ty  z ", " \t", -1, {"x", "y", "z"}},
        {"a;b,c", ";,", 1, {"a", "b,c"}},
        {"whole", "", -1, {"whole"}},
        {"", ",", -1, {}},
        {",,,", ",", -1, {}},
    };
    vmk::vector<vmk::string> tokens;
    for (const Case& c : cases) {
        EXPECT_EQ(zun::Tokenize(tokens, c.text, c.delimiters, c.count), static_cast<int32_t>(c.expected.size()))
            << c.text;
        ASSERT_EQ(tokens.size(), c.expected.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(std::string_view(tokens[i]), c.expected[i]);
        }
        EXPECT_GE(tokens.capacity(), 4u);
    }
}

} // namespace
