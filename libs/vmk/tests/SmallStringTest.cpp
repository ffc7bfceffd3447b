#include "libs/vmk/SmallString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SmallString, StaysInlineUntilItOutgrowsItsRoom)
{
    vmk::SmallString<8> text("abc");
    EXPECT_TRUE(text.IsInline());
    text.append("defgh");
    EXPECT_EQ(text, "abcdefgh");
    EXPECT_TRUE(text.IsInline());
    text.push_back('i');
    EXPECT_FALSE(text.IsInline());
    EXPECT_EQ(text, "abcdefghi");
    EXPECT_EQ(text.c_str()[9], '\0');
}

TEST(SmallString, FormatsPastTheInlineRoom)
{
    vmk::SmallString<4> text;
    text.AppendFormat("%s-%d", "value", 12345);
    EXPECT_EQ(text, "value-12345");
    text.AppendFormat("%c", '!');
    EXPECT_EQ(text, "value-12345!");
}

TEST(SmallString, AppendsItselfAcrossAReallocation)
{
    vmk::SmallString<4> text("abcd");
    text.append(text.view());
    EXPECT_EQ(text, "abcdabcd");
}

TEST(SmallString, CopiesMovesAndErases)
{
    vmk::SmallString<4> heap(std::string(40, 'z'));
    vmk::SmallString<4> moved = std::move(heap);
    EXPECT_EQ(moved.size(), 40u);
    EXPECT_TRUE(heap.empty());
    vmk::SmallString<4> copy = moved;
    copy.erase(1, 38);
    EXPECT_EQ(copy, "zz");
    copy.erase(5);
    EXPECT_EQ(copy, "zz");
    EXPECT_EQ(moved.find("zzz"), 0u);
}

} // namespace
