#include "libs/hal/file/FilePath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zun::FilePath;

struct SplitCase {
    const char* m_path;
    const char* m_fileName;
    const char* m_parent;
};

TEST(FilePath, SplitsAtSlashBackslashAndColon)
{
    const SplitCase cases[] = {
        {"a/b:c", "c", "a/b"},
        {"dir/", "", "dir"},
        {"name", "name", ""},
        {"", "", ""},
        {"a/b/", "", "a/b"},
        {"/a", "a", ""},
        {"/a/b", "b", "/a"},
        {"a\\b", "b", "a"},
        {"C:file", "file", "C"},
        {"/", "", ""},
        {"a//b", "b", "a/"},
    };
    for (const SplitCase& c : cases) {
        const FilePath path(c.m_path);
        EXPECT_EQ(path.GetFileName().view(), c.m_fileName) << '"' << c.m_path << '"';
        EXPECT_EQ(path.GetParent().view(), c.m_parent) << '"' << c.m_path << '"';
    }
}

struct JoinCase {
    const char* m_path;
    const char* m_name;
    const char* m_joined;
};

TEST(FilePath, JoinInsertsOneSlashUnlessThePathEndsInOne)
{
    const JoinCase cases[] = {
        {"", "x", "x"},
        {"a/", "x", "a/x"},
        {"a\\", "x", "a\\x"},
        {"a:", "x", "a:/x"},
        {"a", "", "a/"},
        {"a", "b/c", "a/b/c"},
        {"", "", ""},
    };
    for (const JoinCase& c : cases) {
        const FilePath path(c.m_path);
        EXPECT_EQ(path.Join(c.m_name).view(), c.m_joined) << '"' << c.m_path << "\" + \"" << c.m_name << '"';
        FilePath appended(c.m_path);
        appended.Append(FilePath(c.m_name));
        EXPECT_EQ(appended.view(), c.m_joined);
        // Join leaves the original alone.
        EXPECT_EQ(path.view(), c.m_path);
    }
}

TEST(FilePath, LongPathsMoveToTheHeapWhole)
{
    const std::string longText(300, 'p');
    FilePath path(longText);
    EXPECT_FALSE(path.IsInline());
    EXPECT_EQ(path.view(), longText);
    path.Append("tail");
    EXPECT_EQ(path.view(), longText + "/tail");

    const std::string fits(FilePath::INLINE_CAPACITY, 'q');
    EXPECT_TRUE(FilePath(fits).IsInline());
}

TEST(FilePath, EmptyPathNeverExists)
{
    EXPECT_FALSE(FilePath().Exists());
    EXPECT_TRUE(FilePath("/").Exists());
}

} // namespace
