#include "libs/tidemark/quorl3/client/input/InputListener.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

bool SameSource(const InputEvent& a, const InputEvent& b)
{
    // Keys by code; pointers by touch id and button mask.
    return a.m_a1 == b.m_a1 && (a.m_type == InputEvent::KEY_PRESSED || a.m_type == InputEvent::KEY_RELEASED ||
                                a.m_a2 == b.m_a2);
}

// A release whose key or pointer already has a release queued after its
// last queued press changes nothing for the client.
bool IsRedundantRelease(const InputEvent* pQueue, int32_t count, const InputEvent& release)
{
    const int32_t pressType =
        release.m_type == InputEvent::KEY_RELEASED ? InputEvent::KEY_PRESSED : InputEvent::POINTER_PRESSED;
    for (int32_t i = count - 1; i >= 0; --i) {
        const InputEvent& queued = pQueue[i];
        if (queued.m_type == release.m_type && SameSource(queued, release)) {
            return true;
        }
        if (queued.m_type == pressType && SameSource(queued, release)) {
            return false;
        }
    }
    return false;
}

// The newest move, else the newest event that is not a release; -1 when
// every queued event is a release.
int32_t FindDroppable(const InputEvent* pQueue, int32_t count)
{
    int32_t newestOther = -1;
    for (int32_t i = count - 1; i >= 0; --i) {
        if (pQueue[i].IsMove()) {
            return i;
        }
        if (newestOther < 0 && !pQueue[i].IsRelease()) {
            newestOther = i;
        }
    }
    return newestOther;
}

} // namespace

void InputListener::Post(int32_t type, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int64_t timeMs)
{
    std::lock_guard lock(m_mutex);
    InputEvent* pQueue = m_queues[m_writeIndex];
    int32_t& count = m_counts[m_writeIndex];
    if (count < QUEUE_CAPACITY) [[likely]] {
        // Written in place: a copy of a record built field by field on the
        // stack stalls on store forwarding.
        InputEvent& slot = pQueue[count++];
        slot.m_type = type;
        slot.m_a1 = a1;
        slot.m_a2 = a2;
        slot.m_a3 = a3;
        slot.m_a4 = a4;
        slot.m_time = timeMs;
        return;
    }
    InputEvent event;
    event.m_type = type;
    event.m_a1 = a1;
    event.m_a2 = a2;
    event.m_a3 = a3;
    event.m_a4 = a4;
    event.m_time = timeMs;
    PostWhenFull(pQueue, count, event);
}

void InputListener::PostWhenFull(InputEvent* pQueue, int32_t& count, const InputEvent& event)
{
    if (!event.IsRelease()) {
        // The newest event replaces the last one, unless that is a release.
        if (!pQueue[count - 1].IsRelease()) {
            pQueue[count - 1] = event;
        }
        return;
    }
    const int32_t droppable = FindDroppable(pQueue, count);
    if (droppable >= 0) {
        std::copy(pQueue + droppable + 1, pQueue + count, pQueue + droppable);
        pQueue[count - 1] = event;
        return;
    }
    // Every queued event is a release, so nothing else is queued from here
    // until the dispatch. A repeat changes nothing for the client; without
    // repeats the reserve holds at most one release per client key and
    // pointer, and only a caller outside the adapters' codes can fill it.
    if (IsRedundantRelease(pQueue, count, event)) {
        return;
    }
    if (count < QUEUE_SLOTS) {
        pQueue[count++] = event;
    }
}

bool InputListener::KeyDown(int32_t keyCode, int64_t timeMs)
{
    return KeyPressed(keyCode, timeMs);
}

bool InputListener::KeyPressed(int32_t keyCode, int64_t timeMs)
{
    Post(InputEvent::KEY_PRESSED, keyCode, 0, 0, 0, timeMs);
    return true;
}

bool InputListener::KeyReleased(int32_t keyCode, int64_t timeMs)
{
    Post(InputEvent::KEY_RELEASED, keyCode, 0, 0, 0, timeMs);
    return true;
}

bool InputListener::KeyTyped(uint16_t character, int64_t timeMs)
{
    Post(InputEvent::KEY_TYPED, character, 0, 0, 0, timeMs);
    return true;
}

bool InputListener::PointerPressed(int32_t touchId, int32_t buttons, int32_t x, int32_t y, int64_t timeMs)
{
    Post(InputEvent::POINTER_PRESSED, touchId, buttons, x, y, timeMs);
    return true;
}

bool InputListener::PointerReleased(int32_t touchId, int32_t buttons, int32_t x, int32_t y, int64_t timeMs)
{
    Post(InputEvent::POINTER_RELEASED, touchId, buttons, x, y, timeMs);
    return true;
}

bool InputListener::PointerDragged(int32_t touchId, int32_t x, int32_t y, int64_t timeMs)
{
    Post(InputEvent::POINTER_DRAGGED, touchId, 0, x, y, timeMs);
    return true;
}

bool InputListener::PointerMoved(int32_t x, int32_t y, int64_t timeMs)
{
    Post(InputEvent::POINTER_MOVED, 0, 0, x, y, timeMs);
    return true;
}

bool InputListener::PositionEvent(int32_t x, int32_t y, int64_t timeMs)
{
    Post(InputEvent::POSITION, 0, 0, x, y, timeMs);
    return true;
}

bool InputListener::ValueEventA(int32_t value, int64_t timeMs)
{
    Post(InputEvent::VALUE_A, value, 0, 0, 0, timeMs);
    return true;
}

bool InputListener::ValueEventB(int32_t value, int64_t timeMs)
{
    Post(InputEvent::VALUE_B, value, 0, 0, 0, timeMs);
    return true;
}

void InputListener::SetHandler(InputHandler* handler, int32_t slot)
{
    if (slot == 0) {
        m_pHandler0 = handler;
    } else if (slot == 1) {
        m_pHandler1 = handler;
    }
}

bool InputListener::DispatchEvents()
{
    int32_t readIndex;
    {
        std::lock_guard lock(m_mutex);
        m_readIndex = m_writeIndex;
        m_writeIndex = 1 - m_writeIndex;
        readIndex = m_readIndex;
    }
    // Posts now go to the other queue; this one is the logic thread's alone.
    const InputEvent* pQueue = m_queues[readIndex];
    const int32_t count = m_counts[readIndex];
    for (int32_t i = 0; i < count; ++i) {
        if (m_pHandler0 != nullptr && DeliverEvent(pQueue[i], m_pHandler0)) {
            continue;
        }
        if (m_pHandler1 != nullptr) {
            DeliverEvent(pQueue[i], m_pHandler1);
        }
    }
    m_counts[readIndex] = 0;
    return count > 0;
}

bool InputListener::DeliverEvent(const InputEvent& event, InputHandler* handler)
{
    return event.Deliver(*handler);
}

} // namespace zun::tidemark
