#include "libs/console/ConsoleParticleEffect.h"
#include "libs/console/tests/TestConsole.h"
#include "libs/hal/system/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace zun;
using zun::console_test::TestConsole;
using zun::console_test::TextOfRows;

// The stored totals against sums over the lines that are really there.
void ExpectTotalsMatchLines(const TestConsole& console)
{
    int32_t rows = 0;
    int32_t height = 0;
    int64_t bytes = 0;
    for (const ConsoleOutputLine& line : console.GetOutputLines()) {
        rows += line.m_rows;
        height += line.m_height;
        bytes += static_cast<int64_t>(line.m_text.size());
    }
    EXPECT_EQ(console.GetTotalRows(), rows);
    EXPECT_EQ(console.GetTotalHeight(), height);
    EXPECT_EQ(console.GetTotalTextBytes(), bytes);
}

TEST(ConsoleOutput, ScrollingStaysWithinTheStoredRows)
{
    using Step = std::function<void(TestConsole&)>;
    const Step pageUp = [](TestConsole& c) { c.ScrollPageUp(); };
    const Step pageDown = [](TestConsole& c) { c.ScrollPageDown(); };
    const Step oldest = [](TestConsole& c) { c.ScrollToOldest(); };
    const Step newest = [](TestConsole& c) { c.ScrollToNewest(); };
    const auto by = [](int32_t rows) { return Step([rows](TestConsole& c) { c.ScrollBy(rows); }); };
    const auto add = [](int32_t rows) { return Step([rows](TestConsole& c) { c.Print("%s", TextOfRows(rows).c_str()); }); };

    struct Case {
        const char* name;
        int32_t storedRows;  // as one-row lines
        int32_t rowHeight;   // the area is 80 pixels high
        std::vector<Step> steps;
        int32_t position;
        int32_t changes;
    };
    const Case cases[] = {
        {"page up shows the next page", 30, 8, {pageUp}, 10, 1},
        {"page up stops at the oldest page", 30, 8, {pageUp, pageUp, pageUp}, 20, 2},
        {"page down", 30, 8, {pageUp, pageUp, pageDown}, 10, 3},
        {"page down stops at the newest", 30, 8, {pageUp, pageDown, pageDown}, 0, 2},
        {"to the oldest page", 30, 8, {oldest}, 20, 1},
        {"back to the newest", 30, 8, {oldest, newest}, 0, 2},
        {"by rows, both ways", 30, 8, {by(7), by(-3)}, 4, 2},
        {"below zero changes nothing", 30, 8, {by(-5)}, 0, 0},
        {"no row height: nothing is visible", 30, 0, {oldest}, 30, 1},
        {"all rows fit: the position goes negative", 4, 8, {newest}, -6, 1},
        {"all rows fit: paging up too", 4, 8, {pageUp}, -6, 1},
        {"new lines at the newest keep it there", 30, 8, {add(1), add(3)}, 0, 0},
        {"a 3-row line while scrolled back keeps the view", 30, 8, {by(5), add(3)}, 8, 2},
        {"scrolled back to the top, a new line moves it too", 30, 8, {oldest, add(2)}, 22, 2},
    };
    for (const Case& c : cases) {
        TestConsole console;
        console.m_rowHeight = c.rowHeight;
        for (int32_t i = 0; i < c.storedRows; ++i) {
            console.Print("line %d", i);
        }
        for (const Step& step : c.steps) {
            step(console);
        }
        EXPECT_EQ(console.GetScrollPosition(), c.position) << c.name;
        EXPECT_EQ(console.m_scrollChanges, c.changes) << c.name;
    }
}

TEST(ConsoleOutput, TheOldestLinesGoPastOneMebibyteOfText)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes;  // oldest first
        size_t kept;                // how many of the newest stay
    };
    const Case cases[] = {
        {"under the cap", {500000, 500000}, 2},
        {"exactly the cap", {524288, 524288}, 2},
        {"one byte over", {524288, 524289}, 1},
        {"eleven of 100000", std::vector<size_t>(11, 100000), 10},
        {"one line over the cap takes everything with it", {10, 20, 1048577}, 0},
        {"a line over the cap alone", {2000000}, 0},
        {"after an oversized line the cap counts from zero", {2000000, 600000, 600000}, 1},
    };
    for (const Case& c : cases) {
        TestConsole console;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            console.AddOutputLine(std::string(c.sizes[i], static_cast<char>('a' + i)), Console::KIND_PLAIN);
        }
        ASSERT_EQ(console.GetOutputLines().size(), c.kept) << c.name;
        // The kept lines are the newest, newest first.
        for (size_t i = 0; i < c.kept; ++i) {
            const size_t index = c.sizes.size() - 1 - i;
            EXPECT_EQ(console.GetOutputLines()[i].m_text.size(), c.sizes[index]) << c.name;
            EXPECT_EQ(console.GetOutputLines()[i].m_text[0], static_cast<char>('a' + index)) << c.name;
        }
        ExpectTotalsMatchLines(console);
    }
}

TEST(ConsoleOutput, ClearingEmptiesOutputAndTotalsAndTheCapStartsAgain)
{
    TestConsole console;
    console.AddOutputLine(std::string(1000000, 'a'), Console::KIND_PLAIN);
    console.ClearOutput();
    EXPECT_TRUE(console.GetOutputLines().empty());
    EXPECT_EQ(console.GetTotalRows(), 0);
    EXPECT_EQ(console.GetTotalHeight(), 0);
    EXPECT_EQ(console.GetTotalTextBytes(), 0);
    // Had the old megabyte still counted, this line would push out itself.
    console.AddOutputLine(std::string(1000000, 'b'), Console::KIND_PLAIN);
    EXPECT_EQ(console.GetOutputLines().size(), 1u);
    console.AddOutputLine(std::string(100000, 'c'), Console::KIND_PLAIN);
    EXPECT_EQ(console.GetOutputLines().size(), 1u);
    EXPECT_EQ(console.NewestText()[0], 'c');
    ExpectTotalsMatchLines(console);
}

TEST(ConsoleOutput, RemeasuringReplacesRowsAndHeightsButNotThePosition)
{
    TestConsole console;
    for (int32_t i = 0; i < 10; ++i) {
        console.Print("%s", TextOfRows(3).c_str());
    }
    console.ScrollBy(12);
    ASSERT_EQ(console.GetTotalRows(), 30);
    console.m_charactersPerRow = 15;
    console.RemeasureOutput();
    EXPECT_EQ(console.GetTotalRows(), 20);
    EXPECT_EQ(console.GetTotalHeight(), 160);
    EXPECT_EQ(console.GetOutputLines().front().m_rows, 2);
    EXPECT_EQ(console.GetScrollPosition(), 12);
    ExpectTotalsMatchLines(console);
}

TEST(ConsoleOutput, PrintingFormatsWithoutLimitAndKeepsTheKind)
{
    TestConsole console;
    const std::string longWord(5000, 'w');
    console.Print("plain %d", 1);
    console.PrintInfo("info %s", "two");
    console.PrintError("error %c", '3');
    console.PrintType(Console::KIND_FILE_ERROR, "file %s", longWord.c_str());
    const auto output = console.Output();
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(output[3], std::make_pair(Console::KIND_PLAIN, std::string("plain 1")));
    EXPECT_EQ(output[2], std::make_pair(Console::KIND_INFO, std::string("info two")));
    EXPECT_EQ(output[1], std::make_pair(Console::KIND_ERROR, std::string("error 3")));
    EXPECT_EQ(output[0], std::make_pair(Console::KIND_FILE_ERROR, "file " + longWord));
    // The measuring hook saw the whole text.
    EXPECT_EQ(console.GetOutputLines().front().m_rows, 501);
}

TEST(ConsoleOutput, CopyingPutsTheOutputOldestFirstWithoutMarkupOnTheClipboard)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // oldest first
        std::string clipboard;
    };
    const Case cases[] = {
        {"a word in a colour tag", {"<col=ff0000>word</col>"}, "word\n"},
        {"byte 8 is a line break", {"one\x08two"}, "one\ntwo\n"},
        {"a tag without its end drops the rest", {"kept<col=ff lost"}, "kept\n"},
        {"a lone '>' stays", {"a > b"}, "a > b\n"},
        {"oldest first", {"first", "<b>second</b>", "third"}, "first\nsecond\nthird\n"},
        {"an empty line still ends with a break", {"", "x"}, "\nx\n"},
    };
    for (const Case& c : cases) {
        TestConsole console;
        for (const std::string& line : c.lines) {
            console.AddOutputLine(line, Console::KIND_PLAIN);
        }
        console.CopyOutputToClipboard();
        vmk::string text;
        ASSERT_TRUE(Clipboard().GetText(text)) << c.name;
        EXPECT_EQ(std::string(text), c.clipboard) << c.name;
    }

    Clipboard().SetText("left alone");
    TestConsole empty;
    empty.CopyOutputToClipboard();
    vmk::string text;
    ASSERT_TRUE(Clipboard().GetText(text));
    EXPECT_EQ(text, "left alone");
}

TEST(ConsoleOutput, OpeningClosingAndDrawing)
{
    console_test::SetFrameTimeMs(1000000);
    TestConsole console;
    console.Draw();
    EXPECT_TRUE(console.m_calls.empty()) << "a closed console draws nothing";

    console.ToggleOpen();
    EXPECT_TRUE(console.IsOpen());
    console.Draw();
    EXPECT_EQ(console.m_calls, (std::vector<std::string>{"open", "begin", "end"}));
    ASSERT_NE(console.GetEffect(), nullptr);
    EXPECT_EQ(console.GetEffect()->GetParticleCount(), 1);
    ASSERT_EQ(console.m_particleCalls.size(), 1u);
    EXPECT_EQ(console.m_particleCalls[0].areaX, 10);
    EXPECT_EQ(console.m_particleCalls[0].areaY, 20);

    for (int32_t frame = 1; frame <= 10; ++frame) {
        console_test::SetFrameTimeMs(1000000 + frame * 50);
        console.Draw();
    }
    EXPECT_GT(console.GetEffect()->GetParticleCount(), 40);

    console.ToggleOpen();
    EXPECT_FALSE(console.IsOpen());
    EXPECT_EQ(console.m_calls.back(), "close");
    EXPECT_EQ(console.GetEffect(), nullptr);

    console.ToggleOpen();
    console.Draw();
    ASSERT_NE(console.GetEffect(), nullptr);
    EXPECT_EQ(console.GetEffect()->GetParticleCount(), 1) << "the effect starts afresh";
}

TEST(ConsoleOutput, FixedTexts)
{
    TestConsole console;
    EXPECT_STREQ(console.GetOutputString(2), "There was an error executing the command.");
    EXPECT_STREQ(console.GetOutputString(3), "Unknown developer command : ");
    EXPECT_STREQ(console.GetOutputString(0), "This is the developer console. To close, press the ALT-`, ALT-\xC2\xB2 "
                                             "or ALT-\xC2\xA7 keys on your keyboard.");
    EXPECT_STREQ(console.GetOutputString(1),
                 "The developer console can be accessed with ALT-`, ALT-\xC2\xB2 or ALT-\xC2\xA7.");
    EXPECT_DEATH(console.GetOutputString(4), "Unimplemented OutputString ID 4");
}

} // namespace
