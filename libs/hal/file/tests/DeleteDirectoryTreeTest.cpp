#include "libs/hal/file/DeleteDirectoryTree.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <unistd.h>

namespace {

using namespace zun;
using namespace zun::testing_support;

class DeleteDirectoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_directory.IsValid()); }
    std::string At(const std::string& name) const { return m_directory / name; }
    void MakeDirectory(const std::string& name, mode_t mode = 0755)
    {
        ASSERT_EQ(mkdir(At(name).c_str(), mode), 0) << name;
        ASSERT_EQ(chmod(At(name).c_str(), mode), 0);
    }
    void MakeFile(const std::string& name, mode_t mode = 0644) { ASSERT_TRUE(WriteTextFile(At(name), name, mode)) << name; }

    // `width` subdirectories per level, `depth` levels, two files in each.
    int MakeTree(const std::string& root, int width, int depth)
    {
        MakeDirectory(root);
        int files = 2;
        MakeFile(root + "/f1");
        MakeFile(root + "/f2");
        if (depth > 0) {
            for (int i = 0; i < width; ++i) {
                files += MakeTree(root + "/d" + std::to_string(i), width, depth - 1);
            }
        }
        return files;
    }

    TemporaryDirectory m_directory;
};

TEST_F(DeleteDirectoryTreeTest, CountsTheFilesOfTheWholeTreeAndRemovesIt)
{
    MakeDirectory("tree");
    MakeFile("tree/a");
    MakeFile("tree/b");
    MakeFile("tree/c");
    for (const char* sub : {"tree/s1", "tree/s2"}) {
        MakeDirectory(sub);
        MakeFile(std::string(sub) + "/x");
        MakeFile(std::string(sub) + "/y");
    }
    EXPECT_EQ(DeleteDirectoryTree(FilePath(At("tree"))), 7);
    EXPECT_FALSE(PathIsThere(At("tree")));
}

TEST_F(DeleteDirectoryTreeTest, SpecialFilesAreUnlinkedLikeFiles)
{
    MakeDirectory("tree");
    ASSERT_EQ(mkfifo(At("tree/fifo").c_str(), 0644), 0);
    BoundSocket socket(At("tree/socket"));
    ASSERT_TRUE(socket.IsBound());
    EXPECT_EQ(DeleteDirectoryTree(FilePath(At("tree"))), 2);
    EXPECT_FALSE(PathIsThere(At("tree")));
}

TEST_F(DeleteDirectoryTreeTest, EmptyAndMissingDirectories)
{
    MakeDirectory("empty");
    EXPECT_EQ(DeleteDirectoryTree(FilePath(At("empty"))), 0);
    EXPECT_FALSE(PathIsThere(At("empty")));
    EXPECT_EQ(DeleteDirectoryTree(FilePath(At("missing"))), 0);
    EXPECT_EQ(DeleteDirectoryTree(FilePath()), 0);
}

TEST_F(DeleteDirectoryTreeTest, WideAndDeepTreeUsesBoundedHelpers)
{
    const int files = MakeTree("big", 4, 4);
    EXPECT_EQ(DeleteDirectoryTree(FilePath(At("big"))), files);
    EXPECT_FALSE(PathIsThere(At("big")));
}

TEST_F(DeleteDirectoryTreeTest, LinksAreUnlinkedAndWhatTheyNameIsUntouched)
{
    MakeDirectory("outside", 0700);
    MakeFile("outside/keep", 0600);
    MakeFile("outside-file", 0400);
    MakeDirectory("tree");
    ASSERT_EQ(symlink(At("outside").c_str(), At("tree/dir-link").c_str()), 0);
    ASSERT_EQ(symlink(At("outside-file").c_str(), At("tree/file-link").c_str()), 0);
    // A read-only file whose inode is shared with a file outside the tree:
    // removing it needs no change of its mode.
    MakeFile("shared", 0444);
    ASSERT_EQ(link(At("shared").c_str(), At("tree/hard-link").c_str()), 0);

    EXPECT_EQ(DeleteDirectoryTree(FilePath(At("tree"))), 3);
    EXPECT_FALSE(PathIsThere(At("tree")));
    EXPECT_TRUE(PathIsThere(At("outside/keep")));
    EXPECT_EQ(PermissionsOf(At("outside")), 0700u);
    EXPECT_EQ(PermissionsOf(At("outside/keep")), 0600u);
    EXPECT_EQ(PermissionsOf(At("outside-file")), 0400u);
    EXPECT_EQ(PermissionsOf(At("shared")), 0444u);

    // A link given as the tree is not followed either.
    ASSERT_EQ(symlink(At("outside").c_str(), At("top-link").c_str()), 0);
    EXPECT_EQ(DeleteDirectoryTree(FilePath(At("top-link"))), 0);
    EXPECT_TRUE(PathIsThere(At("outside/keep")));
}

// Swaps the directory being opened up for a link to another directory, once,
// after its mode was looked at and before it is changed.
std::string g_swapMovedTo;
std::string g_swapLinkTo;

bool g_swapped = false;

void SwapForALink(const FilePath& path)
{
    if (g_swapMovedTo.empty()) {
        return;
    }
    const std::string moved = std::exchange(g_swapMovedTo, std::string());
    g_swapped = rename(path.c_str(), moved.c_str()) == 0 && symlink(g_swapLinkTo.c_str(), path.c_str()) == 0;
}

// The mode is changed on the directory that was looked at: a link that
// replaced it in between is not followed, and what it names keeps its mode.
// Also for a directory its owner cannot read (0300), which is opened as a
// path only.
TEST_F(DeleteDirectoryTreeTest, ALinkSwappedInWhileOpeningUpIsNotFollowed)
{
    ASSERT_EQ(chmod(m_directory.Path().c_str(), 0777), 0);
    for (const mode_t sealed : {mode_t(0500), mode_t(0300)}) {
        SCOPED_TRACE(sealed);
        MakeDirectory("outside", 0500);
        MakeFile("outside-keep");
        MakeDirectory("tree");
        MakeDirectory("tree/sub", sealed);
        if (geteuid() == 0) {
            ASSERT_TRUE(GiveTreeToUnprivilegedUser(At("tree")));
            ASSERT_EQ(chown(At("outside").c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
        }
        // Within its parent: moving a directory elsewhere would need write
        // permission on it.
        g_swapMovedTo = At("tree/moved");
        g_swapLinkTo = At("outside");
        detail::SetTreeDeletionHook(&SwapForALink);
        const FilePath tree(At("tree"));
        const int swapped = RunWithoutPrivileges([&] {
            g_swapped = false;
            DeleteDirectoryTree(tree);
            return g_swapped ? 1 : 0;
        });
        detail::SetTreeDeletionHook(nullptr);
        if (swapped == -1) {
            GTEST_SKIP() << "cannot run without privileges here";
        }
        ASSERT_EQ(swapped, 1) << "the hook did not swap the directory";
        EXPECT_EQ(PermissionsOf(At("outside")), 0500u);
        EXPECT_EQ(PermissionsOf(At("tree/moved")), 0700u) << "the directory looked at is the one changed";
        EXPECT_TRUE(PathIsThere(At("outside-keep")));

        ASSERT_EQ(unlink(At("tree/sub").c_str()), 0);
        ASSERT_EQ(rmdir(At("tree/moved").c_str()), 0);
        ASSERT_EQ(rmdir(At("tree").c_str()), 0);
        ASSERT_EQ(chmod(At("outside").c_str(), 0700), 0);
        ASSERT_EQ(rmdir(At("outside").c_str()), 0);
        ASSERT_EQ(unlink(At("outside-keep").c_str()), 0);
    }
}

TEST_F(DeleteDirectoryTreeTest, ReadOnlyDirectoriesAreOpenedUpToBeEmptied)
{
    ASSERT_EQ(chmod(m_directory.Path().c_str(), 0777), 0);
    MakeDirectory("tree", 0777);
    MakeDirectory("tree/sealed", 0755);
    MakeFile("tree/sealed/inner", 0444);
    MakeDirectory("tree/sealed/deeper", 0755);
    MakeFile("tree/sealed/deeper/leaf", 0444);
    if (geteuid() == 0) {
        for (const char* path : {"tree/sealed", "tree/sealed/inner", "tree/sealed/deeper", "tree/sealed/deeper/leaf"}) {
            ASSERT_EQ(chown(At(path).c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID), 0);
        }
    }
    ASSERT_EQ(chmod(At("tree/sealed/deeper").c_str(), 0500), 0);
    ASSERT_EQ(chmod(At("tree/sealed").c_str(), 0500), 0);

    const FilePath tree(At("tree"));
    const int count = RunWithoutPrivileges([&] { return DeleteDirectoryTree(tree); });
    if (count == -1) {
        GTEST_SKIP() << "cannot run without privileges here";
    }
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(PathIsThere(At("tree")));
}

TEST_F(DeleteDirectoryTreeTest, AFileThatCannotGoIsCountedAndItsDirectoriesStay)
{
    ASSERT_EQ(chmod(m_directory.Path().c_str(), 0777), 0);
    MakeDirectory("tree", 0777);
    MakeFile("tree/loose");
    MakeDirectory("tree/mid", 0777);
    MakeDirectory("tree/mid/guarded", 0755);
    MakeFile("tree/mid/guarded/stuck");
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(At("tree/mid/guarded").c_str(), 0555), 0);
    }

    const FilePath tree(At("tree"));
    const int count = RunWithoutPrivileges([&] { return DeleteDirectoryTree(tree); });
    if (count == -1) {
        GTEST_SKIP() << "cannot run without privileges here";
    }
    EXPECT_EQ(count, 2) << "the failed unlink counts too";
    EXPECT_FALSE(PathIsThere(At("tree/loose")));
    EXPECT_TRUE(PathIsThere(At("tree/mid/guarded/stuck")));
    EXPECT_TRUE(PathIsThere(At("tree/mid")));
    EXPECT_TRUE(PathIsThere(At("tree")));
}

TEST_F(DeleteDirectoryTreeTest, WithoutThreadsTheCallerDoesAllTheWork)
{
    ASSERT_EQ(chmod(m_directory.Path().c_str(), 0777), 0);
    const int files = MakeTree("big", 3, 3);
    if (geteuid() == 0) {
        ASSERT_TRUE(GiveTreeToUnprivilegedUser(At("big")));
    }
    const FilePath tree(At("big"));
    const int count = RunWithoutPrivileges([&] { return DeleteDirectoryTree(tree) & 0xFF; }, true);
    if (count == -1) {
        GTEST_SKIP() << "cannot forbid thread creation here";
    }
    EXPECT_EQ(count, files & 0xFF);
    EXPECT_FALSE(PathIsThere(At("big")));
}

} // namespace
