#pragma once
// One queued input event of the ported client: its type, four int fields
// whose meaning depends on the type, and its time.

#include <cstdint>

namespace zun::tidemark {

class InputHandler;

struct InputEvent {
    enum Type : int32_t {
        POINTER_MOVED = 0,    // a3 x, a4 y
        POSITION = 1,         // a3 x, a4 y
        VALUE_A = 2,          // a1
        POINTER_PRESSED = 3,  // a1 touch id, a2 buttons, a3 x, a4 y
        POINTER_RELEASED = 4, // as POINTER_PRESSED
        POINTER_DRAGGED = 5,  // a1 touch id, a3 x, a4 y
        KEY_PRESSED = 6,      // a1 key code; delivered as a key-down
        KEY_RELEASED = 7,     // a1 key code
        KEY_TYPED = 8,        // a1 character
        VALUE_B = 9,          // a1
        NUM_TYPES = 10,
    };

    // A release that must reach the client, or a key or pointer stays held.
    bool IsRelease() const { return m_type == POINTER_RELEASED || m_type == KEY_RELEASED; }
    // An event that a later one of its kind supersedes.
    bool IsMove() const { return m_type == POINTER_MOVED || m_type == POINTER_DRAGGED; }

    // Calls the handler operation of the type with the type's fields and
    // returns its result. A type outside the table is a fatal error.
    bool Deliver(InputHandler& handler) const;

    int32_t m_type = POINTER_MOVED;
    int32_t m_a1 = 0;
    int32_t m_a2 = 0;
    int32_t m_a3 = 0;
    int32_t m_a4 = 0;
    int64_t m_time = 0;
};

} // namespace zun::tidemark
