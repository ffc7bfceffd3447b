#pragma once
// The ported client's input interface, shared by the queued listener, the
// client's handlers and the no-op handler. Each event operation returns true
// when it handled the event. Times are the steady clock in milliseconds.

#include <cstdint>

namespace zun::tidemark {

class InputHandler {
public:
    virtual ~InputHandler() = default;

    virtual bool KeyDown(int32_t keyCode, int64_t timeMs) = 0;
    // An auto-repeat of a key already down.
    virtual bool KeyPressed(int32_t keyCode, int64_t timeMs) = 0;
    virtual bool KeyReleased(int32_t keyCode, int64_t timeMs) = 0;
    virtual bool KeyTyped(uint16_t character, int64_t timeMs) = 0;
    // A touch has its id and buttons 0; a mouse event has id 0 and its button mask.
    virtual bool PointerPressed(int32_t touchId, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) = 0;
    virtual bool PointerReleased(int32_t touchId, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) = 0;
    virtual bool PointerDragged(int32_t touchId, int32_t x, int32_t y, int64_t timeMs) = 0;
    virtual bool PointerMoved(int32_t x, int32_t y, int64_t timeMs) = 0;
    virtual bool PositionEvent(int32_t x, int32_t y, int64_t timeMs) = 0;
    virtual bool ValueEventA(int32_t value, int64_t timeMs) = 0;
    virtual bool ValueEventB(int32_t value, int64_t timeMs) = 0;
    // Forgets any state kept between events.
    virtual void Reset() = 0;
};

} // namespace zun::tidemark
