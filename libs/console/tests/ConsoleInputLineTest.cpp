#include "libs/console/ConsoleInputLine.h"
#include "libs/hal/system/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zun::Clipboard;
using zun::ConsoleInputLine;

ConsoleInputLine LineWith(const std::string& text, int32_t cursor, int32_t anchor = -1, bool selecting = false)
{
    ConsoleInputLine line;
    line.SetText(text);
    line.m_cursor = cursor;
    line.m_anchor = anchor;
    line.m_selecting = selecting;
    return line;
}

TEST(ConsoleInputLine, WordMovesLandOnTheFirstCharacterOfAWord)
{
    using Move = void (ConsoleInputLine::*)();
    const Move left = &ConsoleInputLine::MoveWordLeft;
    const Move right = &ConsoleInputLine::MoveWordRight;
    struct Case {
        const char* name;
        std::string text;
        int32_t cursor;
        std::vector<Move> moves;
        std::vector<int32_t> cursors;  // after each move
    };
    const Case cases[] = {
        {"left from the end", "abc def", 7, {left, left, left}, {4, 0, 0}},
        {"left from just after the blank", "abc def", 4, {left}, {0}},
        {"left from inside a word", "abc def", 6, {left}, {4}},
        {"right from the start", "abc def", 0, {right, right, right}, {4, 7, 7}},
        {"right from a blank", "abc   def", 3, {right}, {6}},
        {"left over several blanks", "abc   def  ", 11, {left, left}, {6, 0}},
        {"leading blanks", "  abc", 5, {left, left}, {2, 0}},
        {"tabs are blanks", "a\tb", 0, {right}, {2}},
        {"bytes above 0x7F are not blanks", "\xC3\xA9t\xC3\xA9 x\xA0y", 9, {left, left}, {6, 0}},
        {"a cursor past the end is clamped first", "ab cd", 40, {left}, {3}},
        {"empty text", "", 0, {left, right}, {0, 0}},
    };
    for (const Case& c : cases) {
        ConsoleInputLine line = LineWith(c.text, c.cursor);
        for (size_t i = 0; i < c.moves.size(); ++i) {
            (line.*c.moves[i])();
            EXPECT_EQ(line.m_cursor, c.cursors[i]) << c.name << ", move " << i;
        }
    }
}

TEST(ConsoleInputLine, CursorMovesAndTheSelection)
{
    using Step = std::function<void(ConsoleInputLine&)>;
    struct Case {
        const char* name;
        int32_t cursor;
        int32_t anchor;
        bool selecting;
        Step step;
        int32_t expectedCursor;
        int32_t expectedAnchor;
    };
    const Case cases[] = {
        {"left collapses a selection to its left end", 3, 1, false, &ConsoleInputLine::MoveLeft, 1, -1},
        {"right collapses it to its right end", 3, 1, false, &ConsoleInputLine::MoveRight, 3, -1},
        {"right from a reversed selection", 1, 3, false, &ConsoleInputLine::MoveRight, 3, -1},
        {"left while selecting extends", 3, 1, true, &ConsoleInputLine::MoveLeft, 2, 1},
        {"right while selecting extends", 3, 1, true, &ConsoleInputLine::MoveRight, 4, 1},
        {"left at 0 stays", 0, -1, false, &ConsoleInputLine::MoveLeft, 0, -1},
        {"right at the end stays", 7, -1, false, &ConsoleInputLine::MoveRight, 7, -1},
        {"an empty selection does not swallow the key", 3, 3, false, &ConsoleInputLine::MoveLeft, 2, -1},
        {"home drops the selection", 3, 1, false, &ConsoleInputLine::MoveHome, 0, -1},
        {"home while selecting keeps it", 3, 1, true, &ConsoleInputLine::MoveHome, 0, 1},
        {"end while selecting keeps it", 3, 1, true, &ConsoleInputLine::MoveEnd, 7, 1},
        {"word left while selecting keeps it", 7, 7, true, &ConsoleInputLine::MoveWordLeft, 4, 7},
        {"word right drops it", 0, 2, false, &ConsoleInputLine::MoveWordRight, 4, -1},
        {"select all", 2, -1, true, &ConsoleInputLine::SelectAll, 7, 0},
    };
    for (const Case& c : cases) {
        ConsoleInputLine line = LineWith("abc def", c.cursor, c.anchor, c.selecting);
        c.step(line);
        EXPECT_EQ(line.m_cursor, c.expectedCursor) << c.name;
        EXPECT_EQ(line.m_anchor, c.expectedAnchor) << c.name;
    }
    ConsoleInputLine all = LineWith("abc def", 2, -1, true);
    all.SelectAll();
    EXPECT_FALSE(all.m_selecting);
}

TEST(ConsoleInputLine, EditingRemovesTheSelectionFirst)
{
    using Step = std::function<void(ConsoleInputLine&)>;
    struct Case {
        const char* name;
        int32_t cursor;
        int32_t anchor;
        Step step;
        std::string text;
        int32_t expectedCursor;
    };
    const Step backspace = &ConsoleInputLine::Backspace;
    const Step deleteChar = &ConsoleInputLine::DeleteChar;
    const Case cases[] = {
        {"backspace removes only the selection", 3, 1, backspace, "a def", 1},
        {"backspace removes the character before the cursor", 3, -1, backspace, "ab def", 2},
        {"backspace with an empty selection", 3, 3, backspace, "ab def", 2},
        {"backspace at 0", 0, -1, backspace, "abc def", 0},
        {"delete removes only the selection", 1, 5, deleteChar, "aef", 1},
        {"delete removes the character at the cursor", 3, -1, deleteChar, "abcdef", 3},
        {"delete at the end", 7, -1, deleteChar, "abc def", 7},
        {"a typed character replaces the selection", 0, 3, [](ConsoleInputLine& l) { l.InsertChar('X'); }, "X def", 1},
        {"a typed character goes before the cursor", 4, -1, [](ConsoleInputLine& l) { l.InsertChar('\xE9'); },
         "abc \xE9" "def", 5},
        {"inserted text", 3, -1, [](ConsoleInputLine& l) { l.InsertText("123"); }, "abc123 def", 6},
        {"delete word left", 7, -1, &ConsoleInputLine::DeleteWordLeft, "abc ", 4},
        {"delete word left at 0", 0, -1, &ConsoleInputLine::DeleteWordLeft, "abc def", 0},
        {"delete word right", 0, -1, &ConsoleInputLine::DeleteWordRight, "def", 0},
        {"delete word right from a word's middle", 1, -1, &ConsoleInputLine::DeleteWordRight, "adef", 1},
        {"cut", 0, 4, &ConsoleInputLine::CutSelection, "def", 0},
    };
    for (const Case& c : cases) {
        ConsoleInputLine line = LineWith("abc def", c.cursor, c.anchor);
        c.step(line);
        EXPECT_EQ(std::string(line.GetText()), c.text) << c.name;
        EXPECT_EQ(line.m_cursor, c.expectedCursor) << c.name;
        EXPECT_EQ(line.m_anchor, -1) << c.name;
    }
}

TEST(ConsoleInputLine, LongTextsGrowPastTheInlineRoom)
{
    ConsoleInputLine line;
    const std::string chunk(100, 'k');
    for (int i = 0; i < 5; ++i) {
        line.InsertText(chunk);
    }
    line.MoveHome();
    line.InsertChar('<');
    EXPECT_EQ(line.GetLength(), 501);
    EXPECT_EQ(std::string(line.GetText()), "<" + std::string(500, 'k'));
}

TEST(ConsoleInputLine, SelectionTextCopyAndCut)
{
    ConsoleInputLine line = LineWith("abc def", 6, 2);
    int32_t first = 0;
    int32_t last = 0;
    vmk::string text;
    ASSERT_TRUE(line.GetSelectedText(first, last, text));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 6);
    EXPECT_EQ(text, "c de");

    line.CopySelection();
    vmk::string clipboard;
    ASSERT_TRUE(Clipboard().GetText(clipboard));
    EXPECT_EQ(clipboard, "c de");
    EXPECT_EQ(std::string(line.GetText()), "abc def") << "copying leaves the line";

    Clipboard().SetText("unchanged");
    ConsoleInputLine empty = LineWith("abc", 2, 2);
    EXPECT_FALSE(empty.GetSelection(first, last));
    empty.CopySelection();
    ASSERT_TRUE(Clipboard().GetText(clipboard));
    EXPECT_EQ(clipboard, "unchanged") << "an empty selection copies nothing";

    // An anchor beyond the text (set from outside) is clipped.
    ConsoleInputLine outside = LineWith("abc", 1, 50);
    ASSERT_TRUE(outside.GetSelectedText(first, last, text));
    EXPECT_EQ(last, 3);
    EXPECT_EQ(text, "bc");
}

TEST(ConsoleInputLine, SetTextClampsCursorAndAnchor)
{
    ConsoleInputLine line = LineWith("abcdefgh", 8, 6);
    line.SetText("abc");
    EXPECT_EQ(line.m_cursor, 3);
    EXPECT_EQ(line.m_anchor, 3);
    line.m_anchor = -1;
    line.SetText("");
    EXPECT_EQ(line.m_cursor, 0);
    EXPECT_EQ(line.m_anchor, -1) << "no anchor stays none";
}

} // namespace
