#pragma once
// The developer console's input handler: first in the client's input
// listener, it sees every event before the game and consumes what the
// console uses (keys and characters while the console is open and
// focused, presses inside and drags on its window, the wheel while open).
// Logic thread only.

#include "libs/tidemark/quorl3/client/input/InputHandler.h"

#include <cstdint>

namespace zun {

class DebugConsole;

class DebugConsoleInputHandler final : public tidemark::InputHandler {
public:
    // Legacy key codes.
    static constexpr int32_t KEY_ESCAPE = 13;
    static constexpr int32_t KEY_A = 48;
    static constexpr int32_t KEY_X = 65;
    static constexpr int32_t KEY_C = 66;
    static constexpr int32_t KEY_V = 67;
    static constexpr int32_t KEY_SHIFT = 81;
    static constexpr int32_t KEY_CTRL = 82;
    static constexpr int32_t KEY_ENTER = 84;
    static constexpr int32_t KEY_BACKSPACE = 85;
    static constexpr int32_t KEY_ALT = 86;
    static constexpr int32_t KEY_LEFT = 96;
    static constexpr int32_t KEY_RIGHT = 97;
    static constexpr int32_t KEY_UP = 98;
    static constexpr int32_t KEY_DOWN = 99;
    static constexpr int32_t KEY_DELETE = 101;
    static constexpr int32_t KEY_HOME = 102;
    static constexpr int32_t KEY_END = 103;
    static constexpr int32_t KEY_PAGE_UP = 104;
    static constexpr int32_t KEY_PAGE_DOWN = 105;
    static constexpr int32_t KEY_COUNT = 128;
    static constexpr uint16_t BACKQUOTE = 96;

    explicit DebugConsoleInputHandler(DebugConsole& console) : m_console(console) {}

    bool KeyDown(int32_t keyCode, int64_t timeMs) override;
    bool KeyPressed(int32_t keyCode, int64_t timeMs) override;
    bool KeyReleased(int32_t keyCode, int64_t timeMs) override;
    bool KeyTyped(uint16_t character, int64_t timeMs) override;
    bool PointerPressed(int32_t button, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerReleased(int32_t button, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerDragged(int32_t button, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerMoved(int32_t x, int32_t y, int64_t timeMs) override;
    bool PositionEvent(int32_t x, int32_t y, int64_t timeMs) override;
    // The wheel.
    bool ValueEventA(int32_t value, int64_t timeMs) override;
    bool ValueEventB(int32_t value, int64_t timeMs) override;
    void Reset() override;

    bool IsDragActive() const { return m_dragActive; }

private:
    bool HandleKey(int32_t keyCode);
    // Pixels to interface units, rounded half away from zero.
    int32_t ToUnits(int32_t pixels) const;

    DebugConsole& m_console;
    bool m_altHeld = false;
    bool m_ctrlHeld = false;
    int32_t m_lastX = -1;
    int32_t m_lastY = -1;
    bool m_dragActive = false;
    int32_t m_dragZone = 0;
    bool m_pressed[KEY_COUNT] = {};
};

} // namespace zun
