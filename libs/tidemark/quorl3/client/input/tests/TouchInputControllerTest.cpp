// The touch controller driven by timed scripts of queued events, ticks and
// long-press checks, as the client's tick runs them: each event goes through
// the listener's delivery to the controller's handler interface, so the
// kind-by-kind mapping is tested with the gestures.

#include "libs/tidemark/quorl3/client/input/InputEvent.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/vmk/WarningChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::tidemark;
using TIC = TouchInputController;

std::vector<std::string> g_warnings;

void CaptureWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

class FakeHost final : public TouchInputHost {
public:
    int64_t NowMs() const override { return m_nowMs; }
    bool IsLargeLayout() const override { return m_large; }
    bool IsTouchInputHoldSet() const override { return m_hold; }
    bool IsPointerOverMinimap() const override { return m_overMinimap; }
    int32_t GetCameraZoom() const override { return m_zoom; }
    int32_t GetCameraYaw() const override { return m_yaw; }
    int32_t GetPrivilegeLevel() const override { return m_privilege; }
    void CopyChatHistoryToClipboard() override { ++m_copies; }
    void SetSecondaryPressMarker() override { ++m_secondaryMarks; }
    // Screen pixels are half canvas pixels, to show that every position is
    // converted before use.
    void ScreenToCanvas(int32_t sx, int32_t sy, int32_t& cx, int32_t& cy) const override
    {
        cx = sx * m_scale;
        cy = sy * m_scale;
    }

    int64_t m_nowMs = 1000;
    bool m_large = true;
    bool m_hold = false;
    bool m_overMinimap = false;
    int32_t m_zoom = 256;
    int32_t m_yaw = 0;
    int32_t m_privilege = 0;
    int32_t m_scale = 1;
    int32_t m_copies = 0;
    int32_t m_secondaryMarks = 0;
};

// One step of a script at a time relative to the start.
struct Step {
    enum Kind { EVENT, TICK, LONG_PRESS, ARM_SCROLL, ARM_DRAG, ARM_CAMERA, SUPPRESS };
    int64_t m_atMs;
    Kind m_kind;
    InputEvent m_event{};
};

Step Begin(int64_t at, int32_t slot, int32_t x, int32_t y, int32_t buttons = 0)
{
    return {at, Step::EVENT, {InputEvent::POINTER_PRESSED, slot, buttons, x, y, at}};
}
Step End(int64_t at, int32_t slot, int32_t x, int32_t y, int32_t buttons = 0)
{
    return {at, Step::EVENT, {InputEvent::POINTER_RELEASED, slot, buttons, x, y, at}};
}
Step Move(int64_t at, int32_t slot, int32_t x, int32_t y)
{
    return {at, Step::EVENT, {InputEvent::POINTER_DRAGGED, slot, 0, x, y, at}};
}
Step PointerMove(int64_t at, int32_t x, int32_t y)
{
    return {at, Step::EVENT, {InputEvent::POINTER_MOVED, 0, 0, x, y, at}};
}
Step Tick(int64_t at)
{
    return {at, Step::TICK};
}
Step LongPress(int64_t at)
{
    return {at, Step::LONG_PRESS};
}
Step Do(int64_t at, Step::Kind kind)
{
    return {at, kind};
}

// A host and its controller, driven by scripts.
struct Rig {
    explicit Rig(bool large)
    {
        m_host.m_large = large;
        m_controller.OnClientInit();
    }

    void Run(const std::vector<Step>& script)
    {
        const int64_t start = m_host.m_nowMs;
        for (const Step& step : script) {
            m_host.m_nowMs = start + step.m_atMs;
            switch (step.m_kind) {
            case Step::EVENT: {
                InputEvent event = step.m_event;
                event.m_time = start + step.m_atMs;
                EXPECT_TRUE(event.Deliver(m_controller.GetInputHandler()));
                break;
            }
            case Step::TICK:
                m_controller.Reset();
                break;
            case Step::LONG_PRESS:
                m_controller.UpdateLongPress();
                break;
            case Step::ARM_SCROLL:
                m_controller.m_scrollArmed = 1;
                break;
            case Step::ARM_DRAG:
                m_controller.m_componentDragArmed = 1;
                break;
            case Step::ARM_CAMERA:
                m_controller.m_cameraDragArmed = 1;
                break;
            case Step::SUPPRESS:
                m_controller.SuppressLongPress();
                break;
            }
        }
        m_host.m_nowMs = start;
    }

    FakeHost m_host;
    TIC m_controller{m_host};
};

class TouchInputControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previousSink = TIC::GetWarnings().SetSink(CaptureWarning);
    }
    void TearDown() override { TIC::GetWarnings().SetSink(m_previousSink); }

    WarningChannel::Sink m_previousSink = nullptr;
};

// After OnClientInit the previous state is the constructed state, 0.
struct GestureCase {
    const char* m_name;
    bool m_large;
    std::vector<Step> m_script;
    int32_t m_state;
    int32_t m_previousState;
};

TEST_F(TouchInputControllerTest, ScriptsEndInTheirGestureState)
{
    const std::vector<GestureCase> cases = {
        // A finger down and up within the tolerance before the long-press
        // time is a tap at the release.
        {"tap", true,
         {Begin(0, 0, 100, 100), Tick(20), Move(40, 0, 110, 110), LongPress(40), End(300, 0, 110, 110)},
         TIC::STATE_TAP, 0},
        // Held still for the option's 600 ms: a menu with the finger down on
        // the next check, a menu after release once it lifts.
        {"long press held", true, {Begin(0, 0, 100, 100), Tick(20), LongPress(599), LongPress(600)}, TIC::STATE_MENU_HELD, 0},
        {"long press lifted", true, {Begin(0, 0, 100, 100), Tick(20), LongPress(600), End(700, 0, 100, 100)},
         TIC::STATE_MENU_RELEASED, 0},
        // A component with one op text suppressed the long press: the press
        // is released instead; the finger still down keeps state 17.
        {"suppressed long press", true, {Begin(0, 0, 100, 100), Do(0, Step::SUPPRESS), Tick(20), LongPress(600)},
         TIC::STATE_RELEASED, 1},
        // 12 pixels from the start in x and y is no movement; 13 is, and a
        // press that moved with nothing armed is released.
        {"move of 12", true, {Begin(0, 0, 100, 100), Tick(20), Move(40, 0, 112, 88)}, TIC::STATE_PRESSED, 0},
        {"move of 13", true, {Begin(0, 0, 100, 100), Tick(20), Move(40, 0, 113, 100)}, TIC::STATE_RELEASED, 1},
        // A move in the tick of the press decides nothing yet.
        {"move in the press tick", true, {Begin(0, 0, 100, 100), Move(10, 0, 150, 100)}, TIC::STATE_PRESSED, 0},
        // Drag and scroll both armed: a move within 150 ms scrolls, a later
        // one drags the component; the releases last one tick.
        {"early move scrolls", true,
         {Begin(0, 0, 100, 100), Do(0, Step::ARM_SCROLL), Do(0, Step::ARM_DRAG), Tick(20), Move(149, 0, 100, 140)},
         TIC::STATE_SCROLL, 0},
        {"late move drags", true,
         {Begin(0, 0, 100, 100), Do(0, Step::ARM_SCROLL), Do(0, Step::ARM_DRAG), Tick(20), Move(150, 0, 100, 140)},
         TIC::STATE_COMPONENT_DRAG, 0},
        {"drag released", true,
         {Begin(0, 0, 100, 100), Do(0, Step::ARM_DRAG), Tick(20), Move(200, 0, 100, 140), End(220, 0, 100, 140)},
         TIC::STATE_COMPONENT_DROP, 0},
        {"drop lasts one tick", true,
         {Begin(0, 0, 100, 100), Do(0, Step::ARM_DRAG), Tick(20), Move(200, 0, 100, 140), End(220, 0, 100, 140),
          Tick(240)},
         TIC::STATE_IDLE, 17},
        {"camera drag", true, {Begin(0, 0, 100, 100), Do(0, Step::ARM_CAMERA), Tick(20), Move(40, 0, 150, 100)},
         TIC::STATE_CAMERA_DRAG, 0},
        // The pointer layout: a primary press acts on the next check without
        // waiting for the release.
        {"pointer click", false, {Begin(0, 0, 100, 100, 1), Tick(20), LongPress(20)}, TIC::STATE_TAP, 17},
        {"pointer secondary press", false, {Begin(0, 0, 100, 100, 2)}, TIC::STATE_MENU_RELEASED, 0},
        {"touch secondary press", true, {Begin(0, 0, 100, 100, 2)}, TIC::STATE_MENU_HELD, 0},
        // The pointer leaving (the position event) cancels the gesture and
        // keeps the old state as the previous one.
        {"pointer leave", true,
         {Begin(0, 0, 100, 100), {10, Step::EVENT, {InputEvent::POSITION, 0, 0, 5, 5, 0}}}, TIC::STATE_IDLE,
         TIC::STATE_PRESSED},
        // Slots below 0 and above 3 are ignored.
        {"slot -1", true, {Begin(0, -1, 100, 100), End(10, -1, 100, 100)}, TIC::STATE_IDLE, 0},
        {"slot 4", true, {Begin(0, 4, 100, 100)}, TIC::STATE_IDLE, 0},
        {"end of slot -1 keeps the touch", true, {Begin(0, 0, 100, 100), End(10, -1, 100, 100)}, TIC::STATE_PRESSED, 0},
        // Value events of kinds 2 and 9 change nothing.
        {"value events", true,
         {Begin(0, 0, 100, 100), {5, Step::EVENT, {InputEvent::VALUE_A, 7, 0, 0, 0, 0}},
          {6, Step::EVENT, {InputEvent::VALUE_B, 9, 0, 0, 0, 0}}},
         TIC::STATE_PRESSED, 0},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        Rig rig(c.m_large);
        rig.Run(c.m_script);
        EXPECT_EQ(rig.m_controller.m_state, c.m_state);
        EXPECT_EQ(rig.m_controller.m_previousState, c.m_previousState);
    }
}

TEST_F(TouchInputControllerTest, NegativeSlotsAndStrayKeyCodesWarnAndTouchNothing)
{
    Rig rig(true);
    rig.Run({Begin(0, -1, 100, 100), Move(5, -1, 120, 120), End(10, -1, 100, 100)});
    EXPECT_EQ(rig.m_controller.m_touchCount, 0);
    EXPECT_EQ(rig.m_controller.m_trailCount, 0);
    EXPECT_EQ(g_warnings.size(), 3u);

    g_warnings.clear();
    for (const int32_t key : {-1, 108, 1 << 30}) {
        rig.m_controller.OnKeyDown(key, 0);
        rig.m_controller.OnKeyUp(key, 0);
        rig.m_controller.QueueKey(key, 0);
    }
    EXPECT_EQ(rig.m_controller.m_keyQueueCount, 0);
    EXPECT_TRUE(rig.m_controller.m_keysPressed.empty());
    EXPECT_TRUE(rig.m_controller.m_keysReleased.empty());
    EXPECT_EQ(g_warnings.size(), 9u);
    ASSERT_FALSE(g_warnings.empty());
    EXPECT_NE(g_warnings[0].find("-1"), std::string::npos) << g_warnings[0];

    // Key 107 is the last one of the tables.
    rig.m_controller.OnKeyDown(107, 0);
    EXPECT_EQ(rig.m_controller.m_keyHeld[107], 1);
}

TEST_F(TouchInputControllerTest, TwoFingersZoomThenTheOtherFingerDrivesTheCamera)
{
    Rig rig(true);
    rig.m_host.m_zoom = 512;
    rig.m_host.m_yaw = 700;
    rig.Run({Begin(0, 0, 100, 100), Begin(10, 1, 200, 100)});
    ASSERT_EQ(rig.m_controller.m_state, TIC::STATE_PINCH);
    EXPECT_DOUBLE_EQ(rig.m_controller.m_pinchStartDistance, 100.0);
    EXPECT_DOUBLE_EQ(rig.m_controller.m_pinchStartZoomExponent, 9.0);
    EXPECT_EQ(rig.m_controller.m_pinchStartCameraYaw, 700);
    // Horizontal difference first: x0 - x1 = -100, y0 - y1 = 0.
    EXPECT_DOUBLE_EQ(rig.m_controller.m_pinchStartAngle, std::atan2(-100.0, 0.0));

    // Spreading by 10 pixels is two steps; 4 more is none yet.
    rig.Run({Move(20, 1, 210, 100)});
    EXPECT_EQ(rig.m_host.m_cameraZoomSteps, -2);
    rig.Run({Move(30, 1, 214, 100)});
    EXPECT_EQ(rig.m_host.m_cameraZoomSteps, -2);
    rig.Run({Move(40, 1, 190, 100)});
    EXPECT_EQ(rig.m_host.m_cameraZoomSteps, 2);

    // Slot 0 lifts: slot 1 drives the drag, anchored at its position.
    rig.Run({Move(50, 1, 300, 250), End(60, 0, 100, 100)});
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_CAMERA_DRAG);
    EXPECT_EQ(rig.m_controller.m_primaryTouch, 1);
    EXPECT_EQ(rig.m_host.m_cameraDragAnchorX, 300);
    EXPECT_EQ(rig.m_host.m_cameraDragAnchorY, 250);
    EXPECT_EQ(rig.m_host.m_lastReleaseX, 100);

    // The last finger lifts: released and, with no touch down, idle.
    rig.Run({End(70, 1, 300, 250)});
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_IDLE);
    EXPECT_EQ(rig.m_controller.m_touchCount, 0);
}

TEST_F(TouchInputControllerTest, MinimapPinchCountsItsOwnStepsAndEndsWhenAFingerLifts)
{
    Rig rig(true);
    rig.m_host.m_overMinimap = true;
    rig.Run({Begin(0, 0, 0, 0), Begin(10, 1, 30, 40)});
    ASSERT_EQ(rig.m_controller.m_state, TIC::STATE_MINIMAP_PINCH);
    EXPECT_DOUBLE_EQ(rig.m_controller.m_minimapPinchStartDistance, 50.0);
    // 50 down to 40: two steps out.
    rig.Run({Move(20, 1, 24, 32)});
    EXPECT_EQ(rig.m_host.m_minimapZoomSteps, 2);
    EXPECT_EQ(rig.m_host.m_cameraZoomSteps, 0);
    rig.Run({End(30, 1, 24, 32)});
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_RELEASED);
    EXPECT_EQ(rig.m_controller.m_pendingX, -1);
    rig.Run({End(40, 0, 0, 0)});
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_IDLE);
}

TEST_F(TouchInputControllerTest, PositionsAreConvertedToTheCanvas)
{
    Rig rig(true);
    rig.m_host.m_scale = 2;
    rig.Run({Begin(0, 0, 50, 60)});
    EXPECT_EQ(rig.m_controller.m_startX[0], 100);
    EXPECT_EQ(rig.m_controller.m_startY[0], 120);
    EXPECT_EQ(rig.m_host.m_pointerX, 100);
    EXPECT_EQ(rig.m_controller.m_pendingX, 100);
    EXPECT_EQ(rig.m_controller.m_pressRecordY, 120);
    // 6 screen pixels are 12 canvas pixels: still within the tolerance.
    rig.Run({Tick(20), Move(30, 0, 56, 54)});
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_PRESSED);
    EXPECT_EQ(rig.m_controller.m_moved, 0);
}

TEST_F(TouchInputControllerTest, KeysFillTheTablesListsAndQueue)
{
    Rig rig(true);
    rig.m_controller.OnKeyDown(10, 0);
    // An auto-repeat down is queued again but is no new press.
    rig.m_controller.OnKeyDown(10, 5);
    rig.m_controller.OnCharacter('a', 6);
    EXPECT_EQ(rig.m_controller.m_keyQueueCount, 3);
    EXPECT_EQ(rig.m_controller.m_keyQueueCodes[1], 10);
    EXPECT_EQ(rig.m_controller.m_keyQueueCodes[2], -1);
    EXPECT_EQ(rig.m_controller.m_keyQueueCharacters[2], 'a');
    EXPECT_EQ(rig.m_controller.m_keyQueueCharacters[0], 0);
    EXPECT_EQ(rig.m_controller.m_keysPressed.size(), 1u);

    // Pressed and released in one tick: in both lists, pressed[] 0,
    // released[] 1.
    rig.m_controller.OnKeyUp(10, 7);
    EXPECT_EQ(rig.m_controller.m_keysReleased.size(), 1u);
    EXPECT_EQ(rig.m_controller.m_keyPressed[10], 0);
    EXPECT_EQ(rig.m_controller.m_keyReleased[10], 1);
    EXPECT_EQ(rig.m_controller.m_keyHeld[10], 0);

    // The tick clears the per-tick tables; the held table stays.
    rig.m_controller.OnKeyDown(20, 8);
    rig.m_controller.Reset();
    EXPECT_EQ(rig.m_controller.m_keyQueueCount, 0);
    EXPECT_TRUE(rig.m_controller.m_keysPressed.empty());
    EXPECT_EQ(rig.m_controller.m_keyPressed[20], 0);
    EXPECT_EQ(rig.m_controller.m_keyHeld[20], 1);

    // At most 128 queue entries a tick; the lists grow beyond 128.
    rig.m_controller.OnKeyUp(20, 9);
    rig.m_controller.Reset();
    for (int32_t i = 0; i < 200; ++i) {
        rig.m_controller.OnKeyDown(i % 100, i);
        rig.m_controller.OnKeyUp(i % 100, i);
    }
    EXPECT_EQ(rig.m_controller.m_keyQueueCount, 128);
    EXPECT_EQ(rig.m_controller.m_keysPressed.size(), 200u);
    EXPECT_EQ(rig.m_controller.m_keysReleased.size(), 200u);
}

TEST_F(TouchInputControllerTest, CopyChordNeedsStaffRightsAndTheModifierHeld)
{
    Rig rig(true);
    const struct {
        int32_t m_privilege;
        bool m_modifier;
        int32_t m_copies;
    } cases[] = {{2, true, 1}, {3, true, 1}, {1, true, 0}, {2, false, 0}};
    for (const auto& c : cases) {
        rig.m_host.m_copies = 0;
        rig.m_host.m_privilege = c.m_privilege;
        if (c.m_modifier) {
            rig.m_controller.OnKeyDown(82, 0);
        }
        rig.m_controller.OnKeyDown(66, 0);
        rig.m_controller.OnKeyUp(66, 0);
        rig.m_controller.OnKeyUp(82, 0);
        EXPECT_EQ(rig.m_host.m_copies, c.m_copies) << c.m_privilege << " " << c.m_modifier;
    }
}

TEST_F(TouchInputControllerTest, TrailKeepsOnePointPerBucketAndAtMost500)
{
    Rig rig(false);
    rig.Run({PointerMove(0, 1, 1), PointerMove(10, 2, 2), PointerMove(60, 3, 3)});
    ASSERT_EQ(rig.m_controller.m_trailCount, 2);
    EXPECT_EQ(rig.m_controller.m_trailX[0], 2);
    EXPECT_EQ(rig.m_controller.m_trailX[1], 3);
    EXPECT_EQ(rig.m_controller.m_releaseX, 3);
    EXPECT_EQ(rig.m_controller.m_pendingX, 3);
    for (int32_t i = 0; i < 600; ++i) {
        rig.m_controller.OnPointerMove(i, i, 100000 + i * 50);
    }
    EXPECT_EQ(rig.m_controller.m_trailCount, 500);
    EXPECT_EQ(rig.m_controller.m_trailX[499], 497);
    rig.m_controller.ClearPressRecord();
    EXPECT_EQ(rig.m_controller.m_trailCount, 0);
}

TEST_F(TouchInputControllerTest, FlingSpeedIsTheWindowAverageOutsideTheDeadZone)
{
    Rig rig(true);
    rig.Run({Begin(0, 0, 0, 0), Do(0, Step::ARM_SCROLL), Tick(20)});
    // Seven moves: the window keeps the last five.
    int32_t x = 0;
    for (const int32_t dx : {100, 100, 10, 10, 10, 10, 10}) {
        x += dx;
        rig.m_controller.OnTouchMove(0, x, 3 * x / 10, 0);
    }
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_SCROLL);
    rig.Run({End(200, 0, x, 0)});
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_SCROLL_RELEASED);
    EXPECT_EQ(rig.m_controller.TakeAverageDeltaX(), 10);
    EXPECT_EQ(rig.m_controller.TakeAverageDeltaX(), 0);
    // Vertical deltas of 3 average within the dead zone.
    EXPECT_EQ(rig.m_controller.TakeAverageDeltaY(), 0);
}

TEST_F(TouchInputControllerTest, SetStateFallsBackAndStoresTheAnchor)
{
    Rig rig(false);
    rig.m_controller.SetState(TIC::STATE_MENU_HELD);
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_MENU_RELEASED);
    EXPECT_EQ(rig.m_controller.m_previousState, TIC::STATE_IDLE);

    rig.m_controller.OnPointerMove(40, 50, 0);
    rig.m_controller.SetState(TIC::STATE_CAMERA_DRAG);
    EXPECT_EQ(rig.m_host.m_cameraDragAnchorX, 40);
    EXPECT_EQ(rig.m_host.m_cameraDragAnchorY, 50);

    // 17 with no touch down: the pending position is the pointer's, then
    // the full reset.
    rig.m_controller.SetState(TIC::STATE_RELEASED);
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_IDLE);
    EXPECT_EQ(rig.m_controller.m_previousState, TIC::STATE_RELEASED);
    EXPECT_EQ(rig.m_controller.m_pendingX, 40);
    EXPECT_EQ(rig.m_controller.m_releaseX, -1);
}

TEST_F(TouchInputControllerTest, ThirdButtonWithTheHoldFlagDragsTheCamera)
{
    Rig rig(false);
    rig.m_host.m_hold = true;
    rig.Run({PointerMove(0, 10, 20), Begin(5, 0, 10, 20, 4)});
    EXPECT_EQ(rig.m_controller.m_state, TIC::STATE_CAMERA_DRAG);
    EXPECT_EQ(rig.m_host.m_cameraDragAnchorX, 10);
    // In the pointer layout the drag's pointer moves set the pending position.
    rig.Run({Tick(20), Move(40, 0, 30, 40)});
    EXPECT_EQ(rig.m_controller.m_pendingX, 30);
    EXPECT_EQ(rig.m_controller.m_pendingY, 40);
}

} // namespace
