#include "libs/hal/file/FileSystem.h"
#include "platform/foundation/fileurl/FileUrlValues.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::testing_support;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_directory.IsValid()); }
    std::string At(const std::string& name) const { return m_directory / name; }

    TemporaryDirectory m_directory;
};

TEST_F(FileSystemTest, ClassifiesEveryKindOfEntryByItsWholeType)
{
    ASSERT_TRUE(WriteTextFile(At("file"), "x"));
    ASSERT_EQ(mkdir(At("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(At("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink(At("dir").c_str(), At("link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink(At("file").c_str(), At("link-to-file").c_str()), 0);
    ASSERT_EQ(symlink(At("nowhere").c_str(), At("dangling").c_str()), 0);
    BoundSocket socket(At("socket"));
    ASSERT_TRUE(socket.IsBound());

    struct Case {
        std::string m_path;
        bool m_directory;
        bool m_file;
    };
    const Case cases[] = {
        {At("file"), false, true},
        {At("dir"), true, false},
        {At("fifo"), false, false},
        {At("socket"), false, false},
        {"/dev/null", false, false},
        {At("link-to-dir"), true, false},
        {At("link-to-file"), false, true},
        {At("dangling"), false, false},
        {At("missing"), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDirectory(FilePath(c.m_path)), c.m_directory) << c.m_path;
        EXPECT_EQ(IsFile(FilePath(c.m_path)), c.m_file) << c.m_path;
    }
}

TEST_F(FileSystemTest, DirectoryEmptinessAndListing)
{
    ASSERT_EQ(mkdir(At("empty").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(At("full").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(At("full/.hidden"), "h"));
    ASSERT_TRUE(WriteTextFile(At("full/visible"), "v"));
    ASSERT_EQ(mkdir(At("full/sub").c_str(), 0755), 0);

    EXPECT_TRUE(IsDirectoryEmpty(FilePath(At("empty"))));
    EXPECT_FALSE(IsDirectoryEmpty(FilePath(At("full"))));
    EXPECT_FALSE(IsDirectoryEmpty(FilePath(At("full/visible"))));
    EXPECT_FALSE(IsDirectoryEmpty(FilePath(At("missing"))));

    std::vector<std::string> listed;
    for (const FilePath& entry : ListDirectory(FilePath(At("full")))) {
        listed.emplace_back(entry.view());
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{At("full/.hidden"), At("full/sub"), At("full/visible")}));
    EXPECT_TRUE(ListDirectory(FilePath(At("missing"))).empty());
    EXPECT_TRUE(ListDirectory(FilePath(At("empty"))).empty());
}

TEST_F(FileSystemTest, CreateDirectoriesMakesTheMissingAncestors)
{
    ASSERT_EQ(mkdir(At("a").c_str(), 0755), 0);
    const mode_t previousMask = umask(0);
    int32_t error = -1;
    const bool created = CreateDirectories(FilePath(At("a/b/c")), &error);
    umask(previousMask);
    ASSERT_TRUE(created);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(PermissionsOf(At("a/b")), 0775u);
    EXPECT_EQ(PermissionsOf(At("a/b/c")), 0775u);

    error = -1;
    EXPECT_TRUE(CreateDirectories(FilePath(At("a/b/c")), &error)) << "already there";
    EXPECT_EQ(error, 0);

    // A path whose parent is empty is never created.
    for (const char* noParent : {"quorl-no-parent-dir", "/quorl-no-parent-dir"}) {
        error = -1;
        EXPECT_FALSE(CreateDirectories(FilePath(noParent), &error)) << noParent;
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(PathIsThere(noParent));
    }

    ASSERT_TRUE(WriteTextFile(At("plain"), "x"));
    EXPECT_FALSE(CreateDirectories(FilePath(At("plain/sub/deeper")), &error));
    EXPECT_EQ(error, ENOTDIR);
}

TEST_F(FileSystemTest, DeleteFileRemovesOnlyFiles)
{
    ASSERT_TRUE(WriteTextFile(At("file"), "x"));
    ASSERT_EQ(mkdir(At("dir").c_str(), 0755), 0);
    int32_t error = -1;
    EXPECT_TRUE(DeleteFile(FilePath(At("file")), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(PathIsThere(At("file")));

    EXPECT_FALSE(DeleteFile(FilePath(At("dir")), &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(PathIsThere(At("dir")));
    EXPECT_FALSE(DeleteFile(FilePath(At("file")), &error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(FileSystemTest, DeletePathRemovesATreeOfEveryKindOfEntry)
{
    ASSERT_EQ(mkdir(At("tree").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(At("tree/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(At("tree/sub/deeper").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(At("tree/a"), "a"));
    ASSERT_TRUE(WriteTextFile(At("tree/sub/.b"), "b"));
    ASSERT_TRUE(WriteTextFile(At("tree/sub/deeper/c"), "c", 0400));
    ASSERT_EQ(mkfifo(At("tree/sub/fifo").c_str(), 0644), 0);
    BoundSocket socket(At("tree/socket"));
    ASSERT_TRUE(socket.IsBound());

    int32_t error = -1;
    EXPECT_TRUE(DeletePath(FilePath(At("tree")), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(PathIsThere(At("tree")));

    ASSERT_TRUE(WriteTextFile(At("single"), "s"));
    EXPECT_TRUE(DeletePath(FilePath(At("single")), &error));
    EXPECT_FALSE(PathIsThere(At("single")));

    EXPECT_FALSE(DeletePath(FilePath(At("missing")), &error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(FileSystemTest, DeletePathNeverFollowsLinks)
{
    ASSERT_EQ(mkdir(At("outside").c_str(), 0700), 0);
    ASSERT_TRUE(WriteTextFile(At("outside/keep"), "keep"));
    ASSERT_EQ(mkdir(At("tree").c_str(), 0755), 0);
    ASSERT_EQ(symlink(At("outside").c_str(), At("tree/link").c_str()), 0);
    ASSERT_EQ(symlink(At("outside").c_str(), At("top-link").c_str()), 0);

    int32_t error = -1;
    EXPECT_TRUE(DeletePath(FilePath(At("tree")), &error));
    EXPECT_FALSE(PathIsThere(At("tree")));
    // A link given as the path goes itself; what it names stays.
    EXPECT_TRUE(DeletePath(FilePath(At("top-link")), &error));
    EXPECT_FALSE(PathIsThere(At("top-link")));

    EXPECT_TRUE(PathIsThere(At("outside/keep")));
    EXPECT_EQ(PermissionsOf(At("outside")), 0700u);
}

TEST_F(FileSystemTest, DeletePathKeepsWhatItCannotRemoveAndSaysNotEmpty)
{
    ASSERT_EQ(chmod(m_directory.Path().c_str(), 0777), 0);
    ASSERT_EQ(mkdir(At("tree").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(At("tree/locked").c_str(), 0555), 0);
    ASSERT_TRUE(WriteTextFile(At("tree/locked/stuck"), "s"));
    ASSERT_EQ(chmod(At("tree/locked").c_str(), 0555), 0);

    const FilePath tree(At("tree"));
    const int result = RunWithoutPrivileges([&] {
        int32_t error = 0;
        return DeletePath(tree, &error) ? 0 : error;
    });
    if (result == -1) {
        GTEST_SKIP() << "cannot run without privileges here";
    }
    EXPECT_EQ(result, ENOTEMPTY);
    EXPECT_TRUE(PathIsThere(At("tree/locked/stuck")));
    EXPECT_TRUE(PathIsThere(At("tree")));
}

TEST_F(FileSystemTest, ExcludingFromBackupSucceedsAndIsRecorded)
{
    platform::ForgetPathsExcludedFromBackup();
    EXPECT_TRUE(ExcludeFromBackup(FilePath(At("folder"))));
    const auto marked = platform::GetPathsExcludedFromBackup();
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(std::string_view(marked[0]), At("folder"));
}

} // namespace
