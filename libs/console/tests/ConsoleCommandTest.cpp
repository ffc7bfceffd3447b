#include "libs/console/tests/TestConsole.h"
#include "libs/hal/system/Clipboard.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace zun;
using zun::console_test::SetFrameTimeMs;
using zun::console_test::ReadWholeFile;
using zun::console_test::TestConsole;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::WriteTextFile;

using Strings = std::vector<std::string>;
using Output = std::vector<std::pair<int32_t, std::string>>;

Strings ToStrings(const vmk::vector<vmk::string>& list)
{
    return {list.begin(), list.end()};
}

// A console that records the calls of its commands as "name arg|arg|...".
class RecordingConsole : public TestConsole {
public:
    void Register(const std::string& name)
    {
        RegisterCommand(name, [this, name](const vmk::vector<vmk::string>& arguments) {
            std::string call = name;
            for (size_t i = 0; i < arguments.size(); ++i) {
                call += (i == 0 ? " " : "|") + std::string(arguments[i]);
            }
            m_ran.push_back(call);
            // Output of the command itself, to show it follows the echo.
            Print("ran %s", name.c_str());
        }, -1);
    }
    // Updates until the queue is empty, at most `limit` times.
    int32_t RunQueue(int32_t limit = 100)
    {
        int32_t updates = 0;
        while (!GetCommandQueue().empty() && updates < limit) {
            Update();
            ++updates;
        }
        return updates;
    }

    Strings m_ran;
};

TEST(ConsoleCommand, ParsingSplitsNameAndArguments)
{
    const std::string name127(127, 'n');
    struct Case {
        const char* name;
        std::string text;
        std::string delimiters;
        bool ok;
        std::string command;
        std::string argumentText;
        Strings arguments;
    };
    const Case cases[] = {
        {"two words and several blanks", "say  hello \t world ", " \t", true, "say", " hello \t world", {"hello", "world"}},
        {"blanks around the line", " \t say hi\t ", " \t", true, "say", "hi", {"hi"}},
        {"a name alone", "quit", " \t", true, "quit", "", {}},
        {"blanks only", "   ", " \t", true, "", "", {}},
        {"a comma ends a word", "give sword,5", " \t,", true, "give", "sword,5", {"sword", "5"}},
        {"a leading comma gives an empty argument", "give ,5", " \t,", true, "give", ",5", {"", "5"}},
        {"comma and blank", "give a, b", " \t,", true, "give", "a, b", {"a", "b"}},
        {"commas are plain without the game's delimiters", "give sword,5", " \t", true, "give", "sword,5",
         {"sword,5"}},
        {"a double-quoted part is one argument", "say \"hello world\" x", " \t", true, "say", "\"hello world\" x",
         {"hello world", "x"}},
        {"single quotes keep the other quote", "say 'a \"b' c", " \t", true, "say", "'a \"b' c", {"a \"b", "c"}},
        {"an argument starts right after a closing quote", "say \"a\"b", " \t", true, "say", "\"a\"b", {"a", "b"}},
        {"empty quotes", "say \"\" x", " \t", true, "say", "\"\" x", {"", "x"}},
        {"an unterminated quote runs to the end", "say x \"hello world", " \t", true, "say", "x \"hello world",
         {"x", "\"hello world"}},
        {"quotes inside a word are plain", "say ab\"c d\"", " \t", true, "say", "ab\"c d\"", {"ab\"c", "d\""}},
        {"other white space is skipped before an argument", "say \v\fx", " \t", true, "say", "\v\fx", {"x"}},
        {"bytes above 0x7F are not white space", "say \xA0x", " \t", true, "say", "\xA0x", {"\xA0x"}},
        {"a name of 127 characters", name127 + " a", " \t", true, name127, "a", {"a"}},
        {"a name of 128 characters fails", std::string(128, 'n') + " a", " \t", false, "", "", {}},
        {"a lone name of 128 characters fails", std::string(128, 'n'), " \t", false, "", "", {}},
        {"the line is cut to 256 characters", "echo " + std::string(295, 'x'), " \t", true, "echo",
         std::string(251, 'x'), {std::string(251, 'x')}},
        {"a 300-character name is cut and still too long", std::string(300, 'n'), " \t", false, "", "", {}},
    };
    for (const Case& c : cases) {
        TestConsole console;
        console.m_delimiters = c.delimiters;
        vmk::string command;
        vmk::string argumentText;
        vmk::vector<vmk::string> arguments;
        ASSERT_EQ(console.ParseCommandLine(c.text, command, argumentText, arguments), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(std::string(command), c.command) << c.name;
            EXPECT_EQ(std::string(argumentText), c.argumentText) << c.name;
            EXPECT_EQ(ToStrings(arguments), c.arguments) << c.name;
        }
    }
}

TEST(ConsoleCommand, TokenisingWithoutDelimitersIsABrokenInvariant)
{
    vmk::vector<vmk::string> arguments;
    EXPECT_DEATH(Console::TokeniseArguments("a b", "", arguments), "delimiters && delimiters\\[0\\] != 0");
}

TEST(ConsoleCommand, ExecutionCallsTheHandlerOrReportsWhyNot)
{
    struct Case {
        const char* name;
        std::string line;
        const char* source;
        int32_t lineNumber;
        Strings ran;
        Output output;
    };
    const std::string cannot = "There was an error executing the command.";
    const Case cases[] = {
        {"a registered command", "say hello there", nullptr, -1, {"say hello|there"}, {{1, "ran say"}}},
        {"names are case-sensitive", "Say hi", nullptr, -1, {}, {{4, "Unknown developer command : Say"}}},
        {"unknown", "nope 1 2", nullptr, -1, {}, {{4, "Unknown developer command : nope"}}},
        {"unknown, from a file", "nope", "cmds.txt", 3, {}, {{4, "cmds.txt(3): Unknown developer command : nope"}}},
        {"a source without a line number", "nope", "cmds.txt", -1, {}, {{4, "Unknown developer command : nope"}}},
        {"an empty handler", "broken x", nullptr, -1, {}, {{4, cannot + "broken"}}},
        {"an empty handler, from the clipboard", "broken", "Clipboard", 2, {}, {{4, "Clipboard(2): " + cannot + "broken"}}},
        {"a name that is too long", std::string(128, 'n'), "cmds.txt", 1, {}, {{4, cannot}}},
        {"a format sign in the name is text", "%s%n", nullptr, -1, {}, {{4, "Unknown developer command : %s%n"}}},
        {"blanks only", "  \t ", nullptr, -1, {}, {}},
        {"empty", "", nullptr, -1, {}, {}},
    };
    for (const Case& c : cases) {
        RecordingConsole console;
        console.Register("say");
        console.RegisterCommand("broken", nullptr, -1);
        console.ExecuteCommandLine(c.line, c.source, c.lineNumber);
        EXPECT_EQ(console.m_ran, c.ran) << c.name;
        EXPECT_EQ(console.Output(), c.output) << c.name;
    }
}

TEST(ConsoleCommand, TheFallbackGetsTheWholeLineAsGiven)
{
    RecordingConsole console;
    console.Register("say");
    std::vector<std::string> lines;
    console.m_fallbackHandler = [&](const vmk::string& line, bool first, bool second) {
        lines.emplace_back(line);
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
    };
    const std::string longLine = "  other " + std::string(300, 'z') + "  ";
    console.ExecuteCommandLine(longLine, nullptr, -1);
    console.ExecuteCommandLine("say hi", nullptr, -1);
    EXPECT_EQ(lines, Strings{longLine});
    EXPECT_EQ(console.m_ran, Strings{"say hi"});

    console.ClearCommands();
    EXPECT_FALSE(console.HasCommand("say"));
    console.ExecuteCommandLine("say hi", nullptr, -1);
    EXPECT_EQ(console.NewestText(), "Unknown developer command : say") << "the fallback went too";
}

TEST(ConsoleCommand, RegisteringAgainReplacesTheHandler)
{
    RecordingConsole console;
    int32_t calls = 0;
    console.RegisterCommand("a", [&](const vmk::vector<vmk::string>&) { calls += 1; }, -1);
    console.RegisterCommand("a", [&](const vmk::vector<vmk::string>&) { calls += 10; }, -1);
    console.ExecuteCommandLine("a", nullptr, -1);
    EXPECT_EQ(calls, 10);
}

TEST(ConsoleCommand, AHandlerMayReplaceTheCommandsWhileItRuns)
{
    RecordingConsole console;
    const std::string state(64, 's');
    std::string seen;
    console.RegisterCommand("reset", [&console, &seen, state](const vmk::vector<vmk::string>&) {
        console.ClearCommands();
        console.RegisterCommand("other", nullptr, -1);
        // The captured state belongs to the handler that was just removed.
        seen = state;
    }, -1);
    console.ExecuteCommandLine("reset", nullptr, -1);
    EXPECT_EQ(seen, state);
    EXPECT_FALSE(console.HasCommand("reset"));
}

TEST(ConsoleCommand, SubmittingAddsToHistoryEchoesRunsAndClears)
{
    TemporaryDirectory directory;
    RecordingConsole console;
    console.Register("say");
    console.m_historyDirectory = FilePath(directory.Path());
    console.m_historyFileName = FilePath("commandhistory.txt");
    console.GetInputLine().SetText("say hi");

    console.SubmitInputLine(true, false, nullptr, -1);
    EXPECT_EQ(console.Output(), (Output{{1, "ran say"}, {5, "say hi"}})) << "the echo comes first";
    EXPECT_EQ(std::string(console.GetInputLine().GetText()), "say hi") << "not cleared when not asked";
    EXPECT_EQ(ReadWholeFile(directory / "commandhistory.txt"), "say hi\n");

    console.GetInputLine().SetText("say again");
    console.SubmitInputLine(false, true, nullptr, -1);
    EXPECT_EQ(console.GetInputLine().GetLength(), 0);
    EXPECT_EQ(console.GetHistory().GetEntries().size(), 1u) << "not added when not asked";
    EXPECT_EQ(console.m_ran, (Strings{"say hi", "say again"}));

    console.GetInputLine().Clear();
    console.SubmitInputLine(true, true, nullptr, -1);
    EXPECT_EQ(console.Output().size(), 4u) << "an empty line does nothing";
}

TEST(ConsoleCommand, TheHistoryAndTheEchoHoldOnlyTheMaskedLine)
{
    struct Case {
        const char* name;
        std::string delimiters;
        std::string line;
        std::string shown;
        Strings ran;
    };
    const Case cases[] = {
        {"user name shown, password hidden", " \t", "login alice hunter2", "login alice *******",
         {"login alice|hunter2"}},
        {"a short line too", " \t", "login a b", "login a *", {"login a|b"}},
        {"blanks before the name", " \t", "  login alice hunter2", "  login alice *******", {"login alice|hunter2"}},
        {"the game's comma ends the user name", " \t,", "login alice,hunter2", "login alice,*******",
         {"login alice|hunter2"}},
        {"a closing quote ends the user name", " \t", "login \"alice\"hunter2", "login \"alice\"*******",
         {"login alice|hunter2"}},
        {"a quoted user name with a blank", " \t", "login \"al ice\" hunter2", "login \"al **** *******",
         {"login al ice|hunter2"}},
        {"two blanks make an empty word", " \t", "login  alice hunter2", "login  ***** *******",
         {"login alice|hunter2"}},
        {"no password", " \t", "login alice", "login alice", {"login alice"}},
        {"other commands are kept", " \t", "say alice hunter2", "say alice hunter2", {"say alice|hunter2"}},
    };
    for (const Case& c : cases) {
        TemporaryDirectory directory;
        RecordingConsole console;
        console.m_delimiters = c.delimiters;
        console.Register("login");
        console.Register("say");
        console.GetSensitiveCommands().Add("login", 1);
        console.m_historyDirectory = FilePath(directory.Path());
        console.m_historyFileName = FilePath("commandhistory.txt");
        console.GetInputLine().SetText(c.line);
        console.SubmitInputLine(true, true, nullptr, -1);

        EXPECT_EQ(console.m_ran, c.ran) << c.name << ": the command gets the line as typed";
        ASSERT_EQ(console.GetOutputLines().size(), 2u) << c.name;
        EXPECT_EQ(std::string(console.GetOutputLines()[1].m_text), c.shown) << c.name;
        EXPECT_EQ(Strings{std::string(console.GetHistory().GetEntries().back())}, Strings{c.shown}) << c.name;
        EXPECT_EQ(ReadWholeFile(directory / "commandhistory.txt"), c.shown + "\n") << c.name;
    }
}

TEST(ConsoleCommand, QueuedLinesRunOnePerUpdateAsIfTyped)
{
    TemporaryDirectory directory;
    SetFrameTimeMs(1000000);
    RecordingConsole console;
    console.Register("say");
    console.GetSensitiveCommands().Add("login", 1);
    console.m_historyDirectory = FilePath(directory.Path());
    console.m_historyFileName = FilePath("commandhistory.txt");

    console.GetInputLine().SetText("  say one  ");
    console.QueueInputLine();
    EXPECT_EQ(console.GetInputLine().GetLength(), 0) << "Enter clears the line";
    console.QueueCommand("say two", "", -1);
    console.QueueCommand("login alice secret", "", -1);
    ASSERT_EQ(console.GetCommandQueue().size(), 3u);
    EXPECT_EQ(std::string(console.GetCommandQueue().front().m_text), "say one") << "queued trimmed";

    // The user is typing while the queue runs.
    console.GetInputLine().SetText("half typ");
    console.GetInputLine().m_cursor = 4;
    console.GetInputLine().m_anchor = 2;
    console.Update();
    EXPECT_EQ(console.m_ran, Strings{"say one"});
    console.Update();
    console.Update();
    EXPECT_EQ(console.m_ran, (Strings{"say one", "say two"}));
    EXPECT_EQ(std::string(console.GetInputLine().GetText()), "half typ");
    EXPECT_EQ(console.GetInputLine().m_cursor, 4);
    EXPECT_EQ(console.GetInputLine().m_anchor, 2);
    EXPECT_EQ(ReadWholeFile(directory / "commandhistory.txt"), "say one\nsay two\nlogin alice ******\n");
    EXPECT_EQ(console.NewestText(), "Unknown developer command : login");
}

TEST(ConsoleCommand, PausesHoldTheQueue)
{
    struct Case {
        const char* queued;
        uint64_t pauseMs;  // 0: no pause
    };
    const Case cases[] = {
        {"pause", 5000},
        {"pause    ", 5000},
        {"pause 3", 3000},
        {"pause   3  ", 3000},
        {"pause 59", 59000},
        {"pause 1", 1000},
        {"pause 3x", 3000},
        {"pause 0", 0},
        {"pause 60", 0},
        {"pause -3", 0},
        {"pause word", 0},
        {"pause 99999999999999999999999", 0},
    };
    const int64_t start = 2000000;
    for (const Case& c : cases) {
        SetFrameTimeMs(start);
        RecordingConsole console;
        console.Register("after");
        console.QueueCommand(c.queued, "", -1);
        console.QueueCommand("after", "", -1);
        console.Update();
        EXPECT_EQ(console.GetCommandQueue().size(), 1u) << c.queued << ": the pause is used up";
        if (c.pauseMs == 0) {
            EXPECT_EQ(console.GetPauseUntilMs(), 0u) << c.queued;
            console.Update();
            EXPECT_EQ(console.m_ran, Strings{"after"}) << c.queued;
            continue;
        }
        EXPECT_EQ(console.GetPauseUntilMs(), static_cast<uint64_t>(start) + c.pauseMs) << c.queued;
        SetFrameTimeMs(start + static_cast<int64_t>(c.pauseMs) - 1);
        console.Update();
        EXPECT_TRUE(console.m_ran.empty()) << c.queued << ": still waiting";
        SetFrameTimeMs(start + static_cast<int64_t>(c.pauseMs));
        console.Update();
        EXPECT_EQ(console.m_ran, Strings{"after"}) << c.queued;
        EXPECT_EQ(console.GetPauseUntilMs(), 0u) << c.queued;
    }
}

TEST(ConsoleCommand, PastingSeveralLinesQueuesThemAndOneLineIsInserted)
{
    RecordingConsole console;
    console.Register("say");
    console.GetInputLine().SetText("ab");
    console.GetInputLine().m_cursor = 1;

    Clipboard().SetText("say one\nnope\n");
    console.PasteFromClipboard();
    EXPECT_EQ(std::string(console.GetInputLine().GetText()), "ab");
    ASSERT_EQ(console.GetCommandQueue().size(), 2u);
    EXPECT_EQ(std::string(console.GetCommandQueue()[1].m_source), "Clipboard");
    EXPECT_EQ(console.GetCommandQueue()[1].m_line, 2);
    console.RunQueue();
    EXPECT_EQ(console.m_ran, Strings{"say one"});
    EXPECT_EQ(console.NewestText(), "Clipboard(2): Unknown developer command : nope");

    struct Case {
        const char* clipboard;
        const char* line;
        int32_t cursor;
        size_t queued;
    };
    const Case cases[] = {
        {"word\r\n", "awordb", 5, 0},
        {"word\n", "awordb", 5, 0},
        {"word\r", "awordb", 5, 0},
        {"one\r\ntwo", "ab", 1, 2},
        {"\n\nonly\n\n", "ab", 1, 1},
        {"", "ab", 1, 0},
    };
    for (const Case& c : cases) {
        RecordingConsole pasting;
        pasting.GetInputLine().SetText("ab");
        pasting.GetInputLine().m_cursor = 1;
        Clipboard().SetText(c.clipboard);
        pasting.PasteFromClipboard();
        EXPECT_EQ(std::string(pasting.GetInputLine().GetText()), c.line) << c.clipboard;
        EXPECT_EQ(pasting.GetInputLine().m_cursor, c.cursor) << c.clipboard;
        EXPECT_EQ(pasting.GetCommandQueue().size(), c.queued) << c.clipboard;
    }
}

// Command files: a folder that the console reads them from, with files
// composed by each test.
class ConsoleCommandFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        ASSERT_EQ(mkdir((m_directory / "root").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((m_directory / "root/sub").c_str(), 0755), 0);
        m_root = m_directory / "root";
        m_console.m_commandFileRoot = FilePath(m_root);
        m_console.Register("say");
        SetFrameTimeMs(3000000);
    }
    void Write(const std::string& relative, const std::string& text)
    {
        ASSERT_TRUE(WriteTextFile(m_directory / relative, text));
    }

    TemporaryDirectory m_directory;
    std::string m_root;
    RecordingConsole m_console;
};

TEST_F(ConsoleCommandFile, AnIncludedFileRunsBeforeWhatWasQueuedOneLinePerUpdate)
{
    Write("root/three.txt", "say 1\r\n\r\n  say 2\t\n\nsay 3");
    m_console.QueueCommand("include three.txt", "", -1);
    m_console.QueueCommand("say older", "", -1);
    m_console.Update();
    ASSERT_EQ(m_console.GetCommandQueue().size(), 4u);
    EXPECT_EQ(std::string(m_console.GetCommandQueue()[1].m_text), "say 2") << "trimmed";
    EXPECT_EQ(m_console.GetCommandQueue()[1].m_line, 2) << "blank lines do not count";
    EXPECT_EQ(std::string(m_console.GetCommandQueue()[1].m_source), m_root + "/three.txt");
    for (int32_t update = 1; update <= 3; ++update) {
        m_console.Update();
        EXPECT_EQ(m_console.m_ran.size(), static_cast<size_t>(update));
    }
    m_console.Update();
    EXPECT_EQ(m_console.m_ran, (Strings{"say 1", "say 2", "say 3", "say older"}));
}

TEST_F(ConsoleCommandFile, NestedIncludesRunInPlaceAndErrorsNameFileAndLine)
{
    Write("root/outer.txt", "say a\ninclude inner.txt\nsay d\n");
    Write("root/inner.txt", "say b\nnope\nsay c\n");
    m_console.QueueCommand("include outer.txt", "", -1);
    m_console.RunQueue();
    EXPECT_EQ(m_console.m_ran, (Strings{"say a", "say b", "say c", "say d"}));
    bool reported = false;
    for (const auto& [kind, text] : m_console.Output()) {
        reported |= kind == 4 && text == m_root + "/inner.txt(2): Unknown developer command : nope";
    }
    EXPECT_TRUE(reported);
}

TEST_F(ConsoleCommandFile, ARelativeNameIsFoundBesideThePreviousFile)
{
    Write("root/sub/first.txt", "say first\ninclude second.txt\n");
    Write("root/sub/second.txt", "say second\ninclude ../top.txt\n");
    Write("root/top.txt", "say top\n");
    m_console.QueueCommand("include sub/first.txt", "", -1);
    m_console.RunQueue();
    EXPECT_EQ(m_console.m_ran, (Strings{"say first", "say second", "say top"}));
}

TEST_F(ConsoleCommandFile, FilesOutsideTheFolderAreRefused)
{
    Write("outside.txt", "say escaped\n");
    Write("root/sub/inside.txt", "say inside\n");
    struct Case {
        std::string path;
        bool runs;
    };
    const Case cases[] = {
        {"../outside.txt", false},
        {"sub/../../outside.txt", false},
        {m_directory / "outside.txt", false},
        {std::string("sub/inside.txt") + '\0' + "/../../../outside.txt", false},
        {"sub/./inside.txt", true},
        {"sub/../sub/inside.txt", true},
        {"./sub//inside.txt", true},
    };
    for (const Case& c : cases) {
        RecordingConsole console;
        console.Register("say");
        console.m_commandFileRoot = FilePath(m_root);
        console.ExecuteCommandFile(c.path);
        console.RunQueue();
        EXPECT_EQ(console.m_ran, c.runs ? Strings{"say inside"} : Strings{}) << c.path;
        if (!c.runs) {
            EXPECT_EQ(console.Output(),
                      (Output{{3, "Error reading " + std::string(c.path.c_str()) +
                                      ": the path is outside the command file folder"}}))
                << c.path;
        }
    }

    RecordingConsole noFolder;
    noFolder.Register("say");
    noFolder.ExecuteCommandFile("sub/inside.txt");
    EXPECT_TRUE(noFolder.GetCommandQueue().empty());
    EXPECT_EQ(noFolder.Output(), (Output{{3, "Error reading sub/inside.txt: no command file folder is set"}}));
}

TEST_F(ConsoleCommandFile, FilesThatCannotBeReadAreReportedAndEmptyOrHugeOnesSkipped)
{
    Write("root/empty.txt", "");
    Write("root/huge.txt", std::string(1048577, '\n'));
    Write("root/largest.txt", std::string(1048576 - 9, '\n') + "say last\n");
    struct Case {
        const char* path;
        Output output;
        Strings ran;
    };
    const Case cases[] = {
        {"missing.txt", {{3, "Error reading missing.txt: No such file or directory"}}, {}},
        {"sub", {{3, "Error reading sub: Is a directory"}}, {}},
        {"empty.txt", {}, {}},
        {"huge.txt", {}, {}},
        {"largest.txt", {{1, "ran say"}, {5, "say last"}}, {"say last"}},
    };
    for (const Case& c : cases) {
        RecordingConsole console;
        console.Register("say");
        console.m_commandFileRoot = FilePath(m_root);
        console.ExecuteCommandFile(c.path);
        console.RunQueue();
        EXPECT_EQ(console.Output(), c.output) << c.path;
        EXPECT_EQ(console.m_ran, c.ran) << c.path;
    }
}

TEST_F(ConsoleCommandFile, AFileThatIncludesItselfStopsAtTheDepthLimit)
{
    Write("root/loop.txt", "say round\ninclude loop.txt\nsay after\n");
    m_console.QueueCommand("include loop.txt", "", -1);
    size_t longest = 0;
    for (int32_t update = 0; update < 1000 && !m_console.GetCommandQueue().empty(); ++update) {
        m_console.Update();
        longest = std::max(longest, m_console.GetCommandQueue().size());
    }
    EXPECT_TRUE(m_console.GetCommandQueue().empty());
    EXPECT_LE(longest, static_cast<size_t>(2 * Console::MAX_INCLUDE_DEPTH + 2));
    EXPECT_EQ(m_console.m_ran.size(), static_cast<size_t>(2 * Console::MAX_INCLUDE_DEPTH));
    int32_t refusals = 0;
    for (const auto& [kind, text] : m_console.Output()) {
        refusals += kind == 3 && text == "Error reading loop.txt: command files are nested too deeply";
    }
    EXPECT_EQ(refusals, 1);
}

} // namespace
