#include "QuorlMobileLib/core/QuorlURL.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

namespace {

using zun::QuorlURL;

TEST(QuorlURLTest, TheUrlPatternTakesOnlyWebAddressesWithADottedHost)
{
    struct Case {
        const char* m_text;
        bool m_valid;
    };
    const std::vector<Case> cases = {
        {"https://billing.quorl.example", true},
        {"HTTP://billing.quorl.example/x", true},
        {"https://127.0.0.1:8443", true},
        {"https://localhost", false},
        // The pattern reads the text, not the host: a dot in the path counts.
        {"https://localhost:8443/a.b", true},
        {"ftp://billing.quorl.example", false},
        {"quorl-jav://oauth.callback", false},
        {"https://.example", false},
        {"https://example.", false},
        {"https//example.com", false},
        {"https://a b.example", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuorlURL::isValidURL(c.m_text), c.m_valid) << c.m_text;
    }
}

TEST(QuorlURLTest, SegmentsAreJoinedWithExactlyOneSlash)
{
    struct Case {
        const char* m_base;
        std::vector<const char*> m_segments;
        std::optional<std::string> m_expected;
    };
    const std::vector<Case> cases = {
        {"https://billing.quorl.example/", {"operator", "v1", "shop"}, "https://billing.quorl.example/operator/v1/shop"},
        {"https://billing.quorl.example", {"/operator/", "v1/", "/shop"}, "https://billing.quorl.example/operator/v1/shop"},
        {"https://billing.quorl.example/base", {"\\operator\\"}, "https://billing.quorl.example/base/operator"},
        {"https://billing.quorl.example", {"operator", nullptr, "after-the-end"}, "https://billing.quorl.example/operator"},
        {"https://billing.quorl.example", {"a b"}, "https://billing.quorl.example/a%20b"},
        {"https://billing", {"operator"}, std::nullopt},
        {"ftp://billing.quorl.example", {"operator"}, std::nullopt},
        {"not a url", {"operator"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto url = QuorlURL::concatenateURLS(c.m_base, c.m_segments.data(), c.m_segments.size());
        EXPECT_EQ(url ? std::optional<std::string>(url->c_str()) : std::nullopt, c.m_expected) << c.m_base;
    }
}

std::optional<vmk::string> Variadic(const char* pBase, const char* pFirst, ...)
{
    va_list rest;
    va_start(rest, pFirst);
    auto url = QuorlURL::concantenateURLS(pBase, pFirst, rest);
    va_end(rest);
    return url;
}

TEST(QuorlURLTest, TheVariableArgumentFormStopsAtItsNullEntry)
{
    const auto url = Variadic("https://billing.quorl.example", "operator", "v2", "completion", nullptr);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(*url, "https://billing.quorl.example/operator/v2/completion");
}

TEST(QuorlURLTest, SlashFormatting)
{
    EXPECT_EQ(QuorlURL::formatPrefix("a"), "/a");
    EXPECT_EQ(QuorlURL::formatPrefix("/a"), "/a");
    EXPECT_EQ(QuorlURL::formatSuffix("a//"), "a/");
    EXPECT_EQ(QuorlURL::formatSlashes("\\a\\b\\"), "/a/b");
}

} // namespace
