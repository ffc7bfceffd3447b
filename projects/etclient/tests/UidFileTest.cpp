#include "projects/etclient/UidFile.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

using namespace zun;
using namespace zun::tidemark;

vmk::string ReadAll(const FilePath& path)
{
    File file(path, O_RDONLY);
    vmk::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    }
    return bytes;
}

TEST(UidFile, KeepsTheIdentityOfTheLastRunAndCreatesAMissingFile)
{
    testing_support::TemporaryDirectory dir;
    const FilePath root(dir.Path());
    const FilePath path = root.Join("random.dat");
    {
        File earlier(path, O_CREAT | O_WRONLY);
        earlier.Write("0123456789abcdefghijklmn", 24);
    }

    OpenUidFile(path);
    ASSERT_NE(GetUidFile(), nullptr);
    EXPECT_TRUE(GetUidFile()->IsOpen());
    EXPECT_EQ(GetUidFile()->GetLength(), 24) << "opening must not empty the file";
    char block[24] = {};
    ASSERT_EQ(GetUidFile()->Read(block, 24, 0), 24u);
    EXPECT_EQ(std::string_view(block, 24), "0123456789abcdefghijklmn");

    // Writable: the server's new block replaces the old one.
    ASSERT_TRUE(GetUidFile()->Seek(0, SEEK_SET));
    EXPECT_EQ(GetUidFile()->Write("NNNNNNNNNNNNNNNNNNNNNNNN", 24), 24u);

    // A second open replaces the handle; a missing file is created empty.
    const FilePath fresh = root.Join("fresh.dat");
    OpenUidFile(fresh);
    ASSERT_NE(GetUidFile(), nullptr);
    EXPECT_EQ(GetUidFile()->GetPath().view(), fresh.view());
    EXPECT_EQ(GetUidFile()->GetLength(), 0);
    EXPECT_EQ(ReadAll(path), "NNNNNNNNNNNNNNNNNNNNNNNN");

    CloseUidFile();
    EXPECT_EQ(GetUidFile(), nullptr);
}

TEST(UidFile, FailedOpenLeavesNoUidFile)
{
    testing_support::TemporaryDirectory dir;
    const FilePath root(dir.Path());
    OpenUidFile(root.Join("random.dat"));
    ASSERT_NE(GetUidFile(), nullptr);

    OpenUidFile(root.Join("missing").Join("random.dat"));
    EXPECT_EQ(GetUidFile(), nullptr) << "the folder does not exist";
    OpenUidFile(root);
    EXPECT_EQ(GetUidFile(), nullptr) << "a folder is no uid file";
}

} // namespace
