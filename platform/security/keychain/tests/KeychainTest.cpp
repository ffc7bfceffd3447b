#include "platform/security/keychain/Keychain.h"
#include "platform/security/keychain/KeychainFileFormat.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using zun::platform::Keychain;
using zun::platform::KeychainAccessibility;
using zun::platform::KeychainFileFormat;
using zun::platform::KeychainItem;
using zun::testing_support::TemporaryDirectory;

const std::string SECRET = "{\"access\":\"secret-access-token-9f8e7d\"}";

bool Set(Keychain& keychain, const std::string& account, const std::string& data,
         KeychainAccessibility accessibility = KeychainAccessibility::AFTER_FIRST_UNLOCK)
{
    return keychain.SetGenericPassword("example.quorl.client", account,
                                       reinterpret_cast<const uint8_t*>(data.data()), data.size(), accessibility);
}

std::string Copy(const Keychain& keychain, const std::string& account)
{
    const auto data = keychain.CopyGenericPassword("example.quorl.client", account);
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

std::string ReadFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

class KeychainFolderTest : public testing::Test {
protected:
    std::string Folder() const { return m_directory.Path() + "/store"; }

    TemporaryDirectory m_directory;
};

TEST(KeychainTest, ItemsAreFoundByServiceAndAccountAndReplacedWhole)
{
    Keychain keychain;
    keychain.UseMemory();
    EXPECT_EQ(Copy(keychain, "auth-user-accesstoken"), "<none>");
    ASSERT_TRUE(Set(keychain, "auth-user-accesstoken", "first"));
    ASSERT_TRUE(Set(keychain, "other", "kept"));
    ASSERT_TRUE(Set(keychain, "auth-user-accesstoken", "second", KeychainAccessibility::WHEN_UNLOCKED));
    EXPECT_EQ(Copy(keychain, "auth-user-accesstoken"), "second");
    EXPECT_EQ(Copy(keychain, "other"), "kept");
    EXPECT_EQ(keychain.GetAccessibility("example.quorl.client", "auth-user-accesstoken"),
              KeychainAccessibility::WHEN_UNLOCKED);
    EXPECT_FALSE(keychain.CopyGenericPassword("another.service", "other").has_value());
    EXPECT_TRUE(keychain.DeleteGenericPassword("example.quorl.client", "other"));
    EXPECT_FALSE(keychain.DeleteGenericPassword("example.quorl.client", "other"));
    EXPECT_EQ(Copy(keychain, "other"), "<none>");
}

TEST_F(KeychainFolderTest, ItemsOutliveTheProcessSealedInFilesOnlyTheUserMayRead)
{
    {
        Keychain keychain;
        keychain.UseFolder(Folder());
        ASSERT_TRUE(Set(keychain, "auth-user-accesstoken", SECRET));
        ASSERT_TRUE(Set(keychain, "auth-user-accesstoken", SECRET + " "));
    }
    Keychain reopened;
    reopened.UseFolder(Folder());
    EXPECT_EQ(Copy(reopened, "auth-user-accesstoken"), SECRET + " ");
    EXPECT_EQ(reopened.GetAccessibility("example.quorl.client", "auth-user-accesstoken"),
              KeychainAccessibility::AFTER_FIRST_UNLOCK);

    const std::string data = ReadFile(Folder() + "/keychain.dat");
    EXPECT_EQ(data.find("secret-access-token"), std::string::npos) << "the token is not kept in the clear";
    EXPECT_EQ(data.find("auth-user-accesstoken"), std::string::npos);
    EXPECT_EQ(ReadFile(Folder() + "/keychain.key").size(), KeychainFileFormat::KEY_BYTES);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(Folder() + "/keychain.dat"), 0600u);
    EXPECT_EQ(ModeOf(Folder() + "/keychain.key"), 0600u);
    struct stat status {};
    EXPECT_NE(stat((Folder() + "/keychain.dat.new").c_str(), &status), 0) << "no temporary file is left";
}

TEST_F(KeychainFolderTest, AWriterElsewhereIsSeenThoughItemsAreKeptInMemory)
{
    Keychain first;
    Keychain second;
    first.UseFolder(Folder());
    second.UseFolder(Folder());
    ASSERT_TRUE(Set(first, "auth-user-accesstoken", "one"));
    EXPECT_EQ(Copy(second, "auth-user-accesstoken"), "one");
    ASSERT_TRUE(Set(first, "auth-user-accesstoken", "two"));
    EXPECT_EQ(Copy(second, "auth-user-accesstoken"), "two");
    ASSERT_TRUE(Set(second, "other", "kept"));
    EXPECT_EQ(Copy(first, "other"), "kept");
    EXPECT_EQ(Copy(first, "auth-user-accesstoken"), "two") << "no write loses another's item";
    ASSERT_EQ(unlink((Folder() + "/keychain.dat").c_str()), 0);
    EXPECT_EQ(Copy(first, "other"), "<none>");
}

TEST_F(KeychainFolderTest, AFileNoKeyOpensReadsAsEmptyAndTheNextWriteStartsOver)
{
    struct Damage {
        const char* m_name;
        void (*m_apply)(const std::string& folder);
    };
    const std::vector<Damage> damages = {
        {"flipped byte",
         [](const std::string& folder) {
             std::string data = ReadFile(folder + "/keychain.dat");
             data[data.size() / 2] ^= 0x01;
             std::ofstream(folder + "/keychain.dat", std::ios::binary | std::ios::trunc) << data;
         }},
        {"key file gone", [](const std::string& folder) { unlink((folder + "/keychain.key").c_str()); }},
        {"short key file",
         [](const std::string& folder) {
             std::ofstream(folder + "/keychain.key", std::ios::binary | std::ios::trunc) << "short";
         }},
        {"cut file",
         [](const std::string& folder) {
             std::string data = ReadFile(folder + "/keychain.dat");
             std::ofstream(folder + "/keychain.dat", std::ios::binary | std::ios::trunc) << data.substr(0, 20);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.m_name);
        TemporaryDirectory directory;
        const std::string folder = directory.Path() + "/store";
        {
            Keychain keychain;
            keychain.UseFolder(folder);
            ASSERT_TRUE(Set(keychain, "auth-user-accesstoken", SECRET));
        }
        damage.m_apply(folder);
        Keychain keychain;
        keychain.UseFolder(folder);
        EXPECT_EQ(Copy(keychain, "auth-user-accesstoken"), "<none>");
        ASSERT_TRUE(Set(keychain, "auth-user-accesstoken", "fresh"));
        Keychain reopened;
        reopened.UseFolder(folder);
        EXPECT_EQ(Copy(reopened, "auth-user-accesstoken"), "fresh");
    }
}

TEST(KeychainFileFormatTest, TheItemDecoderTakesOnlyWholeItemLists)
{
    vmk::vector<KeychainItem> items(2);
    items[0].m_service = "s";
    items[0].m_account = "a";
    items[0].m_data = {1, 2, 3};
    items[1].m_service = "s";
    items[1].m_account = "b";
    items[1].m_accessibility = KeychainAccessibility::AFTER_FIRST_UNLOCK_THIS_DEVICE_ONLY;
    vmk::vector<uint8_t> text;
    ASSERT_TRUE(KeychainFileFormat::EncodeItems(items, text));
    vmk::vector<KeychainItem> decoded;
    ASSERT_TRUE(KeychainFileFormat::DecodeItems(text.data(), text.size(), decoded));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[1].m_account, "b");
    EXPECT_EQ(decoded[0].m_data, items[0].m_data);

    // Every shorter text, a trailing byte, a count past the text and an
    // unknown accessibility all fail without items.
    for (size_t cut = 0; cut < text.size(); ++cut) {
        EXPECT_FALSE(KeychainFileFormat::DecodeItems(text.data(), cut, decoded)) << cut;
        EXPECT_TRUE(decoded.empty());
    }
    vmk::vector<uint8_t> longer = text;
    longer.push_back(0);
    EXPECT_FALSE(KeychainFileFormat::DecodeItems(longer.data(), longer.size(), decoded));
    vmk::vector<uint8_t> counted = text;
    counted[0] = 0x7F;
    EXPECT_FALSE(KeychainFileFormat::DecodeItems(counted.data(), counted.size(), decoded));
    vmk::vector<uint8_t> badClass = text;
    badClass[4 + 2 + 1 + 2 + 1] = 9;
    EXPECT_FALSE(KeychainFileFormat::DecodeItems(badClass.data(), badClass.size(), decoded));
}

} // namespace
