#include "libs/tidemark/quorl3/client/input/PointerInputAdapter.h"

#include "libs/hal/haptics/Haptics.h"
#include "libs/hal/input/InputTime.h"
#include "libs/tidemark/quorl3/client/input/InputListener.h"
#include "libs/tidemark/quorl3/client/input/KeyboardInputAdapter.h"

#include <cmath>
#include <limits>

namespace zun::tidemark {

namespace {

// Truncation toward zero; positions and deltas come from the platform, so
// values an int cannot hold are clamped instead of being undefined.
int32_t TruncateToInt(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483520.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t TouchId(uint64_t id)
{
    return id <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(id) : -1;
}

} // namespace

PointerInputAdapter::PointerInputAdapter(InputBase& input, KeyboardInputAdapter& keyboard)
    : m_keyboard(keyboard)
    , m_input(input)
{
    m_onLeftDown = [this](const float& x, const float& y) { return OnButtonDown(0, x, y); };
    m_onLeftUp = [this](const float& x, const float& y) { return OnButtonUp(0, x, y); };
    m_onMiddleDown = [this](const float& x, const float& y) { return OnButtonDown(1, x, y); };
    m_onMiddleUp = [this](const float& x, const float& y) { return OnButtonUp(1, x, y); };
    m_onRightDown = [this](const float& x, const float& y) { return OnButtonDown(2, x, y); };
    m_onRightUp = [this](const float& x, const float& y) { return OnButtonUp(2, x, y); };
    m_onMouseMove = [this](const float& x, const float& y) { return OnMouseMove(x, y); };
    m_onMouseWheel = [this](const float& x, const float& y, const float& horizontal, const float& delta) {
        return OnMouseWheel(x, y, horizontal, delta);
    };
    m_onFeedback = [this] { return OnFeedbackEvent(); };
    m_onTouchDown = [this](const uint64_t& id, const float& x, const float& y) { return OnTouchDown(id, x, y); };
    m_onTouchMove = [this](const uint64_t& id, const float& x, const float& y) { return OnTouchMove(id, x, y); };
    m_onTouchUp = [this](const uint64_t& id, const float& x, const float& y) { return OnTouchUp(id, x, y); };

    m_input.lMouseDown.Subscribe(&m_onLeftDown);
    m_input.lMouseUp.Subscribe(&m_onLeftUp);
    m_input.mMouseDown.Subscribe(&m_onMiddleDown);
    m_input.mMouseUp.Subscribe(&m_onMiddleUp);
    m_input.rMouseDown.Subscribe(&m_onRightDown);
    m_input.rMouseUp.Subscribe(&m_onRightUp);
    m_input.mouseMove.Subscribe(&m_onMouseMove);
    m_input.mouseWheel.Subscribe(&m_onMouseWheel);
    m_input.feedbackRequest.Subscribe(&m_onFeedback);
    m_input.touchDown.Subscribe(&m_onTouchDown);
    m_input.touchMove.Subscribe(&m_onTouchMove);
    m_input.touchUp.Subscribe(&m_onTouchUp);
}

PointerInputAdapter::~PointerInputAdapter()
{
    m_input.lMouseDown.Unsubscribe(&m_onLeftDown);
    m_input.lMouseUp.Unsubscribe(&m_onLeftUp);
    m_input.mMouseDown.Unsubscribe(&m_onMiddleDown);
    m_input.mMouseUp.Unsubscribe(&m_onMiddleUp);
    m_input.rMouseDown.Unsubscribe(&m_onRightDown);
    m_input.rMouseUp.Unsubscribe(&m_onRightUp);
    m_input.mouseMove.Unsubscribe(&m_onMouseMove);
    m_input.mouseWheel.Unsubscribe(&m_onMouseWheel);
    m_input.feedbackRequest.Unsubscribe(&m_onFeedback);
    m_input.touchDown.Unsubscribe(&m_onTouchDown);
    m_input.touchMove.Unsubscribe(&m_onTouchMove);
    m_input.touchUp.Unsubscribe(&m_onTouchUp);
}

void PointerInputAdapter::SetListener(InputHandler* handler)
{
    m_pListener.store(RequireHandler(handler), std::memory_order_release);
}

bool PointerInputAdapter::OnButtonDown(int32_t buttonIndex, float x, float y)
{
    InputHandler* pListener = Listener();
    if (pListener == nullptr || buttonIndex < 0 || buttonIndex >= NUM_BUTTONS) {
        return true;
    }
    int32_t mask = 1;
    if (m_keyboard.IsPressed(KeyboardInputAdapter::COMMAND_KEY) || buttonIndex == 1) {
        mask = 4;
    } else if (buttonIndex == 2) {
        mask = 2;
    }
    if ((m_pressed & mask) != 0) {
        return true;
    }
    m_pressed |= mask;
    m_buttonAt[buttonIndex] = mask;
    pListener->PointerPressed(0, mask, TruncateToInt(x), TruncateToInt(y), SteadyClockMs());
    return true;
}

bool PointerInputAdapter::OnButtonUp(int32_t buttonIndex, float x, float y)
{
    InputHandler* pListener = Listener();
    if (pListener == nullptr || buttonIndex < 0 || buttonIndex >= NUM_BUTTONS) {
        return true;
    }
    const int32_t mask = m_buttonAt[buttonIndex];
    if (mask == 0) {
        return true;
    }
    m_buttonAt[buttonIndex] = 0;
    if ((m_pressed & mask) != 0) {
        m_pressed &= ~mask;
        pListener->PointerReleased(0, mask, TruncateToInt(x), TruncateToInt(y), SteadyClockMs());
    }
    return true;
}

bool PointerInputAdapter::OnMouseMove(float x, float y)
{
    InputHandler* pListener = Listener();
    if (pListener == nullptr) {
        return true;
    }
    // The right button's drags are not looked at.
    if (m_buttonAt[0] != 0 || m_buttonAt[1] != 0) {
        pListener->PointerDragged(0, TruncateToInt(x), TruncateToInt(y), SteadyClockMs());
    } else {
        pListener->PointerMoved(TruncateToInt(x), TruncateToInt(y), SteadyClockMs());
    }
    return true;
}

bool PointerInputAdapter::OnMouseWheel(float, float, float, float delta)
{
    m_wheel.fetch_sub(TruncateToInt(delta * static_cast<float>(WHEEL_UNIT)), std::memory_order_relaxed);
    return true;
}

bool PointerInputAdapter::OnFeedbackEvent()
{
    hal::Haptics::GetOrCreate().Prepare();
    return false;
}

bool PointerInputAdapter::OnTouchDown(uint64_t id, float x, float y)
{
    if (InputHandler* pListener = Listener()) {
        pListener->PointerPressed(TouchId(id), 0, TruncateToInt(x), TruncateToInt(y), SteadyClockMs());
    }
    return true;
}

bool PointerInputAdapter::OnTouchMove(uint64_t id, float x, float y)
{
    if (InputHandler* pListener = Listener()) {
        pListener->PointerDragged(TouchId(id), TruncateToInt(x), TruncateToInt(y), SteadyClockMs());
    }
    return true;
}

bool PointerInputAdapter::OnTouchUp(uint64_t id, float x, float y)
{
    if (InputHandler* pListener = Listener()) {
        pListener->PointerReleased(TouchId(id), 0, TruncateToInt(x), TruncateToInt(y), SteadyClockMs());
    }
    return true;
}

int32_t PointerInputAdapter::ConsumeWheelDelta()
{
    const int64_t value = m_wheel.exchange(0, std::memory_order_relaxed);
    const int64_t half = WHEEL_UNIT / 2;
    return static_cast<int32_t>(value > 0 ? (value + half) / WHEEL_UNIT : (value - half) / WHEEL_UNIT);
}

} // namespace zun::tidemark
