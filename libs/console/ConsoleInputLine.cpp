#include "libs/console/ConsoleInputLine.h"

#include "libs/hal/system/Clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace zun {

ConsoleInputLine::~ConsoleInputLine() = default;

bool ConsoleInputLine::IsBlankAt(int32_t index) const
{
    // Bytes above 0x7F are negative as char; isspace takes them as unsigned.
    return isspace(static_cast<unsigned char>(m_text[static_cast<size_t>(index)])) != 0;
}

void ConsoleInputLine::ClampPositions()
{
    const int32_t length = GetLength();
    m_cursor = std::clamp(m_cursor, 0, length);
    if (m_anchor != -1) {
        m_anchor = std::clamp(m_anchor, 0, length);
    }
}

void ConsoleInputLine::MoveHome()
{
    m_cursor = 0;
    if (!m_selecting) {
        m_anchor = -1;
    }
}

void ConsoleInputLine::MoveEnd()
{
    m_cursor = GetLength();
    if (!m_selecting) {
        m_anchor = -1;
    }
}

void ConsoleInputLine::SelectAll()
{
    m_cursor = GetLength();
    m_anchor = 0;
    m_selecting = false;
}

void ConsoleInputLine::MoveLeft()
{
    ClampPositions();
    // An empty selection (anchor on the cursor) counts as none, so the key
    // still moves.
    if (m_selecting || m_anchor == -1 || m_anchor == m_cursor) {
        if (m_cursor > 0) {
            --m_cursor;
        }
    } else {
        m_cursor = std::min(m_cursor, m_anchor);
    }
    if (!m_selecting) {
        m_anchor = -1;
    }
}

void ConsoleInputLine::MoveRight()
{
    ClampPositions();
    if (m_selecting || m_anchor == -1 || m_anchor == m_cursor) {
        if (m_cursor < GetLength()) {
            ++m_cursor;
        }
    } else {
        m_cursor = std::max(m_cursor, m_anchor);
    }
    if (!m_selecting) {
        m_anchor = -1;
    }
}

void ConsoleInputLine::MoveWordLeft()
{
    ClampPositions();
    if (!m_selecting) {
        m_anchor = -1;
    }
    if (m_cursor == 0) {
        return;
    }
    --m_cursor;
    while (m_cursor > 0 && IsBlankAt(m_cursor)) {
        --m_cursor;
    }
    while (m_cursor > 0 && !IsBlankAt(m_cursor)) {
        --m_cursor;
    }
    // Stopped on the blank before the word: step onto the word.
    if (m_cursor > 0) {
        ++m_cursor;
    }
}

void ConsoleInputLine::MoveWordRight()
{
    ClampPositions();
    if (!m_selecting) {
        m_anchor = -1;
    }
    const int32_t length = GetLength();
    while (m_cursor < length && !IsBlankAt(m_cursor)) {
        ++m_cursor;
    }
    while (m_cursor < length && IsBlankAt(m_cursor)) {
        ++m_cursor;
    }
}

void ConsoleInputLine::RemoveSelection()
{
    if (m_anchor == -1) {
        return;
    }
    m_selecting = false;
    ClampPositions();
    if (m_anchor == m_cursor) {
        m_anchor = -1;
        return;
    }
    const int32_t first = std::min(m_anchor, m_cursor);
    const int32_t last = std::max(m_anchor, m_cursor);
    m_text.erase(static_cast<size_t>(first), static_cast<size_t>(last - first));
    m_cursor = first;
    m_anchor = -1;
}

void ConsoleInputLine::InsertChar(char character)
{
    InsertText(std::string_view(&character, 1));
}

void ConsoleInputLine::InsertText(std::string_view text)
{
    RemoveSelection();
    ClampPositions();
    // Rebuilt through a copy of the tail: SmallString has no insert.
    const vmk::string tail(m_text.view().substr(static_cast<size_t>(m_cursor)));
    m_text.resize(static_cast<size_t>(m_cursor));
    m_text.append(text);
    m_text.append(tail);
    m_cursor += static_cast<int32_t>(text.size());
}

void ConsoleInputLine::Backspace()
{
    int32_t first = 0;
    int32_t last = 0;
    if (GetSelection(first, last)) {
        RemoveSelection();
        return;
    }
    m_anchor = -1;
    ClampPositions();
    if (m_cursor > 0) {
        m_text.erase(static_cast<size_t>(m_cursor - 1), 1);
        --m_cursor;
    }
}

void ConsoleInputLine::DeleteChar()
{
    int32_t first = 0;
    int32_t last = 0;
    if (GetSelection(first, last)) {
        RemoveSelection();
        return;
    }
    m_anchor = -1;
    ClampPositions();
    if (m_cursor < GetLength()) {
        m_text.erase(static_cast<size_t>(m_cursor), 1);
    }
}

void ConsoleInputLine::DeleteWordLeft()
{
    ClampPositions();
    const int32_t before = m_cursor;
    MoveWordLeft();
    if (m_cursor != before) {
        m_text.erase(static_cast<size_t>(m_cursor), static_cast<size_t>(before - m_cursor));
        ClampPositions();
    }
}

void ConsoleInputLine::DeleteWordRight()
{
    ClampPositions();
    const int32_t before = m_cursor;
    MoveWordRight();
    if (m_cursor != before) {
        m_text.erase(static_cast<size_t>(before), static_cast<size_t>(m_cursor - before));
        m_cursor = before;
        ClampPositions();
    }
}

bool ConsoleInputLine::GetSelection(int32_t& first, int32_t& last) const
{
    if (m_anchor == -1 || m_anchor == m_cursor) {
        return false;
    }
    const int32_t length = GetLength();
    first = std::clamp(std::min(m_anchor, m_cursor), 0, length);
    last = std::clamp(std::max(m_anchor, m_cursor), 0, length);
    return true;
}

bool ConsoleInputLine::GetSelectedText(int32_t& first, int32_t& last, vmk::string& text) const
{
    if (!GetSelection(first, last)) {
        return false;
    }
    text.assign(m_text.view().substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
    return true;
}

void ConsoleInputLine::CopySelection() const
{
    int32_t first = 0;
    int32_t last = 0;
    vmk::string text;
    if (GetSelectedText(first, last, text) && !text.empty()) {
        Clipboard().SetText(text.c_str());
    }
}

void ConsoleInputLine::CutSelection()
{
    CopySelection();
    RemoveSelection();
}

void ConsoleInputLine::SetText(std::string_view text)
{
    m_text = text;
    ClampPositions();
}

void ConsoleInputLine::Clear()
{
    if (!m_text.empty()) {
        explicit_bzero(m_text.data(), m_text.size());
    }
    m_text.clear();
    m_cursor = 0;
    m_anchor = -1;
    m_selecting = false;
}

void ConsoleInputLine::Exchange(ConsoleInputLine& other)
{
    std::swap(m_text, other.m_text);
    std::swap(m_cursor, other.m_cursor);
    std::swap(m_anchor, other.m_anchor);
    std::swap(m_selecting, other.m_selecting);
}

} // namespace zun
