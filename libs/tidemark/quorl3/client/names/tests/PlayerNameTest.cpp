// Player names: keys from display texts (case, accents, separators, refused
// characters, limits), the FNV-1 hash and the key order.

#include "libs/tidemark/quorl3/client/names/PlayerName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zun::tidemark::DisplayableName;
using zun::tidemark::PlayerName;

TEST(PlayerName, NormalisesDisplayTexts)
{
    const struct {
        std::string m_text;
        int32_t m_mode;
        const char* m_key;
    } cases[] = {
        {"  Bob_", 0, "bob"},
        {"Zo\xC3\xAB", 0, "zoe"},
        {"Stra\xC3\x9F" "e", 0, "strabe"},
        {"\xC5\xB8vette", 0, "yvette"},
        {"B!ob", 0, "bob"},
        {"\xC3\x8C" "an", 0, "an"},
        {"\xC3\x85sa", 0, "sa"},
        {"Bob !", 0, "bob_"},
        {"A  B", 0, "a__b"},
        {"\xC2\xA0" "Al-x\xC2\xA0", 0, "al_x"},
        {"[Mod]#1", 0, "[mod]#1"},
        // 13 allowed characters: too long in mode 0, fine in mode 5.
        {"abcdefghijklm", 0, ""},
        {"abcdefghijklm", 5, "abcdefghijklm"},
        {"abcdefghijklmnopqrstu", 5, ""},
        // The limit is on the key: separators around twelve letters go.
        {"  abcdefghijkl--", 0, "abcdefghijkl"},
        {"---", 0, ""},
        {"", 0, ""},
        {" ", 0, ""},
        {"!?*", 0, ""},
        {std::string("ab\0cd", 5), 0, "ab"},
        // A three-byte sequence cut by the end of the text.
        {"ab\xE2\x82", 0, "ab"},
    };
    for (const auto& c : cases) {
        const PlayerName name(std::string_view(c.m_text), c.m_mode);
        EXPECT_EQ(name.GetNormalisedName(), c.m_key) << c.m_text;
        EXPECT_EQ(name.GetDisplayName(), vmk::string(c.m_text));
    }
}

TEST(PlayerName, ReadsBytesAsTheBoundedDecoderDoes)
{
    // Sequences are read by their first byte alone; the key ends at a NUL,
    // at a sequence cut by the end or a NUL, and at a code point of 0.
    const struct {
        std::string m_text;
        int32_t m_mode;
        const char* m_key;
    } cases[] = {
        // A stray continuation byte reads as its low seven bits.
        {"a\xB1" "b", 0, "a1b"},
        {"\xA0" "a\xA0\xA0" "b\xA0", 0, "a__b"},
        {"ab\x80" "cd", 0, "ab"},
        {"ab\xC0\x80" "cd", 0, "ab"},
        {"\xE0\x80\x80" "ab", 0, ""},
        {std::string("ab\xC3\0cd", 6), 0, "ab"},
        {"ab\xC3", 0, "ab"},
        {"\xEF\xBF\xBF" "x", 0, "x"},
        // A refused character starts the key: the separators after it stay.
        {"!-a", 0, "_a"},
        {"a!-", 0, "a"},
        // Separators count towards the limit only when something follows.
        {"abcdefghijkl-", 0, "abcdefghijkl"},
        {"abcdefghijkl-!", 0, ""},
        {"abcdefghijkl-!", 5, "abcdefghijkl_"},
        {"abcdefghijk--l", 0, ""},
        {"abcdefghijk--l", 5, "abcdefghijk__l"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerName::Normalise(c.m_text, c.m_mode), c.m_key) << c.m_text;
    }
}

TEST(PlayerName, HashIsFnv1OfTheKeyAndZeroWhenInvalid)
{
    // FNV-1 (multiply, then exclusive-or) of "a": 0x050C5D7E.
    EXPECT_EQ(PlayerName(std::string_view("A")).Hash(), 0x050C5D7Eu);
    EXPECT_EQ(PlayerName(std::string_view("B ob")).Hash(), PlayerName(std::string_view("b-OB")).Hash());
    EXPECT_EQ(PlayerName(std::string_view("---")).Hash(), 0u);
}

TEST(PlayerName, ComparesKeysWithInvalidNamesLast)
{
    const PlayerName invalid(std::string_view("!!"));
    const PlayerName otherInvalid(std::string_view(""));
    const PlayerName bob(std::string_view("Bob"));
    const PlayerName bobby(std::string_view("bobby"));
    EXPECT_EQ(PlayerName::Compare(invalid, bob), 1);
    EXPECT_EQ(PlayerName::Compare(bob, invalid), -1);
    EXPECT_EQ(PlayerName::Compare(invalid, otherInvalid), 0);
    EXPECT_TRUE(PlayerName::Equals(invalid, otherInvalid));
    EXPECT_LT(PlayerName::Compare(bob, bobby), 0);
    EXPECT_GT(PlayerName::Compare(bobby, bob), 0);
    EXPECT_GT(PlayerName::Compare(bob, PlayerName(std::string_view("B_O_B"))), 0);
    EXPECT_TRUE(PlayerName::Equals(bob, PlayerName(std::string_view(" BOB "))));
}

TEST(PlayerName, TakesOverTheCallersText)
{
    vmk::string text = "Alice";
    const PlayerName name(std::move(text), 0);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(name.GetDisplayName(), "Alice");
    EXPECT_EQ(name.GetNormalisedName(), "alice");
}

TEST(PlayerName, KeepsTheLongestKeyThroughCopies)
{
    // Twenty key bytes, the most a name holds, with separators and accents
    // around and between them.
    const std::string text = "  Abcde-fgh\xC3\xA9ijklmnopqrs_ ";
    const char* const key = "abcde_fgheijklmnopqrs";
    ASSERT_EQ(std::string_view(key).size(), 21u);
    EXPECT_FALSE(PlayerName(std::string_view(text), PlayerName::LONG_NAME_MODE).IsValid());

    const std::string fits = "Abcde-fgh\xC3\xA9ijklmnopqr";
    const char* const fitsKey = "abcde_fgheijklmnopqr";
    PlayerName copy;
    {
        const PlayerName original(std::string_view(fits), PlayerName::LONG_NAME_MODE);
        ASSERT_EQ(original.GetNormalisedName(), fitsKey);
        PlayerName assigned(std::string_view("x"));
        assigned = original;
        copy = PlayerName(assigned);
        EXPECT_NE(copy.GetNormalisedName().data(), original.GetNormalisedName().data());
    }
    // The copy's key is its own: the names it came from are gone.
    EXPECT_EQ(copy.GetNormalisedName(), fitsKey);
    EXPECT_EQ(copy.GetDisplayName(), vmk::string(fits));
    EXPECT_EQ(copy.Hash(), PlayerName(std::string_view(fitsKey), PlayerName::LONG_NAME_MODE).Hash());
    EXPECT_FALSE(PlayerName().IsValid());
    EXPECT_EQ(PlayerName().GetNormalisedName(), "");
}

TEST(PlayerName, DisplayableNameHidesHashNames)
{
    EXPECT_EQ(DisplayableName("#abc"), "");
    EXPECT_EQ(DisplayableName(""), "");
    EXPECT_EQ(DisplayableName("Bob"), "Bob");
}

} // namespace
