#pragma once
// The ported client's input queue. Any thread may post (the platform input
// arrives on the main thread); the client's logic thread drains it once per
// tick with DispatchEvents, which swaps the two queues and hands each event
// to the installed handlers.
//
// A full queue keeps its newest event in the last slot, as the client
// always did, but never loses a release: a key-up or pointer release takes
// the place of a queued move (or, failing that, of another event that is not
// a release), and when every queued event is a release it goes to a reserve
// sized for one release of every client key and every pointer (a repeated
// release of a key or pointer not pressed since is then dropped). A lost
// release would leave a key or touch held for ever.

#include "libs/hal/input/TouchState.h"
#include "libs/tidemark/quorl3/client/input/InputEvent.h"
#include "libs/tidemark/quorl3/client/input/InputHandler.h"
#include "libs/vmk/Assert.h"

#include <cstdint>
#include <mutex>

namespace zun::tidemark {

// The adapters refuse a null listener.
inline InputHandler* RequireHandler(InputHandler* handler)
{
    ZUN_ASSERT(handler != nullptr);
    return handler;
}

class InputListener final : public InputHandler {
public:
    static constexpr int32_t QUEUE_CAPACITY = 100;
    // Client key codes are below this.
    static constexpr int32_t NUM_CLIENT_KEY_CODES = 108;
    // Mouse buttons masks 1, 2 and 4 besides the touches.
    static constexpr int32_t NUM_POINTER_RELEASES = static_cast<int32_t>(TouchState::NUM_TOUCH_RECORDS) + 3;
    static constexpr int32_t RELEASE_RESERVE = NUM_CLIENT_KEY_CODES + NUM_POINTER_RELEASES;

    InputListener() = default;
    InputListener(const InputListener&) = delete;
    InputListener& operator=(const InputListener&) = delete;

    // Queue their event and return true. KeyDown queues as KeyPressed.
    bool KeyDown(int32_t keyCode, int64_t timeMs) override;
    bool KeyPressed(int32_t keyCode, int64_t timeMs) override;
    bool KeyReleased(int32_t keyCode, int64_t timeMs) override;
    bool KeyTyped(uint16_t character, int64_t timeMs) override;
    bool PointerPressed(int32_t touchId, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerReleased(int32_t touchId, int32_t buttons, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerDragged(int32_t touchId, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerMoved(int32_t x, int32_t y, int64_t timeMs) override;
    bool PositionEvent(int32_t x, int32_t y, int64_t timeMs) override;
    bool ValueEventA(int32_t value, int64_t timeMs) override;
    bool ValueEventB(int32_t value, int64_t timeMs) override;
    void Reset() override {}

    // Slot 0 receives every event first; slot 1 receives those that slot 0
    // is not set for or did not handle. Other slots are ignored. Logic
    // thread, between dispatches.
    void SetHandler(InputHandler* handler, int32_t slot);
    // Logic thread. Delivers what was posted since the last dispatch, in
    // order; true when there was at least one event. Handlers run without
    // the lock, so they may post: those events wait for the next dispatch.
    bool DispatchEvents();
    static bool DeliverEvent(const InputEvent& event, InputHandler* handler);

private:
    static constexpr int32_t QUEUE_SLOTS = QUEUE_CAPACITY + RELEASE_RESERVE;

    void Post(int32_t type, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int64_t timeMs);
    void PostWhenFull(InputEvent* pQueue, int32_t& count, const InputEvent& event);

    InputHandler* m_pHandler0 = nullptr;
    InputHandler* m_pHandler1 = nullptr;
    InputEvent m_queues[2][QUEUE_SLOTS];
    int32_t m_counts[2] = {0, 0};
    std::mutex m_mutex;
    int32_t m_writeIndex = 0;
    int32_t m_readIndex = 1;
};

} // namespace zun::tidemark
