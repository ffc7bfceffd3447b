#include "projects/etclient/debug/DebugConsoleInputHandler.h"

#include "libs/vmk/StringRoutines.h"
#include "projects/etclient/debug/DebugConsole.h"

#include <cmath>

namespace zun {

int32_t DebugConsoleInputHandler::ToUnits(int32_t pixels) const
{
    const float scale = m_console.GetInterfaceScale();
    return int32_t(std::lround(double(pixels) / double(scale)));
}

bool DebugConsoleInputHandler::KeyDown(int32_t keyCode, int64_t)
{
    ConsoleInputLine& line = m_console.GetInputLine();
    if (keyCode == KEY_SHIFT) {
        line.m_selecting = true;
        if (line.m_anchor < 0) {
            line.m_anchor = line.m_cursor;
        }
        return false;
    }
    if (keyCode == KEY_CTRL) {
        m_ctrlHeld = true;
    } else if (keyCode == KEY_ALT) {
        m_altHeld = true;
    }
    if (!m_console.IsOpen() || !m_console.IsFocused()) {
        return false;
    }
    if (keyCode >= 0 && keyCode < KEY_COUNT) {
        m_pressed[keyCode] = true;
    }
    return HandleKey(keyCode);
}

bool DebugConsoleInputHandler::HandleKey(int32_t keyCode)
{
    ConsoleInputLine& line = m_console.GetInputLine();
    const bool ctrl = m_ctrlHeld;
    // Without Shift a movement ends the selection; a plain Left or Right
    // lands on the selection's near end.
    const auto endSelection = [&line] { line.m_anchor = -1; };
    switch (keyCode) {
    case KEY_ESCAPE:
        if (m_console.IsFocused()) {
            m_console.SetFocused(false);
        }
        return true;
    case KEY_A:
        if (ctrl) {
            line.SelectAll();
        }
        return true;
    case KEY_X:
        if (ctrl) {
            line.CutSelection();
        }
        return true;
    case KEY_C:
        if (ctrl) {
            if (line.GetText().empty()) {
                m_console.CopyOutputToClipboard();
            } else {
                line.CopySelection();
            }
        }
        return true;
    case KEY_V:
        if (ctrl) {
            m_console.PasteFromClipboard();
        }
        return true;
    case KEY_ENTER:
        m_console.QueueInputLine();
        return true;
    case KEY_BACKSPACE:
        ctrl ? line.DeleteWordLeft() : line.Backspace();
        return true;
    case KEY_DELETE:
        ctrl ? line.DeleteWordRight() : line.DeleteChar();
        return true;
    case KEY_LEFT:
    case KEY_RIGHT: {
        int32_t first = 0;
        int32_t last = 0;
        if (!line.m_selecting && !ctrl && line.GetSelection(first, last)) {
            line.m_cursor = keyCode == KEY_LEFT ? first : last;
            endSelection();
            return true;
        }
        if (!line.m_selecting) {
            endSelection();
        }
        if (keyCode == KEY_LEFT) {
            ctrl ? line.MoveWordLeft() : line.MoveLeft();
        } else {
            ctrl ? line.MoveWordRight() : line.MoveRight();
        }
        return true;
    }
    case KEY_HOME:
    case KEY_END:
        if (!line.m_selecting) {
            endSelection();
        }
        keyCode == KEY_HOME ? line.MoveHome() : line.MoveEnd();
        return true;
    case KEY_UP:
        m_console.HistoryPrevious();
        return true;
    case KEY_DOWN:
        m_console.HistoryNext();
        return true;
    case KEY_PAGE_UP:
        ctrl ? m_console.ScrollToOldest() : m_console.ScrollPageUp();
        return true;
    case KEY_PAGE_DOWN:
        ctrl ? m_console.ScrollToNewest() : m_console.ScrollPageDown();
        return true;
    default:
        return false;
    }
}

bool DebugConsoleInputHandler::KeyPressed(int32_t, int64_t)
{
    return false;
}

bool DebugConsoleInputHandler::KeyReleased(int32_t keyCode, int64_t)
{
    if (keyCode == KEY_SHIFT) {
        m_console.GetInputLine().m_selecting = false;
    } else if (keyCode == KEY_CTRL) {
        m_ctrlHeld = false;
    } else if (keyCode == KEY_ALT) {
        m_altHeld = false;
    }
    if (m_console.IsOpen() && keyCode >= 0 && keyCode < KEY_COUNT) {
        m_pressed[keyCode] = false;
    }
    return false;
}

bool DebugConsoleInputHandler::KeyTyped(uint16_t character, int64_t)
{
    if (character == BACKQUOTE && m_altHeld) {
        m_console.ToggleOpen();
        return true;
    }
    if (!m_console.IsOpen() || !m_console.IsFocused()) {
        return false;
    }
    if (character != 128 && character >= 32 && character <= 191) {
        const char byte = char(UnicodeToCp1252(character));
        m_console.GetInputLine().InsertText(std::string_view(&byte, 1));
    }
    return true;
}

bool DebugConsoleInputHandler::PointerPressed(int32_t button, int32_t, int32_t x, int32_t y, int64_t)
{
    if (button != 0 || !m_console.IsOpen()) {
        return false;
    }
    const int32_t ux = ToUnits(x);
    const int32_t uy = ToUnits(y);
    if (m_console.GetBounds().Contains(ux, uy)) {
        m_lastX = ux;
        m_lastY = uy;
        if (!m_console.IsFocused()) {
            m_console.SetFocused(true);
        }
        return true;
    }
    if (m_console.IsFocused()) {
        m_console.SetFocused(false);
    }
    return false;
}

bool DebugConsoleInputHandler::PointerReleased(int32_t button, int32_t, int32_t, int32_t, int64_t)
{
    if (button == 0) {
        m_dragActive = false;
        m_dragZone = 0;
    } else if (button == 3) {
        m_console.ToggleOpen();
    }
    return false;
}

bool DebugConsoleInputHandler::PointerDragged(int32_t button, int32_t x, int32_t y, int64_t)
{
    if (button != 0) {
        return false;
    }
    const int32_t ux = ToUnits(x);
    const int32_t uy = ToUnits(y);
    if (!m_dragActive && m_console.IsOpen()) {
        m_dragZone = m_console.HitTest(ux, uy);
        m_dragActive = true;
    }
    if (m_dragZone == 0) {
        return false;
    }
    m_console.ApplyDrag(m_dragZone, ux - m_lastX, uy - m_lastY);
    m_lastX = ux;
    m_lastY = uy;
    return true;
}

bool DebugConsoleInputHandler::PointerMoved(int32_t x, int32_t y, int64_t)
{
    m_lastX = ToUnits(x);
    m_lastY = ToUnits(y);
    return false;
}

bool DebugConsoleInputHandler::PositionEvent(int32_t, int32_t, int64_t)
{
    return false;
}

bool DebugConsoleInputHandler::ValueEventA(int32_t value, int64_t)
{
    // Only an open console takes the wheel: closed, the game scrolls.
    if (!m_console.IsOpen()) {
        return false;
    }
    m_console.ScrollBy(value);
    return true;
}

bool DebugConsoleInputHandler::ValueEventB(int32_t, int64_t)
{
    return false;
}

void DebugConsoleInputHandler::Reset()
{
    m_lastX = -1;
    m_lastY = -1;
}

} // namespace zun
