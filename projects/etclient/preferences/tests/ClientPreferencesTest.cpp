#include "projects/etclient/preferences/ClientPreferences.h"

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using zun::FilePath;
using zun::testing_support::TemporaryDirectory;
using namespace zun::tidemark;
using Bytes = std::vector<uint8_t>;

constexpr const char* TAG = "tidemark";

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void AppendEntry(Bytes& bytes, int32_t key, int32_t value)
{
    for (int32_t field : {key, value}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(uint8_t(uint32_t(field) >> shift));
        }
    }
}

// The file as the format describes it: version, count, entries, padding.
Bytes CurrentFile(const std::vector<std::pair<int32_t, int32_t>>& entries, uint8_t version = 1,
                  std::optional<int8_t> count = std::nullopt)
{
    Bytes bytes{version, uint8_t(count.value_or(int8_t(entries.size())))};
    for (const auto& [key, value] : entries) {
        AppendEntry(bytes, key, value);
    }
    if (bytes.size() < 100) {
        bytes.resize(100, 0);
    }
    return bytes;
}

class ClientPreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        zun::tidemark::g_dataFolder = (m_directory.Path() + "/").c_str();
    }
    void TearDown() override { zun::tidemark::g_dataFolder.clear(); }

    std::string CurrentPath() const { return m_directory / "preferences_totp.dat"; }
    ClientPreferences Make() const { return ClientPreferences(FilePath(m_directory.Path().c_str()), TAG); }

    TemporaryDirectory m_directory;
};

TEST_F(ClientPreferencesTest, NewInstallWritesAnEmptyFile)
{
    ClientPreferences preferences = Make();
    EXPECT_TRUE(preferences.GetEntries().empty());
    EXPECT_TRUE(preferences.IsDirty());
    EXPECT_EQ(std::string(preferences.GetPath().c_str()), CurrentPath());
    EXPECT_EQ(ReadFile(CurrentPath()), CurrentFile({}));
}

TEST_F(ClientPreferencesTest, FilesLoadOrAreRewritten)
{
    struct Case {
        const char* what;
        const char* name; // the file written before construction
        Bytes file;
        std::vector<std::pair<int32_t, int32_t>> loaded;
        bool rewritten;
    };
    Bytes legacy{3, 0xAA, 0xBB, 2};
    AppendEntry(legacy, 700, 1);
    AppendEntry(legacy, -5, 2);
    Bytes legacyOld{2, 0, 0, 1};
    AppendEntry(legacyOld, 9, 9);
    Bytes cut = CurrentFile({{4, 40}, {8, 80}});
    cut.resize(2 + 8 + 5);
    const Case cases[] = {
        {"current format", "preferences_totp.dat", CurrentFile({{3, 30}, {1, 10}}), {{1, 10}, {3, 30}}, false},
        {"count 0", "preferences_totp.dat", CurrentFile({}), {}, false},
        {"a negative count", "preferences_totp.dat", CurrentFile({{1, 1}}, 1, -3), {}, false},
        {"a wrong version", "preferences_totp.dat", CurrentFile({{1, 1}}, 2), {}, true},
        {"an empty file", "preferences_totp.dat", {}, {}, true},
        {"cut inside the second entry", "preferences_totp.dat", cut, {{4, 40}}, true},
        {"the legacy-named twin", "quorl_tidemark_preferences_totp.dat", CurrentFile({{6, 60}}), {{6, 60}}, false},
        {"the legacy preferences file", "quorl_tidemark_preferences.dat", legacy, {{-5, 2}, {700, 1}}, false},
        {"a legacy file of version 2", "quorl_tidemark_preferences.dat", legacyOld, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        zun::tidemark::g_dataFolder = (directory.Path() + "/").c_str();
        WriteFile(directory / c.name, c.file);
        ClientPreferences preferences(FilePath(directory.Path().c_str()), TAG);
        const std::vector<std::pair<int32_t, int32_t>> loaded(preferences.GetEntries().begin(),
                                                              preferences.GetEntries().end());
        EXPECT_EQ(loaded, c.loaded);
        const Bytes current = ReadFile(directory / "preferences_totp.dat");
        if (c.rewritten) {
            EXPECT_EQ(current, CurrentFile(c.loaded));
        } else if (std::string(c.name) != "preferences_totp.dat") {
            EXPECT_TRUE(current.empty()) << "written by the first tick, not at load";
            ASSERT_TRUE(preferences.Save());
            EXPECT_EQ(ReadFile(directory / "preferences_totp.dat"), CurrentFile(c.loaded));
        } else {
            EXPECT_EQ(current, c.file);
        }
    }
}

TEST_F(ClientPreferencesTest, EntriesReplaceAndTheLowestKeyMakesRoom)
{
    ClientPreferences preferences = Make();
    preferences.ClearDirty();
    preferences.SetEntry(0, 5);
    EXPECT_FALSE(preferences.IsDirty()) << "key 0 is ignored";
    EXPECT_TRUE(preferences.GetEntries().empty());

    preferences.SetEntry(42, 1);
    preferences.SetEntry(42, 2);
    EXPECT_TRUE(preferences.IsDirty());
    ASSERT_EQ(preferences.GetEntries().size(), 1u);
    EXPECT_EQ(preferences.FindEntry(42), 2);

    for (int32_t key = 1; key < 100; ++key) {
        preferences.SetEntry(key * 10, key);
    }
    ASSERT_EQ(preferences.GetEntries().size(), 100u);
    preferences.SetEntry(500, -1); // existing key: only the value changes
    EXPECT_EQ(preferences.GetEntries().size(), 100u);
    EXPECT_EQ(preferences.FindEntry(10), 1);
    preferences.SetEntry(-7, 3); // new lowest key: 10 goes first
    EXPECT_EQ(preferences.GetEntries().size(), 100u);
    EXPECT_FALSE(preferences.FindEntry(10).has_value());
    EXPECT_EQ(preferences.FindEntry(-7), 3);
    EXPECT_EQ(preferences.FindEntry(42), 2);
    EXPECT_EQ(preferences.FindEntry(500), -1);
    EXPECT_FALSE(preferences.FindEntry(11).has_value());
}

TEST_F(ClientPreferencesTest, LargeTablesSurviveASaveAndReload)
{
    {
        ClientPreferences preferences = Make();
        for (int32_t key = 1; key <= 30; ++key) {
            preferences.SetEntry(key * 1000, key);
        }
        ASSERT_TRUE(preferences.Save());
    }
    EXPECT_EQ(ReadFile(CurrentPath()).size(), 2u + 30 * 8);
    ClientPreferences again = Make();
    ASSERT_EQ(again.GetEntries().size(), 30u);
    EXPECT_EQ(again.FindEntry(30000), 30);
}

TEST_F(ClientPreferencesTest, AFailedSaveKeepsTheOldFileAndNoTemporary)
{
    ClientPreferences preferences = Make();
    preferences.SetEntry(1, 1);
    ASSERT_TRUE(preferences.Save());
    const Bytes before = ReadFile(CurrentPath());
    // A directory in the temporary file's place makes the write fail.
    ASSERT_EQ(mkdir((CurrentPath() + ".tmp").c_str(), 0700), 0);
    preferences.SetEntry(2, 2);
    EXPECT_FALSE(preferences.Save());
    EXPECT_EQ(ReadFile(CurrentPath()), before);
    rmdir((CurrentPath() + ".tmp").c_str());
    EXPECT_TRUE(preferences.Save());
    struct stat info {};
    EXPECT_NE(stat((CurrentPath() + ".tmp").c_str(), &info), 0) << "renamed away";
    EXPECT_EQ(ReadFile(CurrentPath()), CurrentFile({{1, 1}, {2, 2}}));
}

} // namespace
