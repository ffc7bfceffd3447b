#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zun::File;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::WriteTextFile;
using namespace zun::tidemark;

int AccessMode(const File& file)
{
    return fcntl(file.GetFileHandle(), F_GETFL) & O_ACCMODE;
}

std::string ReadAll(File& file)
{
    char buffer[256] = {};
    const uint32_t count = file.Read(buffer, sizeof(buffer), 0);
    return std::string(buffer, count);
}

class PreferenceFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        g_dataFolder = (m_directory.Path() + "/").c_str();
    }
    void TearDown() override { g_dataFolder.clear(); }

    TemporaryDirectory m_directory;
};

TEST_F(PreferenceFilesTest, WriteCreatesOrTruncates)
{
    const std::string path = m_directory / "preferences2.dat";
    ASSERT_TRUE(WriteTextFile(path, "old contents"));
    int32_t error = -1;
    auto pFile = OpenPreferencesForWrite(path.c_str(), &error);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(AccessMode(*pFile), O_RDWR);
    EXPECT_EQ(pFile->GetLength(), 0);
    EXPECT_EQ(pFile->Write("new", 3), 3u);

    EXPECT_EQ(OpenPreferencesForWrite((m_directory / "missing/preferences.dat").c_str(), &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

std::string ReadWhole(const std::string& path)
{
    File file(path.c_str(), O_RDONLY);
    std::string bytes;
    char buffer[64];
    while (const uint32_t count = file.Read(buffer, sizeof(buffer), 0)) {
        bytes.append(buffer, count);
    }
    return bytes;
}

TEST_F(PreferenceFilesTest, WritePreferencesFileReplacesTheFileWholeOrNotAtAll)
{
    struct Case {
        const char* m_what;
        const char* m_old; // null: no file yet
        bool m_blockTemporary; // a directory where the temporary file goes
        bool m_expected;
    };
    const Case cases[] = {
        {"new file", nullptr, false, true},
        {"shorter than the old file", "old contents, longer than the new", false, true},
        {"temporary file cannot be made", "old contents", true, false},
        {"temporary file cannot be made, no old file", nullptr, true, false},
    };
    const std::string path = m_directory / "preferences.dat";
    const std::string temporary = path + ".tmp";
    const std::string next("new\0bytes", 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        remove(path.c_str());
        if (c.m_old != nullptr) {
            ASSERT_TRUE(WriteTextFile(path, c.m_old));
        }
        if (c.m_blockTemporary) {
            ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
        }
        EXPECT_EQ(WritePreferencesFile(path.c_str(), next.data(), uint32_t(next.size())), c.m_expected);
        if (c.m_expected) {
            EXPECT_EQ(ReadWhole(path), next);
            EXPECT_FALSE(zun::testing_support::PathIsThere(temporary)) << "renamed away";
        } else if (c.m_old != nullptr) {
            EXPECT_EQ(ReadWhole(path), c.m_old);
        } else {
            EXPECT_FALSE(zun::testing_support::PathIsThere(path));
        }
        rmdir(temporary.c_str());
    }

    // A missing folder: nothing is made.
    const std::string elsewhere = m_directory / "missing/preferences.dat";
    EXPECT_FALSE(WritePreferencesFile(elsewhere.c_str(), next.data(), uint32_t(next.size())));
    EXPECT_FALSE(zun::testing_support::PathIsThere(m_directory / "missing"));
}

TEST_F(PreferenceFilesTest, ReadPrefersThePrimaryFile)
{
    const std::string path = m_directory / "preferences_totp.dat";
    ASSERT_TRUE(WriteTextFile(path, "primary"));
    ASSERT_TRUE(WriteTextFile(m_directory / "quorl_main_preferences_totp.dat", "older"));
    int32_t error = -1;
    auto pFile = OpenPreferencesForRead(path.c_str(), "_totp", "main", &error);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(AccessMode(*pFile), O_RDONLY);
    EXPECT_EQ(ReadAll(*pFile), "primary");
}

TEST_F(PreferenceFilesTest, ReadFallsBackToTheOlderFileReadOnly)
{
    struct Case {
        const char* m_suffix;
        const char* m_olderName;
    };
    const Case cases[] = {
        {"2", "quorl_main_preferences2.dat"},
        {"_client", "quorl_main_preferences_client.dat"},
        {"", "quorl_main_preferences.dat"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_olderName);
        EXPECT_EQ(GetOlderPreferencesPath(testCase.m_suffix, "main"), (m_directory / testCase.m_olderName));
        ASSERT_TRUE(WriteTextFile(m_directory / testCase.m_olderName, testCase.m_olderName));
        int32_t error = -1;
        auto pFile = OpenPreferencesForRead((m_directory / "absent.dat").c_str(), testCase.m_suffix, "main", &error);
        ASSERT_NE(pFile, nullptr);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(AccessMode(*pFile), O_RDONLY);
        EXPECT_EQ(ReadAll(*pFile), testCase.m_olderName);
    }
}

TEST_F(PreferenceFilesTest, ReadFailsWithTheSecondOpensError)
{
    // The primary open fails with ENOTDIR, the older name with ENOENT.
    ASSERT_TRUE(WriteTextFile(m_directory / "plain", "x"));
    int32_t error = -1;
    EXPECT_EQ(OpenPreferencesForRead((m_directory / "plain/preferences.dat").c_str(), "2", "main", &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

} // namespace
