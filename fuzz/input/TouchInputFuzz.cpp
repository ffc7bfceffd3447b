// Random streams of input events, ticks, long-press checks and the client's
// own calls into the touch controller: no index leaves its tables (negative
// slots and stray key codes included) and the counters stay in their ranges.

#include "libs/tidemark/quorl3/client/input/InputEvent.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/vmk/WarningChannel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace zun;
using namespace zun::tidemark;

class FuzzHost final : public TouchInputHost {
public:
    int64_t NowMs() const override { return m_nowMs; }
    bool IsLargeLayout() const override { return m_large; }
    bool IsTouchInputHoldSet() const override { return m_hold; }
    bool IsPointerOverMinimap() const override { return m_minimap; }
    int32_t GetCameraZoom() const override { return m_zoom; }
    int32_t GetPrivilegeLevel() const override { return 2; }
    int32_t GetLongPressTimeMs() const override { return m_longPressMs; }

    int64_t m_nowMs = 0;
    bool m_large = false;
    bool m_hold = false;
    bool m_minimap = false;
    int32_t m_zoom = 0;
    int32_t m_longPressMs = 600;
};

void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

void IgnoreWarning(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    TouchInputController::GetWarnings().SetSink(IgnoreWarning);
    FuzzedDataProvider data(pData, size);
    FuzzHost host;
    host.m_large = data.ConsumeBool();
    TouchInputController controller(host);
    controller.OnClientInit();
    while (data.remaining_bytes() > 0) {
        host.m_nowMs += data.ConsumeIntegralInRange<int32_t>(0, 400);
        host.m_hold = data.ConsumeBool();
        host.m_minimap = data.ConsumeBool();
        host.m_zoom = data.ConsumeIntegral<int16_t>();
        const int32_t op = data.ConsumeIntegralInRange<int32_t>(0, 15);
        if (op < 10) {
            InputEvent event;
            event.m_type = op;
            // Mostly small slots and key codes, now and then anything.
            const bool wild = data.ConsumeIntegralInRange<int32_t>(0, 7) == 0;
            event.m_a1 = wild ? data.ConsumeIntegral<int32_t>() : data.ConsumeIntegralInRange<int32_t>(-1, 5);
            event.m_a2 = data.ConsumeIntegralInRange<int32_t>(0, 7);
            event.m_a3 = wild ? data.ConsumeIntegral<int32_t>() : data.ConsumeIntegralInRange<int32_t>(-50, 500);
            event.m_a4 = wild ? data.ConsumeIntegral<int32_t>() : data.ConsumeIntegralInRange<int32_t>(-50, 500);
            event.m_time = wild ? data.ConsumeIntegral<int64_t>() : host.m_nowMs;
            event.Deliver(controller.GetInputHandler());
        } else if (op == 10) {
            controller.Reset();
        } else if (op == 11) {
            controller.UpdateLongPress();
        } else if (op == 12) {
            controller.SetState(data.ConsumeIntegralInRange<int32_t>(0, 17));
        } else if (op == 13) {
            const uint8_t flags = data.ConsumeIntegral<uint8_t>();
            controller.m_cameraDragArmed = flags & 1;
            controller.m_scrollArmed = (flags >> 1) & 1;
            controller.m_componentDragArmed = (flags >> 2) & 1;
            if ((flags & 8) != 0) {
                controller.SuppressLongPress();
            }
            if ((flags & 16) != 0) {
                controller.ClearPending();
            }
        } else if (op == 14) {
            controller.TakeAverageDeltaX();
            controller.TakeAverageDeltaY();
        } else {
            controller.LatchPendingPosition();
            controller.ClearPressRecord();
        }
        Check(controller.m_touchCount >= 0 && controller.m_touchCount <= TouchInputController::MAX_TOUCHES);
        Check(controller.m_activeTouches >= 0 && controller.m_activeTouches <= controller.m_touchCount);
        Check(controller.m_trailCount >= 0 && controller.m_trailCount <= TouchInputController::TRAIL_CAPACITY);
        Check(controller.m_keyQueueCount >= 0 &&
              controller.m_keyQueueCount <= TouchInputController::KEY_QUEUE_CAPACITY);
        Check(controller.m_primaryTouch == 0 || controller.m_primaryTouch == 1);
    }
    return 0;
}
