#include "libs/console/ConsoleHistory.h"
#include "libs/console/tests/TestConsole.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using zun::console_test::ReadWholeFile;
using zun::console_test::TestConsole;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::WriteTextFile;

std::vector<std::string> Entries(const ConsoleHistory& history)
{
    return {history.GetEntries().begin(), history.GetEntries().end()};
}

struct Shown {
    std::string text;
    int32_t cursor;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << '"' << shown.text << "\" cursor " << shown.cursor;
}

Shown LineOf(TestConsole& console)
{
    return {std::string(console.GetInputLine().GetText()), console.GetInputLine().m_cursor};
}

// A console whose history holds `entries` (oldest first), with `typed` on
// the input line and the cursor at `cursor`.
void Prepare(TestConsole& console, ConsoleHistory& history, const std::vector<std::string>& entries,
             const std::string& typed, int32_t cursor)
{
    for (const std::string& entry : entries) {
        history.Add(entry);
    }
    console.GetInputLine().SetText(typed);
    console.GetInputLine().m_cursor = cursor;
}

TEST(ConsoleHistory, BrowsingByTypedPrefixIgnoresCaseAndReturnsTheTypedLine)
{
    TestConsole console;
    ConsoleHistory history;
    Prepare(console, history, {"say hi", "tele 1", "Say bye"}, "sa", 1);
    ConsoleInputLine& line = console.GetInputLine();

    history.Previous(line);
    EXPECT_EQ(LineOf(console), (Shown{"Say bye", 7}));
    history.Previous(line);
    EXPECT_EQ(LineOf(console), (Shown{"say hi", 6}));
    history.Previous(line);
    EXPECT_EQ(LineOf(console), (Shown{"say hi", 6})) << "no older match";
    history.Next(line);
    EXPECT_EQ(LineOf(console), (Shown{"Say bye", 7}));
    history.Next(line);
    EXPECT_EQ(LineOf(console), (Shown{"sa", 1})) << "the typed text with its cursor";
    EXPECT_EQ(history.GetIndex(), -1);
    history.Next(line);
    EXPECT_EQ(LineOf(console), (Shown{"sa", 1}));
}

TEST(ConsoleHistory, BrowsingWithoutPrefixStepsThroughEveryEntry)
{
    TestConsole console;
    ConsoleHistory history;
    Prepare(console, history, {"one", "two", "three"}, "", 0);
    ConsoleInputLine& line = console.GetInputLine();

    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        history.Previous(line);
        seen.emplace_back(line.GetText());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"three", "two", "one", "one"}));
    history.Next(line);
    history.Next(line);
    EXPECT_EQ(LineOf(console), (Shown{"three", 5}));
    history.Next(line);
    EXPECT_EQ(LineOf(console), (Shown{"", 0})) << "the empty typed line comes back";
}

TEST(ConsoleHistory, APrefixWithoutMatchLeavesTheTypedLine)
{
    TestConsole console;
    ConsoleHistory history;
    Prepare(console, history, {"say hi", "tele 1"}, "zz", 1);
    console.GetInputLine().m_anchor = 0;
    history.Previous(console.GetInputLine());
    EXPECT_EQ(LineOf(console), (Shown{"zz", 1}));
    EXPECT_EQ(console.GetInputLine().m_anchor, 0) << "the selection came back too";
    EXPECT_EQ(history.GetIndex(), -1);
}

TEST(ConsoleHistory, AddingAnExistingLineMovesItToTheNewestPlace)
{
    ConsoleHistory history;
    for (const char* text : {"a", "b", "c", "a", "c"}) {
        history.Add(text);
    }
    EXPECT_EQ(Entries(history), (std::vector<std::string>{"b", "a", "c"}));
}

TEST(ConsoleHistory, TheFileKeepsTheNewestLines)
{
    struct Case {
        const char* name;
        int32_t count;
        int32_t added;
        std::string file;  // "(none)" when no file may exist
    };
    std::string newest20;
    for (int i = 6; i <= 25; ++i) {
        newest20 += "cmd " + std::to_string(i) + "\n";
    }
    const Case cases[] = {
        {"20 of 25", 20, 25, newest20},
        {"fewer than the count", 20, 2, "cmd 1\ncmd 2\n"},
        {"a count of 0 writes nothing", 0, 25, "(none)"},
    };
    for (const Case& c : cases) {
        TemporaryDirectory directory;
        ASSERT_TRUE(directory.IsValid());
        ConsoleHistory history;
        for (int i = 1; i <= c.added; ++i) {
            history.Add("cmd " + std::to_string(i));
        }
        // The folder is created with its missing parents.
        const std::string folder = directory / "a/b";
        history.Save(c.count, FilePath(folder), FilePath("commandhistory.txt"));
        const std::string path = folder + "/commandhistory.txt";
        if (c.file == "(none)") {
            EXPECT_FALSE(testing_support::PathIsThere(path)) << c.name;
        } else {
            EXPECT_EQ(ReadWholeFile(path), c.file) << c.name;
        }
    }
}

TEST(ConsoleHistory, SavingReplacesTheFileAndLoadingReadsItBack)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.IsValid());
    const FilePath folder(directory.Path());
    const FilePath name("commandhistory.txt");
    ASSERT_TRUE(WriteTextFile(directory / "commandhistory.txt", std::string(5000, 'o') + "\n"));
    ConsoleHistory written;
    written.Add("first");
    written.Add("second");
    written.Save(20, folder, name);
    EXPECT_EQ(ReadWholeFile(directory / "commandhistory.txt"), "first\nsecond\n") << "truncated, not overwritten";

    ConsoleHistory read;
    read.Load(folder, name);
    EXPECT_EQ(Entries(read), (std::vector<std::string>{"first", "second"}));
}

TEST(ConsoleHistory, LoadingTakesLinesAsTheyAre)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF and CR", "a\r\nb\rc", {"a", "b", "c"}},
        {"empty lines and duplicates stay", "a\n\na\n", {"a", "", "a"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        TemporaryDirectory directory;
        ASSERT_TRUE(WriteTextFile(directory / "h.txt", c.file));
        ConsoleHistory history;
        history.Add("earlier");
        history.Load(FilePath(directory.Path()), FilePath("h.txt"));
        std::vector<std::string> expected{"earlier"};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(Entries(history), expected) << c.name;
    }

    ConsoleHistory missing;
    TemporaryDirectory directory;
    missing.Load(FilePath(directory.Path()), FilePath("absent.txt"));
    missing.Load(FilePath(""), FilePath("h.txt"));
    EXPECT_TRUE(missing.GetEntries().empty());
}

TEST(ConsoleHistory, AnOversizedFileIsReadOnlyUpToItsCap)
{
    TemporaryDirectory directory;
    // 100 characters and a line feed per line, 2 MiB in all.
    std::string file;
    const int lines = 2 * 1048576 / 101;
    for (int i = 0; i < lines; ++i) {
        file += std::string(100, static_cast<char>('a' + i % 26)) + "\n";
    }
    ASSERT_TRUE(WriteTextFile(directory / "h.txt", file));
    ConsoleHistory history;
    history.Load(FilePath(directory.Path()), FilePath("h.txt"));
    // Every line that starts before the first mebibyte.
    EXPECT_EQ(history.GetEntries().size(), static_cast<size_t>((1048576 + 100) / 101));
}

TEST(ConsoleHistory, TheConsoleLoadsFromItsFolderAndSubmittingEndsBrowsing)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(WriteTextFile(directory / "commandhistory.txt", "old one\nold two\n"));
    TestConsole console;
    console.m_historyDirectory = FilePath(directory.Path());
    console.m_historyFileName = FilePath("commandhistory.txt");
    console.LoadHistory();

    console.GetInputLine().SetText("typed");
    console.HistoryPrevious();
    console.HistoryPrevious();
    EXPECT_EQ(LineOf(console), (Shown{"typed", 0})) << "no entry starts with the typed text";
    console.GetInputLine().SetText("");
    console.HistoryPrevious();
    console.HistoryPrevious();
    EXPECT_EQ(std::string(console.GetInputLine().GetText()), "old one");
    console.SubmitInputLine(true, true, nullptr, -1);
    EXPECT_EQ(LineOf(console), (Shown{"", 0}));
    EXPECT_EQ(console.GetHistory().GetIndex(), -1);
    EXPECT_EQ(ReadWholeFile(directory / "commandhistory.txt"), "old two\nold one\n");
    console.HistoryNext();
    EXPECT_EQ(LineOf(console), (Shown{"", 0})) << "browsing ended";
    console.HistoryPrevious();
    EXPECT_EQ(std::string(console.GetInputLine().GetText()), "old one");
}

} // namespace
