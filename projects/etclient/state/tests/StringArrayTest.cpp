#include "projects/etclient/state/StringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::StringArray;

// A freshly loaded array: its elements, its flag clear.
StringArray Loaded(const std::vector<std::string>& elements)
{
    StringArray array;
    for (const std::string& element : elements) {
        array.Add(vmk::string(element));
    }
    array.SetChanged(false);
    return array;
}

std::vector<std::string> Elements(const StringArray& array)
{
    std::vector<std::string> elements;
    for (int32_t i = 0; i < array.Size(); ++i) {
        elements.emplace_back(array.Get(i));
    }
    return elements;
}

TEST(StringArrayTest, EditsChangeTheArrayOnlyWhenTheyModifyIt)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        void (*edit)(StringArray&);
        std::vector<std::string> after;
        bool changed;
    };
    const Case cases[] = {
        {"add a duplicate", {"a"}, [](StringArray& a) { a.Add("a"); }, {"a", "a"}, true},
        {"add unique, present", {"a", "b"}, [](StringArray& a) { a.AddUnique("b"); }, {"a", "b"}, false},
        {"add unique, absent", {"a"}, [](StringArray& a) { a.AddUnique("c"); }, {"a", "c"}, true},
        {"insert at 0", {"a"}, [](StringArray& a) { a.Insert(0, "z"); }, {"z", "a"}, true},
        {"insert at Size", {"a"}, [](StringArray& a) { a.Insert(1, "z"); }, {"a"}, false},
        {"insert at -1", {"a"}, [](StringArray& a) { a.Insert(-1, "z"); }, {"a"}, false},
        {"set to a new value", {"a", "b"}, [](StringArray& a) { a.Set(1, "c"); }, {"a", "c"}, true},
        {"set to the same value", {"a", "b"}, [](StringArray& a) { a.Set(1, "b"); }, {"a", "b"}, false},
        {"set at Size", {"a"}, [](StringArray& a) { a.Set(1, "c"); }, {"a"}, false},
        {"remove every equal", {"x", "y", "x", "x"}, [](StringArray& a) { a.Remove("x"); }, {"y"}, true},
        {"remove absent", {"x"}, [](StringArray& a) { a.Remove("xy"); }, {"x"}, false},
        {"remove at 1", {"a", "b", "c"}, [](StringArray& a) { a.RemoveAt(1); }, {"a", "c"}, true},
        {"remove at -1", {"a"}, [](StringArray& a) { a.RemoveAt(-1); }, {"a"}, false},
        {"clear", {"a"}, [](StringArray& a) { a.Clear(); }, {}, true},
        {"clear an empty array", {}, [](StringArray& a) { a.Clear(); }, {}, false},
        {"the empty string is an element", {}, [](StringArray& a) { a.Add(""); }, {""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringArray array = Loaded(c.before);
        c.edit(array);
        EXPECT_EQ(Elements(array), c.after);
        EXPECT_EQ(array.IsChanged(), c.changed);
    }
}

TEST(StringArrayTest, GetOutsideTheArrayIsEmpty)
{
    const StringArray array = Loaded({"a"});
    EXPECT_EQ(array.Get(-1), "");
    EXPECT_EQ(array.Get(1), "");
    EXPECT_EQ(array.Get(0), "a");
}

TEST(StringArrayTest, ContainsWithAndWithoutPatterns)
{
    struct Case {
        std::vector<std::string> elements;
        const char* text;
        bool plain;
        bool patterns;
    };
    const Case cases[] = {
        {{}, "", false, false},
        {{"*"}, "", false, true},
        {{"*"}, "anything", false, true},
        {{""}, "", true, true},
        {{""}, "a", false, false},
        {{"%"}, "q", false, true},
        {{"%"}, "", false, false},
        {{"#"}, "7", false, true},
        {{"#"}, "x", false, false},
        {{"a*b"}, "ab", false, true},
        {{"a*b"}, "axxb", false, true},
        {{"a*b"}, "abx", false, false},
        {{"##%"}, "123", false, true},
        {{"##%"}, "12x", false, true},
        {{"abc"}, "ab", false, false},
        {{"a*"}, "a*", true, true},
        {{"a*"}, "ab", false, true},
        // The element is the pattern, never the text.
        {{"ab"}, "a*", false, false},
        {{"no", "y#s"}, "y5s", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + (c.elements.empty() ? "(empty)" : c.elements[0]));
        const StringArray array = Loaded(c.elements);
        EXPECT_EQ(array.Contains(c.text, false), c.plain);
        EXPECT_EQ(array.Contains(c.text, true), c.patterns);
    }
}

TEST(StringArrayTest, AFullArrayTakesNoMoreStrings)
{
    StringArray array;
    for (int32_t i = 0; i < StringArray::MAX_SIZE; ++i) {
        array.Add("");
    }
    array.SetChanged(false);
    array.Add("past");
    array.AddUnique("past");
    array.Insert(0, "past");
    EXPECT_EQ(array.Size(), StringArray::MAX_SIZE);
    EXPECT_FALSE(array.IsChanged());
    EXPECT_FALSE(array.Contains("past", false));
}

} // namespace
