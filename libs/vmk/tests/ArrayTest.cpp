#include "libs/vmk/Array.h"
#include "libs/vmk/WrapArray.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vmk::Array;

Array<int> MakeFilled(uint64_t count, int first)
{
    Array<int> array(count);
    for (uint64_t i = 0; i < count; ++i) {
        array[i] = first + static_cast<int>(i);
    }
    return array;
}

TEST(Array, NewElementsAreZeroAndStorageIsAligned)
{
    Array<uint32_t> array(5);
    ASSERT_EQ(array.size(), 5u);
    for (uint32_t value : array) {
        EXPECT_EQ(value, 0u);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 16, 0u);
}

struct ResizeCase {
    const char* name;
    uint64_t from;
    uint64_t to;
    uint32_t flags;
    std::vector<int> expected; // empty: only the size is checked
};

class ArrayResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(ArrayResize, KeepsZeroesOrLeavesElements)
{
    const ResizeCase& c = GetParam();
    Array<int> array = MakeFilled(c.from, 10);
    array.Resize(c.to, c.flags);
    ASSERT_EQ(array.size(), c.to);
    if (c.to == 0) {
        EXPECT_EQ(array.data(), nullptr);
    }
    if (!c.expected.empty()) {
        ASSERT_EQ(c.expected.size(), c.to);
        for (uint64_t i = 0; i < c.to; ++i) {
            EXPECT_EQ(array[i], c.expected[i]) << "element " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayResize,
    testing::Values(ResizeCase{"SameSizeKeepOnlyZeroes", 3, 3, 2, {0, 0, 0}},
                    ResizeCase{"SameSizeKeepUninitialisedLeaves", 3, 3, 6, {10, 11, 12}},
                    ResizeCase{"SameSizeNoFlagsZeroes", 3, 3, 0, {0, 0, 0}},
                    ResizeCase{"GrowKeeping", 3, 5, 3, {10, 11, 12, 0, 0}},
                    ResizeCase{"ShrinkKeeping", 3, 2, 3, {10, 11}},
                    ResizeCase{"GrowDropping", 3, 4, 1, {0, 0, 0, 0}},
                    ResizeCase{"ReleaseWithoutFlag", 3, 0, 0, {}},
                    ResizeCase{"FromEmptyWithoutFlag", 0, 4, 0, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

TEST(Array, ElementsThatOwnMemoryAreMovedWhenKept)
{
    Array<Array<int>> outer(2);
    outer[0] = MakeFilled(3, 1);
    outer[1] = MakeFilled(2, 7);
    const int* pInner = outer[0].data();
    outer.Resize(3, Array<int>::ALLOW_REALLOCATION | Array<int>::KEEP_ELEMENTS);
    ASSERT_EQ(outer.size(), 3u);
    EXPECT_EQ(outer[0].data(), pInner);
    EXPECT_EQ(outer[1][1], 8);
    EXPECT_TRUE(outer[2].empty());
}

TEST(Array, CopyAndMove)
{
    Array<std::string> a(2);
    a[0] = "one";
    a[1] = "two";
    Array<std::string> b = a;
    EXPECT_EQ(b[1], "two");
    Array<std::string> c = std::move(a);
    EXPECT_EQ(c[0], "one");
    EXPECT_EQ(a.size(), 0u);
}

TEST(ArrayDeathTest, BoundsAndDataChecks)
{
    Array<int> three(3);
    EXPECT_DEATH(three[3], "Index of 3 outside range 0 to 2\n.*\\(index >= 0\\) && .*index.* < size");
    EXPECT_DEATH(three[-1], "Index of -1 outside range 0 to 2");
    EXPECT_DEATH(three[size_t{7}], "Index of 7 outside range 0 to 2\n.*\\(index < size\\)");
    Array<int> empty;
    EXPECT_DEATH(empty[0], "\\(586\\): m_pData");
    EXPECT_DEATH(three.Resize(5, 0), "size == 0 \\|\\| !m_pData");
}

TEST(WrapArray, ViewsWithTheSameChecks)
{
    int values[4] = {1, 2, 3, 4};
    vmk::WrapArray<int> view(values, 4);
    view[2] = 30;
    EXPECT_EQ(values[2], 30);
    EXPECT_DEATH(view[4], "Index of 4 outside range 0 to 3");
    vmk::WrapArray<int> none;
    EXPECT_DEATH(none[0], "m_pData");
}

} // namespace
