#include "platform/foundation/url/URLComponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::platform::URLComponents;

TEST(URLComponentsTest, SplitsAnAbsoluteUrl)
{
    const auto url = URLComponents::Parse("quorl-jav://www.quorl.example:8443/mobile/pl%61y?id=42&flag&e=&x=a%2Bb+c#frag");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->GetScheme(), "quorl-jav");
    EXPECT_EQ(url->GetHost(), "www.quorl.example");
    EXPECT_EQ(url->GetPort(), 8443);
    EXPECT_EQ(url->GetPath(), "/mobile/play");
    ASSERT_EQ(url->GetQueryItems().size(), 4u);
    EXPECT_EQ(url->GetQueryItems()[0].m_name, "id");
    EXPECT_EQ(url->GetQueryItems()[0].m_value, "42");
    EXPECT_FALSE(url->GetQueryItems()[1].m_value.has_value());
    EXPECT_EQ(url->GetQueryItems()[2].m_value, "");
    EXPECT_EQ(url->GetQueryItems()[3].m_value, "a+b+c");
    EXPECT_EQ(url->GetString(), "quorl-jav://www.quorl.example:8443/mobile/pl%61y?id=42&flag&e=&x=a%2Bb+c#frag");
}

TEST(URLComponentsTest, RefusesWhatIsNoAbsoluteUrl)
{
    const std::vector<std::string> refused = {
        "",
        "no-scheme/path",
        "1http://a.b",
        "https://a b.c",
        "https://a.b/\x01",
        "https://a.b/caf\xc3\xa9",
        "https://a.b/%zz",
        "https://a.b/%4",
        "https://a.b:99999/",
        "https://a.b:8x/",
        "https://[::1/",
        "https://a.b/x#y#z",
        std::string(URLComponents::MAX_URL_BYTES + 1, 'a').replace(0, 8, "https://"),
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(URLComponents::Parse(text).has_value()) << text.substr(0, 40);
    }
}

// A parse that skips the items accepts and refuses what a full one does and
// keeps the query, whose items then decode to the full parse's.
TEST(URLComponentsTest, SkippingQueryItemsLeavesThemToDecodeLater)
{
    const std::vector<std::string> texts = {
        "quorl-jav://h/p?id=42&flag&e=&x=a%2Bb+c#frag",
        "quorl-jav://h/p?&&a=1&",
        "quorl-jav://h/p?",
        "quorl-jav://h/p",
        "quorl-jav://h/p?a=%4",
        "quorl-jav://h/p?a=%zz&b",
    };
    for (const std::string& text : texts) {
        const auto full = URLComponents::Parse(text);
        const auto skipped = URLComponents::Parse(text, URLComponents::QueryItems::SKIP);
        ASSERT_EQ(skipped.has_value(), full.has_value()) << text;
        if (!full) {
            continue;
        }
        EXPECT_TRUE(skipped->GetQueryItems().empty()) << text;
        EXPECT_EQ(skipped->GetPercentEncodedQuery(), full->GetPercentEncodedQuery()) << text;
        EXPECT_EQ(skipped->GetString(), full->GetString()) << text;
        vmk::vector<zun::platform::URLQueryItem> items(1);
        ASSERT_TRUE(URLComponents::DecodeQueryItems(skipped->GetPercentEncodedQuery(), items)) << text;
        ASSERT_EQ(items.size(), full->GetQueryItems().size()) << text;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].m_name, full->GetQueryItems()[i].m_name) << text;
            EXPECT_EQ(items[i].m_value, full->GetQueryItems()[i].m_value) << text;
        }
    }
    vmk::vector<zun::platform::URLQueryItem> items(1);
    EXPECT_FALSE(URLComponents::DecodeQueryItems("a=1&b=%4", items));
    EXPECT_TRUE(items.empty());
}

TEST(URLComponentsTest, AppendsPathComponentsWithOneSlashAndEncodesWhatAPathCannotHold)
{
    struct Case {
        const char* m_base;
        const char* m_component;
        const char* m_expected;
    };
    const std::vector<Case> cases = {
        {"https://h.example", "/operator", "https://h.example/operator"},
        {"https://h.example/base", "v1", "https://h.example/base/v1"},
        {"https://h.example/base/", "v1", "https://h.example/base/v1"},
        {"https://h.example/base", "/a b?#", "https://h.example/base/a%20b%3F%23"},
        {"https://h.example/x?q=1", "/y", "https://h.example/x/y?q=1"},
    };
    for (const Case& c : cases) {
        auto url = URLComponents::Parse(c.m_base);
        ASSERT_TRUE(url.has_value()) << c.m_base;
        url->AppendPathComponent(c.m_component);
        EXPECT_EQ(url->GetString(), c.m_expected);
    }
}

TEST(URLComponentsTest, PercentEncodesEverythingButUnreservedCharacters)
{
    EXPECT_EQ(URLComponents::PercentEncode("a-Z_0.~ /?&=+[]\xff"), "a-Z_0.~%20%2F%3F%26%3D%2B%5B%5D%FF");
}

} // namespace
