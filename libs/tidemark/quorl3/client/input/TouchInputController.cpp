#include "libs/tidemark/quorl3/client/input/TouchInputController.h"

#include "libs/vmk/WarningChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zun::tidemark {

namespace {

constinit WarningChannel g_touchInputWarnings{"touch input"};

double Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return std::hypot(static_cast<double>(x0) - x1, static_cast<double>(y0) - y1);
}

// (distance - current) x 0.2 toward zero: spreading the fingers by 5 pixels
// is one zoom step.
int64_t PinchSteps(double distance, double current)
{
    const double steps = std::trunc((distance - current) * 0.2);
    // The distances are bounded by the 32-bit positions, but a state set
    // from outside may leave a stale current distance: keep the conversion
    // defined whatever it holds.
    if (!(steps > -1e15 && steps < 1e15)) {
        return 0;
    }
    return static_cast<int64_t>(steps);
}

// Wraps like the client's 32-bit counters.
int32_t WrapSubtract(int32_t counter, int64_t steps)
{
    return static_cast<int32_t>(static_cast<uint32_t>(counter) - static_cast<uint32_t>(steps));
}

} // namespace

WarningChannel& TouchInputController::GetWarnings()
{
    return g_touchInputWarnings;
}

TouchInputController::TouchInputController(TouchInputHost& host) : m_host(host)
{
    std::fill(std::begin(m_startX), std::end(m_startX), -1);
    std::fill(std::begin(m_startY), std::end(m_startY), -1);
    std::fill(std::begin(m_currentX), std::end(m_currentX), -1);
    std::fill(std::begin(m_currentY), std::end(m_currentY), -1);
}

bool TouchInputController::AcceptSlot(int32_t slot, const char* what) const
{
    // Slots above 3 are ignored quietly, as the platform may report more
    // fingers than the controller follows; a negative slot is a broken
    // event and would write before the arrays.
    if (slot < 0) {
        g_touchInputWarnings.Warn("%s with touch slot %d ignored", what, slot);
        return false;
    }
    return slot < MAX_TOUCHES;
}

bool TouchInputController::AcceptKeyCode(int32_t keyCode, const char* what) const
{
    if (keyCode < 0 || keyCode >= KEY_CODE_COUNT) {
        g_touchInputWarnings.Warn("%s with key code %d outside 0..%d ignored", what, keyCode, KEY_CODE_COUNT - 1);
        return false;
    }
    return true;
}

// ---- Keys ----

bool TouchInputController::OnKeyDown(int32_t keyCode, int64_t timeMs)
{
    if (!AcceptKeyCode(keyCode, "key down")) {
        return true;
    }
    QueueKey(keyCode, timeMs);
    if (m_keyHeld[keyCode] == 0) {
        m_keyHeld[keyCode] = 1;
        m_keyPressed[keyCode] = 1;
        m_keyReleased[keyCode] = 0;
        m_keysPressed.push_back(keyCode);
    }
    if (m_host.GetPrivilegeLevel() >= COPY_CHAT_PRIVILEGE && keyCode == KEY_COPY_CHAT &&
        m_keyHeld[KEY_COPY_CHAT_MODIFIER] != 0) {
        m_host.CopyChatHistoryToClipboard();
    }
    return true;
}

bool TouchInputController::QueueKey(int32_t keyCode, int64_t)
{
    if (!AcceptKeyCode(keyCode, "queued key")) {
        return true;
    }
    if (m_keyQueueCount < KEY_QUEUE_CAPACITY) {
        m_keyQueueCodes[m_keyQueueCount] = keyCode;
        m_keyQueueCharacters[m_keyQueueCount] = 0;
        ++m_keyQueueCount;
    }
    return true;
}

bool TouchInputController::OnKeyUp(int32_t keyCode, int64_t)
{
    if (!AcceptKeyCode(keyCode, "key up")) {
        return true;
    }
    m_keyHeld[keyCode] = 0;
    m_keyPressed[keyCode] = 0;
    m_keyReleased[keyCode] = 1;
    m_keysReleased.push_back(keyCode);
    return true;
}

bool TouchInputController::OnCharacter(uint16_t character, int64_t)
{
    if (m_keyQueueCount < KEY_QUEUE_CAPACITY) {
        m_keyQueueCodes[m_keyQueueCount] = -1;
        m_keyQueueCharacters[m_keyQueueCount] = character;
        ++m_keyQueueCount;
    }
    return true;
}

// ---- Common steps ----

void TouchInputController::ClearTouches()
{
    m_cameraDragArmed = 0;
    m_scrollArmed = 0;
    m_componentDragArmed = 0;
    m_moved = 0;
    m_releaseX = -1;
    m_releaseY = -1;
    m_touchCount = 0;
    m_activeTouches = 0;
    m_buttonMask = 0;
    std::fill(std::begin(m_startX), std::end(m_startX), -1);
    std::fill(std::begin(m_startY), std::end(m_startY), -1);
    std::fill(std::begin(m_currentX), std::end(m_currentX), -1);
    std::fill(std::begin(m_currentY), std::end(m_currentY), -1);
    m_primaryTouch = 0;
}

void TouchInputController::FullReset()
{
    ClearTouches();
    m_state = STATE_IDLE;
    m_previousState = STATE_RELEASED;
}

void TouchInputController::HandleRelease()
{
    m_previousState = m_state;
    m_state = STATE_RELEASED;
    if (m_releaseX != -1) {
        m_currentX[0] = m_releaseX;
        m_currentY[0] = m_releaseY;
        m_pendingX = m_releaseX;
        m_pendingY = m_releaseY;
    } else {
        m_pendingX = -1;
        m_pendingY = -1;
    }
    m_longPressSuppressed = 0;
    if (m_activeTouches == 0) {
        FullReset();
    }
}

void TouchInputController::EnterCameraDrag()
{
    m_state = STATE_CAMERA_DRAG;
    m_host.m_cameraDragAnchorX = m_currentX[m_primaryTouch];
    m_host.m_cameraDragAnchorY = m_currentY[m_primaryTouch];
}

bool TouchInputController::IsWithinTolerance(int32_t x, int32_t y) const
{
    const int64_t dx = static_cast<int64_t>(x) - m_startX[0];
    const int64_t dy = static_cast<int64_t>(y) - m_startY[0];
    return dx >= -m_movementTolerance && dx <= m_movementTolerance && dy >= -m_movementTolerance &&
           dy <= m_movementTolerance;
}

void TouchInputController::AddTrailPoint(int32_t x, int32_t y, int64_t timeMs)
{
    // One point per 50 ms bucket: a later point of the same bucket replaces
    // the last.
    if (m_trailCount > 0 && timeMs / TRAIL_BUCKET_MS == m_trailTimeMs[m_trailCount - 1] / TRAIL_BUCKET_MS) {
        m_trailX[m_trailCount - 1] = x;
        m_trailY[m_trailCount - 1] = y;
        m_trailTimeMs[m_trailCount - 1] = timeMs;
        return;
    }
    if (m_trailCount < TRAIL_CAPACITY) {
        m_trailX[m_trailCount] = x;
        m_trailY[m_trailCount] = y;
        m_trailTimeMs[m_trailCount] = timeMs;
        ++m_trailCount;
    }
}

void TouchInputController::ResolvePressStep(int64_t timeMs, bool allowCameraDrag)
{
    if (m_componentDragArmed != 0) {
        const bool dragNow = m_pointerLayout != 0 || m_scrollArmed == 0 || timeMs >= m_pressTimeMs + DRAG_DELAY_MS;
        m_state = dragNow ? STATE_COMPONENT_DRAG : STATE_SCROLL;
    } else if (m_scrollArmed != 0 && m_largeLayout != 0) {
        m_state = STATE_SCROLL;
    } else if (allowCameraDrag && m_cameraDragArmed != 0) {
        EnterCameraDrag();
    } else {
        HandleRelease();
    }
}

void TouchInputController::ResolvePress(int64_t timeMs)
{
    ResolvePressStep(timeMs, true);
}

// ---- Touches and pointer ----

bool TouchInputController::OnTouchBegin(int32_t slot, int32_t buttons, int32_t screenX, int32_t screenY, int64_t timeMs)
{
    int32_t x = 0;
    int32_t y = 0;
    m_host.ScreenToCanvas(screenX, screenY, x, y);
    // Slots open in order: one beyond the next free slot is ignored.
    if (!AcceptSlot(slot, "touch begin") || slot > m_touchCount) {
        return true;
    }
    if (slot == 0) {
        m_pressTimeMs = m_host.NowMs();
    }
    if (slot == m_touchCount) {
        m_touchCount = slot + 1;
        m_startX[slot] = x;
        m_startY[slot] = y;
    }
    m_activeTouches = std::min(m_activeTouches + 1, m_touchCount);
    m_currentX[slot] = x;
    m_currentY[slot] = y;
    if (buttons >= 1) {
        m_buttonMask |= buttons;
    }

    if (m_touchCount == 1 || m_largeLayout == 0) {
        m_host.m_pointerX = x;
        m_host.m_pointerY = y;
        if (buttons == BUTTON_PRIMARY || m_largeLayout != 0) {
            m_freshPress = 1;
        }
        const bool holdDrag = buttons == BUTTON_THIRD && m_host.IsTouchInputHoldSet();
        if (m_state == STATE_IDLE || m_state == STATE_CAMERA_DRAG || m_state == STATE_RELEASED) {
            if (holdDrag) {
                EnterCameraDrag();
            } else {
                m_pendingX = x;
                m_pendingY = y;
                if (buttons == BUTTON_SECONDARY) {
                    // A touch is down, so only the pointer layout falls back.
                    m_state = m_largeLayout != 0 ? STATE_MENU_HELD : STATE_MENU_RELEASED;
                    m_host.SetSecondaryPressMarker();
                    m_pressRecordSecondary = 1;
                } else {
                    m_state = STATE_PRESSED;
                    m_pressRecordSecondary = 0;
                }
                m_pressRecordX = x;
                m_pressRecordY = y;
                m_pressRecordTimeMs = timeMs;
            }
        } else if (m_state == STATE_MENU_RELEASED) {
            if (buttons == BUTTON_PRIMARY && m_pointerLayout != 0) {
                m_state = STATE_TAP;
            } else if (holdDrag) {
                EnterCameraDrag();
            }
        }
    } else if (m_touchCount == 2) {
        if (m_host.IsPointerOverMinimap()) {
            m_state = STATE_MINIMAP_START;
        }
        const double distance = Distance(m_currentX[0], m_currentY[0], m_currentX[1], m_currentY[1]);
        if (m_state == STATE_IDLE || m_state == STATE_PRESSED || m_state == STATE_CAMERA_DRAG) {
            m_state = STATE_PINCH;
            m_pinchStartDistance = distance;
            m_pinchCurrentDistance = distance;
            m_pinchStartAngle = std::atan2(static_cast<double>(m_currentX[0]) - m_currentX[1],
                                           static_cast<double>(m_currentY[0]) - m_currentY[1]);
            m_pinchStartZoomExponent = std::log(static_cast<double>(m_host.GetCameraZoom())) / std::log(2.0);
            m_pinchStartCameraYaw = m_host.GetCameraYaw();
        } else if (m_state == STATE_MINIMAP_START) {
            m_state = STATE_MINIMAP_PINCH;
            m_minimapPinchStartDistance = distance;
            m_minimapPinchCurrentDistance = distance;
        }
    }
    return true;
}

bool TouchInputController::OnTouchEnd(int32_t slot, int32_t buttons, int32_t screenX, int32_t screenY, int64_t)
{
    int32_t x = 0;
    int32_t y = 0;
    m_host.ScreenToCanvas(screenX, screenY, x, y);
    if (!AcceptSlot(slot, "touch end") || m_activeTouches == 0) {
        return true;
    }
    --m_activeTouches;
    if (slot == 0) {
        m_host.m_lastReleaseX = x;
        m_host.m_lastReleaseY = y;
    }
    if (buttons >= 1) {
        m_buttonMask &= ~buttons;
    }

    if (m_activeTouches == 0) {
        switch (m_state) {
        case STATE_PRESSED:
            m_state = STATE_TAP;
            break;
        case STATE_MENU_HELD:
            m_state = STATE_MENU_RELEASED;
            break;
        case STATE_MENU_RELEASED:
            if (m_largeLayout != 0) {
                m_currentX[slot] = x;
                m_currentY[slot] = y;
                m_state = STATE_TAP;
            }
            break;
        case STATE_COMPONENT_DRAG:
            m_state = STATE_COMPONENT_DROP;
            break;
        case STATE_SCROLL:
            m_state = STATE_SCROLL_RELEASED;
            break;
        case STATE_CAMERA_DRAG:
        case STATE_PINCH:
        case STATE_MINIMAP_START:
        case STATE_MINIMAP_PINCH:
            HandleRelease();
            break;
        case STATE_RELEASED:
            FullReset();
            break;
        default:
            break;
        }
    } else if (m_activeTouches == 1) {
        if (m_state == STATE_MINIMAP_PINCH) {
            // The remaining finger keeps state 17 until it lifts.
            m_releaseX = -1;
            m_releaseY = -1;
            HandleRelease();
        } else if (m_state == STATE_PINCH) {
            // The other finger goes on rotating the camera.
            m_primaryTouch = slot == 0 ? 1 : 0;
            EnterCameraDrag();
        }
    }
    return true;
}

bool TouchInputController::OnTouchMove(int32_t slot, int32_t screenX, int32_t screenY, int64_t timeMs)
{
    int32_t x = 0;
    int32_t y = 0;
    m_host.ScreenToCanvas(screenX, screenY, x, y);
    if (!AcceptSlot(slot, "touch move")) {
        return true;
    }
    if (m_touchCount == 1) {
        m_horizontalDeltas.Add(static_cast<int64_t>(x) - m_currentX[0]);
        m_verticalDeltas.Add(static_cast<int64_t>(y) - m_currentY[0]);
    }
    m_currentX[slot] = x;
    m_currentY[slot] = y;

    if (m_activeTouches == 2) {
        const double distance = Distance(m_currentX[0], m_currentY[0], m_currentX[1], m_currentY[1]);
        if (m_state == STATE_PINCH) {
            const int64_t steps = PinchSteps(distance, m_pinchCurrentDistance);
            m_pinchCurrentDistance += 5.0 * static_cast<double>(steps);
            m_host.m_cameraZoomSteps = WrapSubtract(m_host.m_cameraZoomSteps, steps);
        } else if (m_state == STATE_MINIMAP_PINCH) {
            const int64_t steps = PinchSteps(distance, m_minimapPinchCurrentDistance);
            m_minimapPinchCurrentDistance += 5.0 * static_cast<double>(steps);
            m_host.m_minimapZoomSteps = WrapSubtract(m_host.m_minimapZoomSteps, steps);
        }
    }

    if (slot != 0) {
        return true;
    }
    AddTrailPoint(x, y, timeMs);
    if (m_largeLayout == 0 && m_state == STATE_CAMERA_DRAG) {
        m_pendingX = x;
        m_pendingY = y;
    }
    const int64_t now = m_host.NowMs();
    if (m_touchCount == 1 && now >= m_pressTimeMs) {
        if (IsWithinTolerance(x, y)) {
            return true;
        }
        m_moved = 1;
        if (m_state == STATE_PRESSED) {
            if (m_freshPress == 0) {
                ResolvePress(now);
            }
        } else if (m_state == STATE_MENU_HELD) {
            m_state = STATE_MENU_RELEASED;
        }
    }
    return true;
}

bool TouchInputController::OnPointerMove(int32_t screenX, int32_t screenY, int64_t timeMs)
{
    int32_t x = 0;
    int32_t y = 0;
    m_host.ScreenToCanvas(screenX, screenY, x, y);
    m_releaseX = x;
    m_releaseY = y;
    m_currentX[0] = x;
    m_currentY[0] = y;
    AddTrailPoint(x, y, timeMs);
    switch (m_state) {
    case STATE_IDLE:
    case STATE_CAMERA_DRAG:
        m_pendingX = x;
        m_pendingY = y;
        break;
    case STATE_PRESSED:
        if ((m_buttonMask & BUTTON_PRIMARY) != 0 && m_freshPress == 0 && !IsWithinTolerance(x, y)) {
            ResolvePressStep(m_host.NowMs(), false);
        }
        break;
    case STATE_MENU_HELD:
        m_state = STATE_MENU_RELEASED;
        break;
    default:
        break;
    }
    return true;
}

bool TouchInputController::OnPointerLeave(int32_t, int32_t, int64_t)
{
    m_handler.Reset();
    return true;
}

void TouchInputController::CancelAll()
{
    const int32_t state = m_state;
    FullReset();
    m_previousState = state;
}

// ---- Client operations ----

void TouchInputController::OnClientInit()
{
    m_movementTolerance = MOVEMENT_TOLERANCE;
    if (m_activeTouches == 0) {
        const int32_t state = m_state;
        ClearTouches();
        m_previousState = state;
        m_state = STATE_IDLE;
    }
    const bool large = m_host.IsLargeLayout();
    m_pointerLayout = large ? 0 : 1;
    m_largeLayout = large ? 1 : 0;
}

void TouchInputController::Reset()
{
    m_keyQueueCount = 0;
    m_keysPressed.clear();
    m_keysReleased.clear();
    m_freshPress = 0;
    m_pressRecordX = -1;
    m_pressRecordY = -1;
    std::memset(m_keyPressed, 0, sizeof(m_keyPressed));
    std::memset(m_keyReleased, 0, sizeof(m_keyReleased));
    // A drop or a fling lasts one tick.
    if (m_state == STATE_COMPONENT_DROP || m_state == STATE_SCROLL_RELEASED) {
        HandleRelease();
    }
}

void TouchInputController::UpdateLongPress()
{
    if (m_state != STATE_PRESSED) {
        return;
    }
    m_pendingX = -1;
    m_pendingY = -1;
    if (m_pointerLayout != 0 && m_moved == 0) {
        // A click acts at once, unless it starts a drag or a scroll.
        ResolvePress(0);
        if (m_state == STATE_COMPONENT_DRAG || m_state == STATE_SCROLL) {
            m_moved = 1;
            return;
        }
        m_previousState = m_state;
        m_state = STATE_TAP;
        return;
    }
    if (m_moved != 0) {
        ResolvePress(0);
        return;
    }
    if (m_largeLayout == 0) {
        return;
    }
    if (m_activeTouches == 0) {
        m_state = STATE_TAP;
        return;
    }
    if (m_activeTouches == 1 && m_longPressEnabled != 0 &&
        m_host.NowMs() >= m_pressTimeMs + m_host.GetLongPressTimeMs()) {
        if (m_longPressSuppressed != 0) {
            HandleRelease();
        } else {
            m_state = STATE_MENU_HELD;
        }
    }
}

void TouchInputController::SetState(int32_t state)
{
    m_previousState = m_state;
    m_state = state;
    if (state == STATE_MENU_HELD) {
        if (m_largeLayout == 0 || m_activeTouches == 0) {
            m_state = STATE_MENU_RELEASED;
        }
    } else if (state == STATE_RELEASED) {
        if (m_releaseX != -1) {
            m_currentX[0] = m_releaseX;
            m_currentY[0] = m_releaseY;
            m_pendingX = m_releaseX;
            m_pendingY = m_releaseY;
        } else {
            m_pendingX = -1;
            m_pendingY = -1;
        }
        if (m_activeTouches == 0) {
            FullReset();
        }
    } else if (state == STATE_CAMERA_DRAG) {
        EnterCameraDrag();
    }
}

void TouchInputController::ClearPending()
{
    m_cameraDragArmed = 0;
    m_scrollArmed = 0;
    m_componentDragArmed = 0;
    m_moved = 0;
}

void TouchInputController::LatchPendingPosition()
{
    m_pendingX = m_currentX[0];
    m_pendingY = m_currentY[0];
}

void TouchInputController::ClearPressRecord()
{
    m_pressRecordX = -1;
    m_pressRecordY = -1;
    m_trailCount = 0;
}

int32_t TouchInputController::TakeAverage(RollingSum<DELTA_WINDOW>& window)
{
    int64_t average = 0;
    if (window.GetCount() > 0) {
        average = window.GetTotal() / window.GetCount();
        if (average >= -FLING_DEAD_ZONE && average <= FLING_DEAD_ZONE) {
            average = 0;
        }
    }
    window.Clear();
    return static_cast<int32_t>(std::clamp<int64_t>(average, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t TouchInputController::TakeAverageDeltaX()
{
    return TakeAverage(m_horizontalDeltas);
}

int32_t TouchInputController::TakeAverageDeltaY()
{
    return TakeAverage(m_verticalDeltas);
}

} // namespace zun::tidemark
