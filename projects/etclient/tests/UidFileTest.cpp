#include "projects/etclient/session/UidFile.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

TEST(UidFile, ReadGivesTheStoredBlockOrAllOnes)
{
    testing_support::TemporaryDirectory dir;
    const FilePath root(dir.Path());
    uint8_t ones[UID_PACKED_SIZE];
    memset(ones, 0xFF, sizeof ones);
    uint8_t stored[UID_PACKED_SIZE];
    for (uint32_t i = 0; i < UID_PACKED_SIZE; ++i) {
        stored[i] = static_cast<uint8_t>(i + 1);
    }
    struct Case {
        const char* m_name;
        // Bytes in the file before it is opened (-1: no file opened).
        int m_length;
        uint8_t m_fill;
        const uint8_t* m_expected;
    };
    const Case cases[] = {
        {"none open", -1, 0, ones},
        {"24 zero bytes", 24, 0, ones},
        {"short", 23, 7, ones},
        {"empty", 0, 0, ones},
        {"a block", 24, 1, stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        CloseUidFile();
        if (c.m_length >= 0) {
            const FilePath path = root.Join(c.m_name);
            {
                File file(path, O_CREAT | O_WRONLY | O_TRUNC);
                if (c.m_fill == 1) {
                    file.Write(stored, static_cast<uint32_t>(c.m_length));
                } else {
                    const std::vector<uint8_t> bytes(static_cast<size_t>(c.m_length), c.m_fill);
                    if (!bytes.empty()) {
                        file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
                    }
                }
            }
            OpenUidFile(path);
        }
        uint8_t uid[UID_PACKED_SIZE] = {};
        ReadUidFile(uid);
        EXPECT_EQ(memcmp(uid, c.m_expected, sizeof uid), 0);
    }

    // A block written goes to offset 0 and reads back, however far the file
    // was read before.
    OpenUidFile(root.Join("written"));
    uint8_t uid[UID_PACKED_SIZE] = {};
    ReadUidFile(uid);
    ASSERT_TRUE(WriteUidFile(stored));
    ASSERT_TRUE(WriteUidFile(stored));
    ReadUidFile(uid);
    EXPECT_EQ(memcmp(uid, stored, sizeof uid), 0);
    EXPECT_EQ(GetUidFile()->GetLength(), 24);
    CloseUidFile();
    EXPECT_FALSE(WriteUidFile(stored));
}
