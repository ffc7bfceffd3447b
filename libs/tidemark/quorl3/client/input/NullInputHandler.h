#pragma once
// An input handler that accepts every event and does nothing with it.

#include "libs/tidemark/quorl3/client/input/InputHandler.h"

namespace zun::tidemark {

class NullInputHandler final : public InputHandler {
public:
    // The one shared instance.
    static NullInputHandler& Get();

    bool KeyDown(int32_t, int64_t) override { return true; }
    bool KeyPressed(int32_t, int64_t) override { return true; }
    bool KeyReleased(int32_t, int64_t) override { return true; }
    bool KeyTyped(uint16_t, int64_t) override { return true; }
    bool PointerPressed(int32_t, int32_t, int32_t, int32_t, int64_t) override { return true; }
    bool PointerReleased(int32_t, int32_t, int32_t, int32_t, int64_t) override { return true; }
    bool PointerDragged(int32_t, int32_t, int32_t, int64_t) override { return true; }
    bool PointerMoved(int32_t, int32_t, int64_t) override { return true; }
    bool PositionEvent(int32_t, int32_t, int64_t) override { return true; }
    bool ValueEventA(int32_t, int64_t) override { return true; }
    bool ValueEventB(int32_t, int64_t) override { return true; }
    void Reset() override {}
};

// Points a handler variable at the shared no-op handler.
void SetNullInputHandler(InputHandler*& handler);

} // namespace zun::tidemark
