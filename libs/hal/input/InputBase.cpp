#include "libs/hal/input/InputBase.h"

#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun {

InputBase::InputBase(InputTimeSource timeSource) : m_timeSource(timeSource) {}

InputBase::~InputBase()
{
    ZUN_ASSERT(lMouseDown.empty());
    ZUN_ASSERT(lMouseUp.empty());
    ZUN_ASSERT(rMouseDown.empty());
    ZUN_ASSERT(rMouseUp.empty());
    ZUN_ASSERT(mMouseDown.empty());
    ZUN_ASSERT(mMouseUp.empty());
    ZUN_ASSERT(mouseMove.empty());
    ZUN_ASSERT(mouseWheel.empty());
    ZUN_ASSERT(keyDown.empty());
    ZUN_ASSERT(keyUp.empty());
    ZUN_ASSERT(keyChar.empty());
    ZUN_ASSERT(touchDown.empty());
    ZUN_ASSERT(touchMove.empty());
    ZUN_ASSERT(touchUp.empty());
    ZUN_ASSERT(touchCanceled.empty());
    ZUN_ASSERT(gamePadButton.empty());
    ZUN_ASSERT(gamePadAxis.empty());
    ZUN_ASSERT(gamePadTrigger.empty());
    ZUN_ASSERT(genericDeviceArrival.empty());
    ZUN_ASSERT(m_lowLevelMouseDown.empty());
    ZUN_ASSERT(m_lowLevelMouseMove.empty());
}

bool InputBase::OnTouchDown(uint64_t id, float x, float y)
{
    if (id >= TouchState::NUM_TOUCH_RECORDS) {
        return false;
    }
    TouchRecord& record = m_touchState.m_records[id];
    if (!record.IsInUse()) {
        ++m_touchState.m_count;
    }
    record.m_id = id;
    record.m_x = x;
    record.m_y = y;
    record.m_downTimeMs = m_timeSource();
    for (TouchProcessor* pProcessor : m_touchProcessors) {
        pProcessor->TouchDown(m_touchState, id, x, y);
    }
    touchDown.Raise(id, x, y);
    return false;
}

void InputBase::OnTouchMove(uint64_t id, float x, float y)
{
    if (id >= TouchState::NUM_TOUCH_RECORDS) {
        return;
    }
    if (m_touchState.m_records[id].IsInUse()) {
        for (TouchProcessor* pProcessor : m_touchProcessors) {
            pProcessor->TouchMove(m_touchState, id, x, y);
        }
    }
    touchMove.Raise(id, x, y);
}

bool InputBase::OnTouchUp(uint64_t id, float x, float y)
{
    return ReleaseTouch(id, x, y, touchUp);
}

bool InputBase::OnTouchCancel(uint64_t id, float x, float y)
{
    return ReleaseTouch(id, x, y, touchCanceled);
}

bool InputBase::ReleaseTouch(uint64_t id, float x, float y, TouchEvent& event)
{
    if (id >= TouchState::NUM_TOUCH_RECORDS) {
        return false;
    }
    TouchRecord& record = m_touchState.m_records[id];
    // A release for a free record (already released, or reset on resign)
    // leaves the count of the touches still down alone.
    if (record.IsInUse() && m_touchState.m_count > 0) {
        --m_touchState.m_count;
    }
    for (TouchProcessor* pProcessor : m_touchProcessors) {
        pProcessor->TouchUp(m_touchState, id, x, y);
    }
    record = TouchRecord();
    // Subscribers always see the release, so nothing stays held.
    event.Raise(id, x, y);
    return false;
}

void InputBase::ResetTouches()
{
    m_touchState.m_count = 0;
    std::fill(m_touchState.m_records.begin(), m_touchState.m_records.end(), TouchRecord());
}

void InputBase::SetTextListener(const vmk::weak_ptr<TextInputListener>& listener)
{
    std::lock_guard lock(m_textListenerMutex);
    m_textListener = listener;
}

bool InputBase::DeliverText(const vmk::string& text, int32_t cursor)
{
    vmk::shared_ptr<TextInputListener> listener;
    {
        std::lock_guard lock(m_textListenerMutex);
        listener = m_textListener.lock();
    }
    if (!listener) {
        return false;
    }
    const vmk::string copy = text;
    listener->OnTextChanged(copy, cursor);
    return true;
}

void InputBase::AddTouchProcessor(TouchProcessor* pProcessor)
{
    ZUN_ASSERT(pProcessor != nullptr);
    if (std::find(m_touchProcessors.begin(), m_touchProcessors.end(), pProcessor) == m_touchProcessors.end()) {
        m_touchProcessors.push_back(pProcessor);
    }
}

void InputBase::RemoveTouchProcessor(TouchProcessor* pProcessor)
{
    const auto found = std::find(m_touchProcessors.begin(), m_touchProcessors.end(), pProcessor);
    if (found != m_touchProcessors.end()) {
        m_touchProcessors.erase(found);
    }
}

} // namespace zun
