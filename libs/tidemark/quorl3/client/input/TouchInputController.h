#pragma once
// Turns the queued input events into the gesture state the rest of the
// client acts on: taps, long presses that open the minimenu, component
// drags, list scrolling with fling, camera drags, two-finger pinches on the
// 3D view and the minimap, and per-key tables and a queue of typed keys.
//
// The client owns one for its whole life and installs `GetInputHandler()` in
// its input listener, which hands it each event during the client's tick.
// The interface input, the minimenu and the camera code read its public
// fields every cycle, arm its flags and move it on with SetState. What it
// needs of the client (the canvas conversion, the clock, the camera, the
// option for the long-press time) and the client fields it writes come
// through a `TouchInputHost`.
//
// Two layouts: the large layout (touch gestures with up to four fingers)
// and the pointer layout (one pointer with buttons, where a press acts at
// once like a mouse click). OnClientInit picks one from the host.
//
// Logic thread only; no locks. All per-touch, per-key and trail storage is
// inside the object; only the pressed and released key lists can allocate,
// and only beyond 128 entries in one tick.

#include "libs/tidemark/quorl3/client/input/InputHandler.h"
#include "libs/tidemark/quorl3/client/input/RollingSum.h"
#include "libs/vmk/SmallContainers.h"

#include <cstdint>

namespace zun {
class WarningChannel;
}

namespace zun::tidemark {

// What the touch controller reads from the client, and the client fields it
// writes. The defaults suit a client without a 3D view or minimenu.
class TouchInputHost {
public:
    static constexpr int32_t DEFAULT_LONG_PRESS_MS = 600;

    virtual ~TouchInputHost() = default;

    // Screen pixels to canvas pixels (the draw target's conversion).
    virtual void ScreenToCanvas(int32_t screenX, int32_t screenY, int32_t& canvasX, int32_t& canvasY) const
    {
        canvasX = screenX;
        canvasY = screenY;
    }
    // Milliseconds of the steady clock, as the events' times.
    virtual int64_t NowMs() const = 0;
    virtual bool IsLargeLayout() const { return false; }
    // The interface input's flag that a third-button press drags the camera.
    virtual bool IsTouchInputHoldSet() const { return false; }
    // Whether the component recorded under the pointer is the minimap.
    virtual bool IsPointerOverMinimap() const { return false; }
    // The 16-bit camera zoom value and the camera yaw.
    virtual int32_t GetCameraZoom() const { return 0; }
    virtual int32_t GetCameraYaw() const { return 0; }
    virtual int32_t GetPrivilegeLevel() const { return 0; }
    // The game option "MinimenuLongPressTime".
    virtual int32_t GetLongPressTimeMs() const { return DEFAULT_LONG_PRESS_MS; }
    // Puts the chat history's text on the clipboard (a staff key chord).
    virtual void CopyChatHistoryToClipboard() {}
    // Marks the minimenu's pending press as a secondary one.
    virtual void SetSecondaryPressMarker() {}

    // Client fields the controller writes.
    int32_t m_pointerX = 0;
    int32_t m_pointerY = 0;
    int32_t m_lastReleaseX = -1;
    int32_t m_lastReleaseY = -1;
    int32_t m_cameraDragAnchorX = 0;
    int32_t m_cameraDragAnchorY = 0;
    int32_t m_cameraZoomSteps = 0;
    int32_t m_minimapZoomSteps = 0;
};

class TouchInputController {
public:
    // Gesture states; the numbers are part of the interface (the client and
    // the minimenu test them). 6, 11 and 16 are not used.
    static constexpr int32_t STATE_IDLE = 0;
    static constexpr int32_t STATE_PRESSED = 1;
    static constexpr int32_t STATE_TAP = 2;
    static constexpr int32_t STATE_MENU_ACTED = 3;
    static constexpr int32_t STATE_MENU_HELD = 4;
    static constexpr int32_t STATE_MENU_RELEASED = 5;
    static constexpr int32_t STATE_COMPONENT_DRAG = 7;
    static constexpr int32_t STATE_COMPONENT_DROP = 8;
    static constexpr int32_t STATE_SCROLL = 9;
    static constexpr int32_t STATE_SCROLL_RELEASED = 10;
    static constexpr int32_t STATE_CAMERA_DRAG = 12;
    static constexpr int32_t STATE_PINCH = 13;
    static constexpr int32_t STATE_MINIMAP_START = 14;
    static constexpr int32_t STATE_MINIMAP_PINCH = 15;
    static constexpr int32_t STATE_RELEASED = 17;

    static constexpr int32_t MAX_TOUCHES = 4;
    static constexpr int32_t KEY_CODE_COUNT = 108;
    static constexpr int32_t KEY_QUEUE_CAPACITY = 128;
    static constexpr int32_t TRAIL_CAPACITY = 500;
    static constexpr int64_t TRAIL_BUCKET_MS = 50;
    static constexpr int32_t MOVEMENT_TOLERANCE = 12;
    // A press younger than this that moves scrolls rather than drags, when
    // the component allows both.
    static constexpr int64_t DRAG_DELAY_MS = 150;
    // Averages of the move windows within +/- this are no fling.
    static constexpr int64_t FLING_DEAD_ZONE = 4;
    static constexpr int32_t DELTA_WINDOW = 5;

    static constexpr int32_t BUTTON_PRIMARY = 1;
    static constexpr int32_t BUTTON_SECONDARY = 2;
    static constexpr int32_t BUTTON_THIRD = 4;

    static constexpr int32_t KEY_COPY_CHAT = 66;
    static constexpr int32_t KEY_COPY_CHAT_MODIFIER = 82;
    static constexpr int32_t COPY_CHAT_PRIVILEGE = 2;

    // Warnings about events the controller refused (slot or key code
    // outside its tables).
    static WarningChannel& GetWarnings();

    explicit TouchInputController(TouchInputHost& host);
    TouchInputController(const TouchInputController&) = delete;
    TouchInputController& operator=(const TouchInputController&) = delete;

    // The listener's handler interface, one operation per event kind: key
    // down (6), the queue step of a key down, key up (7), character (8),
    // touch begin (3), end (4) and move (5), pointer move (0), pointer leave
    // (1, the position event), kinds 2 and 9 (ignored), and CancelAll.
    InputHandler& GetInputHandler() { return m_handler; }

    // Events; each returns true (handled).
    bool OnKeyDown(int32_t keyCode, int64_t timeMs);
    bool QueueKey(int32_t keyCode, int64_t timeMs);
    bool OnKeyUp(int32_t keyCode, int64_t timeMs);
    bool OnCharacter(uint16_t character, int64_t timeMs);
    bool OnTouchBegin(int32_t slot, int32_t buttons, int32_t screenX, int32_t screenY, int64_t timeMs);
    bool OnTouchEnd(int32_t slot, int32_t buttons, int32_t screenX, int32_t screenY, int64_t timeMs);
    bool OnTouchMove(int32_t slot, int32_t screenX, int32_t screenY, int64_t timeMs);
    bool OnPointerMove(int32_t screenX, int32_t screenY, int64_t timeMs);
    bool OnPointerLeave(int32_t screenX, int32_t screenY, int64_t timeMs);
    // Back to idle with every touch forgotten; the previous state keeps the
    // state it had.
    void CancelAll();

    // Once when the client initialises: the tolerance and the layout.
    void OnClientInit();
    // Once in every tick that delivers input, just before the events are
    // dispatched.
    void Reset();
    // Every cycle from the minimenu's update while the state is not 0.
    void UpdateLongPress();
    void SetState(int32_t state);
    void ClearPending();
    void SuppressLongPress() { m_longPressSuppressed = 1; }
    void LatchPendingPosition();
    void ClearPressRecord();
    // The fling speed of a released scroll: the average of the window, 0
    // when it is empty or within +/- 4; the window is emptied.
    int32_t TakeAverageDeltaX();
    int32_t TakeAverageDeltaY();
    // What a press that moved (or, in the pointer layout, was just made)
    // becomes: component drag, scroll, camera drag or a release.
    void ResolvePress(int64_t timeMs);

    // Fields, read by the interface input, the minimenu and the camera code.
    int32_t m_state = STATE_IDLE;
    int32_t m_previousState = STATE_RELEASED;
    int32_t m_touchCount = 0;
    int32_t m_activeTouches = 0;
    int64_t m_pressTimeMs = 0;
    int32_t m_startX[MAX_TOUCHES] = {};
    int32_t m_startY[MAX_TOUCHES] = {};
    int32_t m_currentX[MAX_TOUCHES] = {};
    int32_t m_currentY[MAX_TOUCHES] = {};
    int32_t m_pendingX = -1;
    int32_t m_pendingY = -1;
    uint8_t m_pointerLayout = 1;
    uint8_t m_largeLayout = 0;
    uint8_t m_longPressEnabled = 1;
    uint8_t m_cameraDragArmed = 0;
    uint8_t m_scrollArmed = 0;
    uint8_t m_componentDragArmed = 0;
    uint8_t m_freshPress = 0;
    // Typed keys of the tick: a key code with character 0, or -1 with a
    // character.
    int64_t m_keyQueueCount = 0;
    int32_t m_keyQueueCodes[KEY_QUEUE_CAPACITY] = {};
    uint16_t m_keyQueueCharacters[KEY_QUEUE_CAPACITY] = {};
    vmk::small_vector<int32_t, KEY_QUEUE_CAPACITY> m_keysPressed;
    vmk::small_vector<int32_t, KEY_QUEUE_CAPACITY> m_keysReleased;
    int32_t m_pressRecordX = -1;
    int32_t m_pressRecordY = -1;
    uint8_t m_pressRecordSecondary = 0;
    int64_t m_pressRecordTimeMs = 0;
    int32_t m_trailCount = 0;
    int32_t m_trailX[TRAIL_CAPACITY] = {};
    int32_t m_trailY[TRAIL_CAPACITY] = {};
    int64_t m_trailTimeMs[TRAIL_CAPACITY] = {};
    int32_t m_primaryTouch = 0;
    int32_t m_releaseX = -1;
    int32_t m_releaseY = -1;
    uint8_t m_moved = 0;
    int32_t m_movementTolerance = MOVEMENT_TOLERANCE;
    uint8_t m_keyHeld[KEY_CODE_COUNT] = {};
    uint8_t m_keyPressed[KEY_CODE_COUNT] = {};
    uint8_t m_keyReleased[KEY_CODE_COUNT] = {};
    int32_t m_buttonMask = 0;
    double m_pinchStartDistance = 0.0;
    double m_pinchCurrentDistance = 0.0;
    double m_pinchStartAngle = 0.0;
    double m_pinchStartZoomExponent = 0.0;
    int32_t m_pinchStartCameraYaw = 0;
    double m_minimapPinchStartDistance = 0.0;
    double m_minimapPinchCurrentDistance = 0.0;
    RollingSum<DELTA_WINDOW> m_verticalDeltas;
    RollingSum<DELTA_WINDOW> m_horizontalDeltas;
    uint8_t m_longPressSuppressed = 0;

private:
    class EventHandler final : public InputHandler {
    public:
        explicit EventHandler(TouchInputController& owner) : m_owner(owner) {}
        bool KeyDown(int32_t keyCode, int64_t timeMs) override { return m_owner.OnKeyDown(keyCode, timeMs); }
        bool KeyPressed(int32_t keyCode, int64_t timeMs) override { return m_owner.QueueKey(keyCode, timeMs); }
        bool KeyReleased(int32_t keyCode, int64_t timeMs) override { return m_owner.OnKeyUp(keyCode, timeMs); }
        bool KeyTyped(uint16_t character, int64_t timeMs) override { return m_owner.OnCharacter(character, timeMs); }
        bool PointerPressed(int32_t slot, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) override
        {
            return m_owner.OnTouchBegin(slot, buttons, x, y, timeMs);
        }
        bool PointerReleased(int32_t slot, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) override
        {
            return m_owner.OnTouchEnd(slot, buttons, x, y, timeMs);
        }
        bool PointerDragged(int32_t slot, int32_t x, int32_t y, int64_t timeMs) override
        {
            return m_owner.OnTouchMove(slot, x, y, timeMs);
        }
        bool PointerMoved(int32_t x, int32_t y, int64_t timeMs) override { return m_owner.OnPointerMove(x, y, timeMs); }
        bool PositionEvent(int32_t x, int32_t y, int64_t timeMs) override { return m_owner.OnPointerLeave(x, y, timeMs); }
        bool ValueEventA(int32_t, int64_t) override { return true; }
        bool ValueEventB(int32_t, int64_t) override { return true; }
        void Reset() override { m_owner.CancelAll(); }

    private:
        TouchInputController& m_owner;
    };

    // The way into state 17.
    void HandleRelease();
    // Flags, touches and positions cleared; state 0 with previous state 17.
    void FullReset();
    void ClearTouches();
    void EnterCameraDrag();
    // Step 1 to 3 (or 1, 2 and 4 for a pointer move) of ResolvePress.
    void ResolvePressStep(int64_t timeMs, bool allowCameraDrag);
    void AddTrailPoint(int32_t x, int32_t y, int64_t timeMs);
    bool IsWithinTolerance(int32_t x, int32_t y) const;
    bool AcceptSlot(int32_t slot, const char* what) const;
    bool AcceptKeyCode(int32_t keyCode, const char* what) const;
    int32_t TakeAverage(RollingSum<DELTA_WINDOW>& window);

    TouchInputHost& m_host;
    EventHandler m_handler{*this};
};

} // namespace zun::tidemark
