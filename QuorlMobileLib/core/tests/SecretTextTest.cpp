#include "QuorlMobileLib/core/SecretText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::SecretText;

TEST(SecretTextTest, Utf8IsCheckedStrictly)
{
    struct Case {
        std::string m_text;
        bool m_valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
        {"\xff", false},
        {"\xc3", false},
        {"\xc0\xaf", false},
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\x80", false},
        {std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecretText::IsValidUtf8(c.m_text), c.m_valid);
    }
}

TEST(SecretTextTest, WipeEmptiesTheText)
{
    vmk::string secret = "token";
    SecretText::Wipe(secret);
    EXPECT_TRUE(secret.empty());
}

} // namespace
