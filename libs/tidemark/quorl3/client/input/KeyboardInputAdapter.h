#pragma once
// Connects the platform's key events to the ported client's listener: key
// codes (USB HID keyboard usages) become the client's key numbers, repeats of
// a key already down become key-pressed events, and typed characters that
// the game's code page can show are passed on.

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/client/input/InputHandler.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

class KeyboardInputAdapter {
public:
    static constexpr int32_t NUM_CLIENT_KEYS = 108;
    static constexpr int32_t COMMAND_KEY = 86;

    // Subscribes to the hub's key events; destroy the adapter before the hub.
    explicit KeyboardInputAdapter(InputBase& input);
    ~KeyboardInputAdapter();

    KeyboardInputAdapter(const KeyboardInputAdapter&) = delete;
    KeyboardInputAdapter& operator=(const KeyboardInputAdapter&) = delete;

    // Set once, right after construction; events before it are dropped.
    void SetListener(InputHandler* handler);

    bool OnKeyDown(int32_t platformCode);
    bool OnKeyUp(int32_t platformCode);
    // False for a character the game cannot show, so the next subscriber
    // gets it.
    bool OnKeyChar(int32_t codePoint);

    bool IsPressed(int32_t clientCode) const;

    // The client's key number for a platform key code; 0 when it has none.
    static int32_t MapKeyCode(int32_t platformCode);

private:
    std::atomic<InputHandler*> m_pListener{nullptr};
    InputBase::KeyEvent::Callback m_onKeyDown;
    InputBase::KeyEvent::Callback m_onKeyUp;
    InputBase::KeyEvent::Callback m_onKeyChar;
    InputBase& m_input;
    // Main thread only.
    uint8_t m_pressed[NUM_CLIENT_KEYS] = {};
};

} // namespace zun::tidemark
