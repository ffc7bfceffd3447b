#include "libs/tidemark/quorl3/core/PlayerName.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using zun::tidemark::DisplayableName;
using zun::tidemark::PlayerName;

TEST(PlayerName, KeysOfDisplayTexts)
{
    const struct {
        std::string text;
        int32_t mode;
        const char* key;
    } cases[] = {
        {"  Bob_", 0, "bob"},
        {"Zo\xC3\xAB", 0, "zoe"},
        {"Stra\xC3\x9F" "e", 0, "strabe"},
        {"\xC5\xB8vette", 0, "yvette"},
        {"B!ob", 0, "bob"},
        {"\xC3\x8C" "an", 0, "an"},  // I grave is refused
        {"\xC3\x85sa", 0, "sa"},     // A ring is refused
        {"Bob !", 0, "bob_"},        // trimming sees the '!' as content
        {"A  B", 0, "a__b"},
        {"\xC2\xA0x-y\xC2\xA0", 0, "x_y"},
        {"[Mod]#1", 0, "[mod]#1"},
        {"abcdefghijklm", 0, ""},    // 13 bytes: over the limit of mode 0
        {"abcdefghijklm", 5, "abcdefghijklm"},
        {"abcdefghijklmnopqrstu", 5, ""},
        {"  abcdefghijkl  ", 0, "abcdefghijkl"},
        {"---", 0, ""},
        {"", 0, ""},
        {" ", 0, ""},
        {"!?*", 0, ""},
        {std::string("Al\0ice", 6), 0, "al"},
    };
    for (const auto& c : cases) {
        const PlayerName name(c.text, c.mode);
        EXPECT_EQ(std::string_view(name.GetNormalisedName()), c.key) << c.text;
        EXPECT_EQ(std::string_view(name.GetDisplayName()), c.text);
    }
}

TEST(PlayerName, HashEqualsAndCompareWorkOnTheKey)
{
    const PlayerName bob("Bob"), bob2("  b-o-b", 0), BOB("BOB"), alice("alice"), invalid("---"), empty("");
    // FNV-1 of "bob", multiply then exclusive-or.
    uint32_t hash = 0x811C9DC5u;
    for (char c : std::string("bob")) {
        hash = (hash * 0x01000193u) ^ static_cast<uint8_t>(c);
    }
    EXPECT_EQ(bob.Hash(), hash);
    EXPECT_EQ(BOB.Hash(), hash);
    EXPECT_EQ(invalid.Hash(), 0u);
    EXPECT_TRUE(PlayerName::Equals(bob, BOB));
    EXPECT_FALSE(PlayerName::Equals(bob, bob2)); // "b_o_b"
    EXPECT_TRUE(PlayerName::Equals(invalid, empty));

    EXPECT_EQ(PlayerName::Compare(bob, BOB), 0);
    EXPECT_LT(PlayerName::Compare(alice, bob), 0);
    EXPECT_GT(PlayerName::Compare(bob, alice), 0);
    EXPECT_LT(PlayerName::Compare(PlayerName("bo"), bob), 0); // a prefix first
    EXPECT_EQ(PlayerName::Compare(invalid, bob), 1);
    EXPECT_EQ(PlayerName::Compare(bob, invalid), -1);
    EXPECT_EQ(PlayerName::Compare(invalid, empty), 0);
}

TEST(PlayerName, TakesTheCallersStringOver)
{
    vmk::string text = "Carol";
    const PlayerName name(std::move(text), 0);
    EXPECT_EQ(std::string_view(name.GetDisplayName()), "Carol");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(std::string_view(name.GetNormalisedName()), "carol");
}

TEST(PlayerName, DisplayableName)
{
    EXPECT_TRUE(DisplayableName("").empty());
    EXPECT_TRUE(DisplayableName("#hidden").empty());
    EXPECT_EQ(std::string_view(DisplayableName("Bob")), "Bob");
}

} // namespace
