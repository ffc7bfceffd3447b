#pragma once
// The input hub: keeps the touches that are down, feeds the touch processors
// and raises the named events that the game's input code subscribes to.
// Touch and key calls arrive on the main thread; subscribers may come and go
// from any thread through each event's own mutex.

#include "libs/hal/input/Event.h"
#include "libs/hal/input/InputTime.h"
#include "libs/hal/input/TextInputListener.h"
#include "libs/hal/input/TouchProcessor.h"
#include "libs/hal/input/TouchState.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <mutex>

namespace zun {

class InputHAL;

class InputBase {
public:
    using PointerEvent = Event<float, float>;
    // x, y, horizontal delta, wheel delta.
    using WheelEvent = Event<float, float, float, float>;
    using KeyEvent = Event<int32_t>;
    using TouchEvent = Event<uint64_t, float, float>;

    explicit InputBase(InputTimeSource timeSource = &SteadyClockMs);
    // Every named event must have lost its subscribers by now.
    ~InputBase();

    InputBase(const InputBase&) = delete;
    InputBase& operator=(const InputBase&) = delete;

    // A touch id outside the records (no free slot) is dropped: no record,
    // no processor call, no event. The results are always false.
    bool OnTouchDown(uint64_t id, float x, float y);
    void OnTouchMove(uint64_t id, float x, float y);
    bool OnTouchUp(uint64_t id, float x, float y);
    bool OnTouchCancel(uint64_t id, float x, float y);
    // No touch down and every record free.
    void ResetTouches();

    // Processors are not owned and are fed in the order they were added.
    void AddTouchProcessor(TouchProcessor* pProcessor);
    void RemoveTouchProcessor(TouchProcessor* pProcessor);
    const vmk::vector<TouchProcessor*>& GetTouchProcessors() const { return m_touchProcessors; }

    const TouchState& GetTouchState() const { return m_touchState; }
    InputHAL* GetOwner() const { return m_pOwner; }
    void SetOwner(InputHAL* pOwner) { m_pOwner = pOwner; }

    // The receiver of whole-text updates, held weakly; any thread.
    void SetTextListener(const vmk::weak_ptr<TextInputListener>& listener);
    // Gives a copy of the text and the cursor to the text listener when it
    // is still alive; false otherwise.
    bool DeliverText(const vmk::string& text, int32_t cursor);

    PointerEvent lMouseDown;
    PointerEvent lMouseUp;
    PointerEvent mMouseDown;
    PointerEvent mMouseUp;
    PointerEvent rMouseDown;
    PointerEvent rMouseUp;
    PointerEvent mouseMove;
    WheelEvent mouseWheel;
    KeyEvent keyDown;
    KeyEvent keyUp;
    KeyEvent keyChar;
    // Asks for the haptic generators to be made ready; the platform input
    // of this client never raises it.
    Event<> feedbackRequest;
    TouchEvent touchDown;
    TouchEvent touchMove;
    TouchEvent touchUp;
    TouchEvent touchCanceled;
    // Pad index, button, pressed.
    Event<int32_t, int32_t, bool> gamePadButton;
    // Pad index, axis, value.
    Event<int32_t, int32_t, float> gamePadAxis;
    Event<int32_t, int32_t, float> gamePadTrigger;
    // Device kind.
    Event<int32_t> genericDeviceArrival;
    PointerEvent m_lowLevelMouseDown;
    PointerEvent m_lowLevelMouseMove;

private:
    bool ReleaseTouch(uint64_t id, float x, float y, TouchEvent& event);

    InputHAL* m_pOwner = nullptr;
    // The listener is installed by the game's keyboard code on its own
    // thread while the main thread delivers.
    std::mutex m_textListenerMutex;
    vmk::weak_ptr<TextInputListener> m_textListener;
    TouchState m_touchState;
    vmk::vector<TouchProcessor*> m_touchProcessors;
    InputTimeSource m_timeSource;
};

} // namespace zun
