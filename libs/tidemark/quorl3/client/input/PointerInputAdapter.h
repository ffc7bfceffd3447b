#pragma once
// Connects the platform's mouse, wheel and touch events to the ported
// client's listener. Touches and mouse buttons share the pointer operations:
// a touch has its id and buttons 0, a mouse event id 0 and its button mask
// (1 left, 2 right, 4 middle or any button while Command is held).

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/client/input/InputHandler.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

class KeyboardInputAdapter;

class PointerInputAdapter {
public:
    static constexpr int32_t NUM_BUTTONS = 3;
    // Wheel deltas are kept in 1024ths of a wheel unit.
    static constexpr int32_t WHEEL_UNIT = 1024;

    // Subscribes to the hub's mouse, wheel, feedback and touch events (not to
    // cancelled touches); destroy the adapter before the hub.
    PointerInputAdapter(InputBase& input, KeyboardInputAdapter& keyboard);
    ~PointerInputAdapter();

    PointerInputAdapter(const PointerInputAdapter&) = delete;
    PointerInputAdapter& operator=(const PointerInputAdapter&) = delete;

    // Set once, right after construction; events before it are dropped.
    void SetListener(InputHandler* handler);

    bool OnButtonDown(int32_t buttonIndex, float x, float y);
    bool OnButtonUp(int32_t buttonIndex, float x, float y);
    bool OnMouseMove(float x, float y);
    bool OnMouseWheel(float x, float y, float horizontal, float delta);
    bool OnFeedbackEvent();
    bool OnTouchDown(uint64_t id, float x, float y);
    bool OnTouchMove(uint64_t id, float x, float y);
    bool OnTouchUp(uint64_t id, float x, float y);

    // Logic thread: the wheel units turned since the last call, rounded to
    // the nearest whole unit (halves away from zero).
    int32_t ConsumeWheelDelta();

private:
    InputHandler* Listener() const { return m_pListener.load(std::memory_order_acquire); }

    std::atomic<InputHandler*> m_pListener{nullptr};
    KeyboardInputAdapter& m_keyboard;
    InputBase& m_input;
    // Main thread only.
    int32_t m_buttonAt[NUM_BUTTONS] = {};
    int32_t m_pressed = 0;
    // Added to on the main thread, taken on the logic thread.
    std::atomic<int32_t> m_wheel{0};

    InputBase::PointerEvent::Callback m_onLeftDown;
    InputBase::PointerEvent::Callback m_onLeftUp;
    InputBase::PointerEvent::Callback m_onMiddleDown;
    InputBase::PointerEvent::Callback m_onMiddleUp;
    InputBase::PointerEvent::Callback m_onRightDown;
    InputBase::PointerEvent::Callback m_onRightUp;
    InputBase::PointerEvent::Callback m_onMouseMove;
    InputBase::WheelEvent::Callback m_onMouseWheel;
    Event<>::Callback m_onFeedback;
    InputBase::TouchEvent::Callback m_onTouchDown;
    InputBase::TouchEvent::Callback m_onTouchMove;
    InputBase::TouchEvent::Callback m_onTouchUp;
};

} // namespace zun::tidemark
