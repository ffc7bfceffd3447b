// The device and game option stores: the preferences file read and
// written byte for byte, the older binary file migrated, script numbers.

#include "projects/etclient/options/DeviceOptions.h"
#include "projects/etclient/options/GameOptions.h"

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zun {
namespace {

using testing_support::TemporaryDirectory;
using Bytes = std::vector<uint8_t>;

constexpr const char* TAG = "tidemark";
constexpr const char* LIBRARY = "/home/player/Library";

const char* const DEFAULT_FILE = "Brightness 55\r\n"
                                 "CachedUserName \r\n"
                                 "DefaultWorldId -1\r\n"
                                 "DisplayBuildInfo 0\r\n"
                                 "DisplayFps 0\r\n"
                                 "DrawDistance 25\r\n"
                                 "FpsLimit 0\r\n"
                                 "Fullscreen 0\r\n"
                                 "HideUserName 0\r\n"
                                 "LastWorldId 0\r\n"
                                 "MuteTitleScreen 0\r\n"
                                 "ScreenshotPath /home/player/Library\r\n"
                                 "TermsAndPrivacy -1\r\n"
                                 "TitleVolume 25\r\n"
                                 "UIQuality 2\r\n"
                                 "WindowHeight 600\r\n"
                                 "WindowMode 2\r\n"
                                 "WindowSavedPosition \r\n"
                                 "WindowTopmost 0\r\n"
                                 "WindowWidth 800\r\n";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Value(const OptionStore& store, const char* name)
{
    IOption* pOption = store.FindOption(name);
    return pOption != nullptr ? std::string(pOption->ToString()) : std::string("<none>");
}

class DeviceOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        tidemark::g_dataFolder = (m_directory.Path() + "/").c_str();
    }
    void TearDown() override { tidemark::g_dataFolder.clear(); }

    std::string FilePathText() const { return m_directory / "preferences_client.dat"; }
    std::string LegacyBinaryPath() const { return m_directory / "quorl_tidemark_preferences.dat"; }
    std::string LegacyTextPath() const { return m_directory / "quorl_tidemark_preferences_client.dat"; }
    DeviceOptions Make() const { return DeviceOptions(FilePath(m_directory.Path().c_str()), TAG, LIBRARY); }

    TemporaryDirectory m_directory;
};

TEST_F(DeviceOptionsTest, WithNoFileTheDefaultsAreWrittenAtOnceAndAgainAtTheFirstUpdate)
{
    DeviceOptions options = Make();
    EXPECT_EQ(ReadText(FilePathText()), DEFAULT_FILE);
    EXPECT_TRUE(options.IsDirty());
    unlink(FilePathText().c_str());
    options.Update();
    EXPECT_FALSE(options.IsDirty());
    EXPECT_EQ(ReadText(FilePathText()), DEFAULT_FILE);
    options.Update();
    EXPECT_FALSE(access(FilePathText().c_str(), F_OK) != 0) << "nothing changed: nothing to save";
}

TEST_F(DeviceOptionsTest, FileLinesApplyInOrderAndBadLinesAreSkipped)
{
    struct Case {
        const char* m_what;
        std::string m_file;
        const char* m_option;
        const char* m_value;
    };
    const Case cases[] = {
        {"name in lower case", "brightness 70\r\n", "Brightness", "70"},
        {"clamped", "Brightness 150\n", "Brightness", "100"},
        {"no digits", "Brightness abc\n", "Brightness", "0"},
        {"tab and blanks", "WindowMode\t  1\r\n", "WindowMode", "1"},
        {"no value", "WindowMode \r\nBrightness 60", "WindowMode", "2"},
        {"quoted", "ScreenshotPath 'x y'\n", "ScreenshotPath", "x y"},
        {"either quote closes", "ScreenshotPath \"x'y\n", "ScreenshotPath", "x"},
        {"unclosed quote", "ScreenshotPath 'x y\n", "ScreenshotPath", "x y"},
        {"empty quotes", "ScreenshotPath ''\n", "ScreenshotPath", LIBRARY},
        {"blanks inside the opening quote", "ScreenshotPath '\t x y'\n", "ScreenshotPath", "x y"},
        {"only blanks quoted", "ScreenshotPath ' \t'\n", "ScreenshotPath", LIBRARY},
        {"later line wins", "Brightness 10\rNoSuch 1\rBrightness 20\r", "Brightness", "20"},
        {"refused value kept", "WindowMode 1\nWindowMode 3\n", "WindowMode", "1"},
        {"long line skipped whole", "ScreenshotPath " + std::string(1100, 'a') + " Brightness 5\nDisplayFps 1\n",
         "Brightness", "55"},
        {"long line skipped, next applies", "ScreenshotPath " + std::string(1100, 'a') + "\nDisplayFps 1\n",
         "DisplayFps", "1"},
        {"huge width", "WindowWidth 2147483647\n", "WindowWidth", "2147483647"},
        // The file is read in pieces: lines past the first pieces still count.
        {"line past several read pieces", std::string(9000, '\n') + "Brightness 44\n", "Brightness", "44"},
        {"line across two read pieces", std::string(4090, '\n') + "Brightness 45\n", "Brightness", "45"},
        {"line past the read cap ignored",
         std::string(size_t(DeviceOptions::MAX_FILE_BYTES), '\n') + "Brightness 46\n", "Brightness", "55"},
        {"last line inside the read cap",
         std::string(size_t(DeviceOptions::MAX_FILE_BYTES) - 14, '\n') + "Brightness 47\n", "Brightness", "47"},
    };
    for (const Case& testCase : cases) {
        WriteBytes(FilePathText(), testCase.m_file);
        DeviceOptions options = Make();
        EXPECT_EQ(Value(options, testCase.m_option), testCase.m_value) << testCase.m_what;
    }
}

TEST_F(DeviceOptionsTest, ALegacyNamedTextFileIsReadAndTheCurrentNameWritten)
{
    WriteBytes(LegacyTextPath(), "Brightness 33\r\n");
    DeviceOptions options = Make();
    EXPECT_EQ(Value(options, "Brightness"), "33");
    options.Update();
    EXPECT_NE(ReadText(FilePathText()).find("Brightness 33\r\n"), std::string::npos);
}

TEST_F(DeviceOptionsTest, AFileCutAtAnyByteLoadsWithoutHarm)
{
    DeviceOptions source = Make();
    source.m_brightness.Set(77, false);
    source.m_cachedUserName.Set(vmk::string("someone"), false);
    const std::string whole(source.BuildText());
    for (size_t length = 0; length <= whole.size(); ++length) {
        WriteBytes(FilePathText(), whole.substr(0, length));
        DeviceOptions options = Make();
        const std::string brightness = Value(options, "Brightness");
        EXPECT_TRUE(brightness == "55" || brightness == "7" || brightness == "77") << length;
    }
    WriteBytes(FilePathText(), whole);
    EXPECT_EQ(std::string(Make().BuildText()), whole);
}

TEST_F(DeviceOptionsTest, ValuesThatWouldBreakALineAreRefused)
{
    DeviceOptions options = Make();
    EXPECT_FALSE(options.m_cachedUserName.Set(vmk::string("me\r\nBrightness 1"), true));
    options.SetCachedUserName("me\nBrightness 1");
    options.Update();
    EXPECT_EQ(ReadText(FilePathText()), DEFAULT_FILE);
}

Bytes Legacy(std::initializer_list<int> bytes)
{
    Bytes out;
    for (int byte : bytes) {
        out.push_back(uint8_t(byte));
    }
    return out;
}

TEST_F(DeviceOptionsTest, TheOlderBinaryFileMigratesByVersion)
{
    struct Case {
        const char* m_what;
        Bytes m_bytes;
        std::vector<std::pair<const char*, const char*>> m_expected;
    };
    const Case cases[] = {
        {"version 2 mutes the title", Legacy({2, 0, 1}),
         {{"MuteTitleScreen", "1"}, {"WindowMode", "2"}, {"Brightness", "55"}}},
        {"version 1 applies nothing", Legacy({1, 0, 1}), {{"MuteTitleScreen", "0"}}},
        {"negative version", Legacy({200, 0, 1}), {{"MuteTitleScreen", "0"}}},
        {"version 4 window mode", Legacy({4, 0, 0, 1, 0}), {{"MuteTitleScreen", "0"}, {"WindowMode", "1"}}},
        {"version 4 bad window mode", Legacy({4, 0, 0, 7, 0}), {{"WindowMode", "2"}}},
        {"version 12 whole",
         Legacy({12, 0, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 'b', 0xE9, 0, 1, 9, '/', 'p', 0, 30, 0, 0, 0, 0, 1, 44, 1,
                 7}),
         {{"MuteTitleScreen", "1"},
          {"WindowMode", "1"},
          {"CachedUserName", "b\xC3\xA9"},
          {"HideUserName", "1"},
          {"ScreenshotPath", "/p"},
          {"Brightness", "70"},
          {"LastWorldId", "300"},
          {"UIQuality", "1"},
          {"TermsAndPrivacy", "7"}}},
        {"version 11 quality 3 ignored",
         Legacy({11, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}),
         {{"UIQuality", "2"}, {"Brightness", "100"}}},
        {"version above 12 reads as 12",
         Legacy({40, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9, 99, 99}),
         {{"UIQuality", "1"}, {"TermsAndPrivacy", "9"}}},
        {"cut inside the user name keeps what came before", Legacy({12, 0, 1, 1, 0, 'a', 'b'}),
         {{"MuteTitleScreen", "1"}, {"WindowMode", "1"}, {"CachedUserName", ""}}},
        {"cut inside the world", Legacy({12, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}),
         {{"Brightness", "100"}, {"LastWorldId", "0"}}},
        {"list count past the end", Legacy({3, 0, 1, 200, 1, 2}), {{"MuteTitleScreen", "1"}}},
    };
    for (const Case& testCase : cases) {
        unlink(FilePathText().c_str());
        WriteBytes(LegacyBinaryPath(), std::string(testCase.m_bytes.begin(), testCase.m_bytes.end()));
        DeviceOptions options = Make();
        for (const auto& [name, value] : testCase.m_expected) {
            EXPECT_EQ(Value(options, name), value) << testCase.m_what << ": " << name;
        }
        EXPECT_NE(access(FilePathText().c_str(), F_OK), 0) << testCase.m_what << ": saved at the first update only";
        options.Update();
        EXPECT_EQ(access(FilePathText().c_str(), F_OK), 0) << testCase.m_what;
    }
    unlink(FilePathText().c_str());
    WriteBytes(LegacyBinaryPath(), "");
    Make();
    EXPECT_EQ(ReadText(FilePathText()), DEFAULT_FILE) << "an empty legacy file writes the defaults";
}

TEST_F(DeviceOptionsTest, AWriterKilledMidSaveLeavesOneWholeFile)
{
    {
        DeviceOptions options = Make();
        options.m_brightness.Set(40, false);
        options.Update();
    }
    const std::string before = ReadText(FilePathText());
    // A child that saves over and over is killed at some point of a save.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DeviceOptions options = Make();
        for (int32_t i = 0;; ++i) {
            options.m_brightness.Set(i % 2 == 0 ? 41 : 42, false);
            options.Update();
        }
    }
    usleep(20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string after = ReadText(FilePathText());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after.find("Brightness 4") == 0) << after.substr(0, 20);
    EXPECT_EQ(after.substr(15), before.substr(15));
}

TEST_F(DeviceOptionsTest, ScriptsSetOptionsByNumber)
{
    DeviceOptions device = Make();
    GameOptions game(false);
    device.FindScriptOption(15)->SetValue(3);
    EXPECT_EQ(device.m_uiQuality.GetValue(), 2);
    device.FindScriptOption(2)->SetValue(5);
    EXPECT_FALSE(device.m_hideUserName.GetValue());
    device.FindScriptOption(2)->SetValue(1);
    EXPECT_TRUE(device.m_hideUserName.GetValue());
    device.FindScriptOption(14)->SetValue(100);
    EXPECT_EQ(device.m_drawDistance.GetValue(), 90);
    EXPECT_EQ(device.FindScriptOption(1), nullptr);
    EXPECT_EQ(device.FindScriptOption(7), nullptr);
    game.FindScriptOption(10)->SetValue(2);
    EXPECT_EQ(game.m_chatTimestampMode.GetValue(), 0);
    game.FindScriptOption(10)->SetValue(1);
    EXPECT_EQ(game.FindScriptOption(10)->GetValue(), 1);
    game.FindScriptOption(7)->SetValue(-3);
    EXPECT_EQ(game.m_midiVolume.GetValue(), 0);
}

TEST_F(DeviceOptionsTest, HookClientHandsEveryValueToItsListener)
{
    DeviceOptions device = Make();
    std::vector<std::string> heard;
    DeviceOptionListeners listeners;
    listeners.m_onCanvasSize = [&] { heard.push_back("canvas"); };
    listeners.m_onBrightness = [&](int32_t value) { heard.push_back("brightness " + std::to_string(value)); };
    listeners.m_onUIQuality = [&](int32_t value) { heard.push_back("quality " + std::to_string(value)); };
    device.HookClient(listeners);
    EXPECT_EQ(heard, std::vector<std::string>({"brightness 55", "quality 2", "canvas", "canvas", "canvas"}));
    heard.clear();
    device.SetCachedUserName("x");
    device.FindOption("WindowMode")->SetFromString("1");
    EXPECT_EQ(heard, std::vector<std::string>({"canvas"}));

    GameOptions game(true);
    int32_t midi = -1;
    game.HookClient([&](int32_t value) { midi = value; });
    EXPECT_EQ(midi, 25);
}

} // namespace
} // namespace zun
