#include "platform/foundation/userdefaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zun::platform;

TEST(UserDefaults, MissingKeysReadAsNothingAndRemovedKeysAreGone)
{
    UserDefaults defaults;
    EXPECT_FALSE(defaults.HasObjectForKey("name"));
    EXPECT_FALSE(defaults.BoolForKey("name"));
    EXPECT_EQ(defaults.IntegerForKey("name"), 0);
    EXPECT_FALSE(defaults.StringForKey("name").has_value());
    defaults.RemoveObjectForKey("name"); // nothing to remove

    defaults.SetString("name", "Ada Lovelace");
    defaults.SetString("other", "kept");
    ASSERT_TRUE(defaults.HasObjectForKey("name"));
    EXPECT_EQ(*defaults.StringForKey("name"), "Ada Lovelace");
    defaults.RemoveObjectForKey("name");
    EXPECT_FALSE(defaults.HasObjectForKey("name"));
    EXPECT_FALSE(defaults.StringForKey("name").has_value());
    EXPECT_EQ(*defaults.StringForKey("other"), "kept");

    // A key is the whole text: a prefix or another case is another key.
    EXPECT_FALSE(defaults.HasObjectForKey("othe"));
    EXPECT_FALSE(defaults.HasObjectForKey("Other"));
}

TEST(UserDefaults, AKeyHoldsTheLastValueAndKindsConvert)
{
    UserDefaults defaults;
    defaults.SetInteger("n", INT64_C(0x123456789));
    EXPECT_EQ(defaults.IntegerForKey("n"), INT64_C(0x123456789));
    EXPECT_TRUE(defaults.BoolForKey("n"));
    EXPECT_EQ(*defaults.StringForKey("n"), "4886718345");

    defaults.SetBool("n", false);
    EXPECT_FALSE(defaults.BoolForKey("n"));
    EXPECT_EQ(defaults.IntegerForKey("n"), 0);
    EXPECT_EQ(*defaults.StringForKey("n"), "0");
    defaults.SetBool("n", true);
    EXPECT_EQ(defaults.IntegerForKey("n"), 1);

    struct Case {
        const char* m_text;
        int64_t m_integer;
        bool m_bool;
    };
    const Case cases[] = {
        {"YES", 0, true},  {"true", 0, true},     {"no", 0, false},         {"", 0, false},
        {" 42x", 42, true}, {"-7", -7, true},     {"0", 0, false},
        {"99999999999999999999", INT64_MAX, true}, {"-99999999999999999999", INT64_MIN, true},
    };
    for (const Case& c : cases) {
        defaults.SetString("s", c.m_text);
        EXPECT_EQ(defaults.IntegerForKey("s"), c.m_integer) << c.m_text;
        EXPECT_EQ(defaults.BoolForKey("s"), c.m_bool) << c.m_text;
    }
}

TEST(UserDefaults, WritersOnSeveralThreadsKeepEveryKey)
{
    UserDefaults defaults;
    std::thread writers[4];
    for (int t = 0; t < 4; ++t) {
        writers[t] = std::thread([&defaults, t] {
            for (int i = 0; i < 200; ++i) {
                defaults.SetInteger("k" + std::to_string(t * 1000 + i), i);
                (void)defaults.IntegerForKey("k0");
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(defaults.IntegerForKey("k" + std::to_string(t * 1000 + 199)), 199);
    }
}

} // namespace
