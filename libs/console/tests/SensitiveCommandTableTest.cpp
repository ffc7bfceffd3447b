#include "libs/console/SensitiveCommandTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zun::SensitiveCommandTable;

SensitiveCommandTable SampleTable()
{
    SensitiveCommandTable table;
    // Added out of order: the table keeps them sorted for its search.
    table.Add("setpin", 0);
    table.Add("login", 1);
    table.Add("a", 0);
    table.Add("link", 2);
    return table;
}

TEST(SensitiveCommandTable, MasksTheArgumentsAfterTheVisibleOnes)
{
    struct Case {
        const char* name;
        std::string line;
        std::string out;
        bool masked;
    };
    const Case cases[] = {
        {"one visible argument", "login alice hunter2", "login alice *******", true},
        {"no visible argument", "setpin 1234 5678", "setpin **** ****", true},
        {"two visible arguments", "link a b secret", "link a b ******", true},
        {"short lines are masked too", "a b", "a *", true},
        {"command name only", "login", "login", false},
        {"nothing after the visible arguments", "login alice", "login alice", false},
        {"only a separator after them", "login alice ", "login alice ", false},
        {"letter case differs", "Login alice hunter2", "Login alice hunter2", false},
        {"longer name", "logins alice hunter2", "logins alice hunter2", false},
        {"shorter name", "logi alice hunter2", "logi alice hunter2", false},
        {"other command", "say hello there", "say hello there", false},
        {"two separators make an empty argument", "login  hunter2", "login  *******", true},
        {"tabs separate", "login\talice\thunter2 x", "login\talice\t******* *", true},
        {"one star per character", "setpin h\xC3\xA9llo\xE2\x82\xAC", "setpin ******", true},
        {"a stray continuation byte is a character", "setpin \xAB\xAB a\xA9", "setpin ** **", true},
        {"empty line", "", "", false},
    };
    const SensitiveCommandTable table = SampleTable();
    for (const Case& c : cases) {
        std::string expected = c.out;
        vmk::string out = "left over";
        EXPECT_EQ(table.MaskSensitiveArguments(out, c.line), c.masked) << c.name;
        EXPECT_EQ(std::string(out), expected) << c.name;
    }
}

// What a console does with the answer: the masked copy is the only form of
// a secret line that is echoed or kept.
TEST(SensitiveCommandTable, MaskedCopyHoldsNoPartOfTheSecret)
{
    const SensitiveCommandTable table = SampleTable();
    vmk::string out;
    ASSERT_TRUE(table.MaskSensitiveArguments(out, "login alice hunter2"));
    EXPECT_EQ(out.find("hunter"), vmk::string::npos);
    EXPECT_EQ(out.find('2'), vmk::string::npos);
}

TEST(SensitiveCommandTable, FindAndReplace)
{
    SensitiveCommandTable table = SampleTable();
    EXPECT_EQ(table.Find("login"), 1);
    EXPECT_EQ(table.Find("a"), 0);
    EXPECT_EQ(table.Find("b"), -1);
    EXPECT_EQ(table.Find(""), -1);
    table.Add("login", 0);
    EXPECT_EQ(table.Find("login"), 0);
    vmk::string out;
    EXPECT_TRUE(table.MaskSensitiveArguments(out, "login alice hunter2"));
    EXPECT_EQ(out, "login ***** *******");

    SensitiveCommandTable empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.MaskSensitiveArguments(out, "login alice hunter2"));
    EXPECT_EQ(out, "login alice hunter2");
}

} // namespace
