#pragma once
// The console's editable input line: one line of text with a cursor and an
// optional selection. The deriving console turns key presses into these
// operations and draws the line; it also sets m_selecting (and the anchor)
// directly while its selection key is held, which is why the fields are
// public. Every operation clamps the cursor and the anchor to the text, so a
// value set from outside never indexes past it.

#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallString.h"

#include <cstdint>
#include <string_view>

namespace zun {

class ConsoleInputLine {
public:
    ConsoleInputLine() = default;
    ConsoleInputLine(const ConsoleInputLine&) = default;
    ConsoleInputLine& operator=(const ConsoleInputLine&) = default;
    virtual ~ConsoleInputLine();

    void MoveHome();
    void MoveEnd();
    void SelectAll();
    void MoveLeft();
    void MoveRight();
    // To the first character of the word left of the cursor, or to 0.
    void MoveWordLeft();
    // To the first character of the next word, or to the end.
    void MoveWordRight();

    // Any byte is taken: filtering typed characters is the caller's task.
    void InsertChar(char character);
    // Replaces a non-empty selection, or inserts at the cursor.
    void InsertText(std::string_view text);
    void Backspace();
    void DeleteChar();
    void DeleteWordLeft();
    void DeleteWordRight();

    // False when there is no selection or it is empty; otherwise its ends,
    // smaller first, clipped to the text.
    bool GetSelection(int32_t& first, int32_t& last) const;
    bool GetSelectedText(int32_t& first, int32_t& last, vmk::string& text) const;
    void CopySelection() const;
    void CutSelection();

    // Replaces the text and clamps the cursor and a set anchor to it.
    void SetText(std::string_view text);
    // Empty, cursor 0, no anchor, not selecting. The old bytes are
    // overwritten first: a typed line may have held a password.
    void Clear();
    // Exchanges text, cursor, anchor and the selecting flag (the caret flag
    // stays with each line).
    void Exchange(ConsoleInputLine& other);

    std::string_view GetText() const { return m_text.view(); }
    int32_t GetLength() const { return static_cast<int32_t>(m_text.size()); }

    int32_t m_cursor = 0;
    // Room for 255 characters and the terminator inside the object.
    vmk::SmallString<255> m_text;
    // The other end of the selection; -1 when there is none.
    int32_t m_anchor = -1;
    // While set, cursor movements extend the selection.
    bool m_selecting = false;
    // Only the deriving console's drawing reads it.
    bool m_showCaret = true;

private:
    // Removes a non-empty selection; drops an empty one.
    void RemoveSelection();
    void ClampPositions();
    bool IsBlankAt(int32_t index) const;
};

} // namespace zun
