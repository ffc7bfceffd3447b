#include "libs/hal/haptics/Haptics.h"
#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/client/input/KeyboardInputAdapter.h"
#include "libs/tidemark/quorl3/client/input/PointerInputAdapter.h"
#include "libs/tidemark/quorl3/client/input/tests/RecordingHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::tidemark;
using zun::testing_input::RecordingHandler;
using Lines = std::vector<std::string>;

// The hub with both adapters feeding a recording listener; the adapters go
// before the hub, as they must.
class AdapterTest : public ::testing::Test {
protected:
    AdapterTest()
    {
        m_keyboard.SetListener(&m_listener);
        m_pointer.SetListener(&m_listener);
    }

    InputBase m_input;
    KeyboardInputAdapter m_keyboard{m_input};
    PointerInputAdapter m_pointer{m_input, m_keyboard};
    RecordingHandler m_listener;
};

TEST(KeyboardInputAdapter, PlatformKeyCodesMapToClientKeys)
{
    const struct {
        int32_t m_platform;
        int32_t m_client;
    } cases[] = {
        {58, 1},   {69, 12},  {41, 13},  {30, 16},  {39, 25},  {45, 26},  {20, 32},   {48, 43},  {4, 48},
        {52, 58},  {29, 64},  {56, 73},  {49, 74},  {43, 80},  {225, 81}, {229, 81},  {224, 82}, {228, 82},
        {44, 83},  {40, 84},  {42, 85},  {227, 86}, {231, 86}, {87, 87},  {86, 88},   {93, 91},  {80, 96},
        {81, 99},  {76, 101}, {74, 102}, {77, 103}, {75, 104}, {78, 105}, {7331, 106}, {226, 107},
        {230, 107}, {-1, 0},  {0, 0},    {100, 0},  {88, 0},   {232, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyboardInputAdapter::MapKeyCode(c.m_platform), c.m_client) << c.m_platform;
    }
}

TEST_F(AdapterTest, KeysArriveAsDownRepeatAndRelease)
{
    m_input.keyDown.Raise(4);  // A
    m_input.keyDown.Raise(4);  // auto-repeat
    m_input.keyUp.Raise(4);
    m_input.keyUp.Raise(4);    // no down since
    m_input.keyUp.Raise(22);   // S: its down was never seen
    EXPECT_TRUE(m_input.keyDown.Raise(100)); // unmapped: consumed
    m_input.keyUp.Raise(100);
    EXPECT_EQ(m_listener.Take(), (Lines{"KeyDown 48", "KeyPressed 48", "KeyReleased 48"}));
    EXPECT_FALSE(m_keyboard.IsPressed(48));
}

TEST_F(AdapterTest, TypedCharactersTheGameCanShowArePassedOn)
{
    const struct {
        int32_t m_codePoint;
        bool m_accepted;
    } cases[] = {
        {'a', true},   {'?', true},     {8, true},       {127, true},    {160, true},   {255, true},
        {0x20AC, true}, {0x2122, true}, {0, false},      {-5, false},    {0x80, false}, {0x9F, false},
        {0x4E2D, false}, {0xFFFD, false}, {0x1F600, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_input.keyChar.Raise(c.m_codePoint), c.m_accepted) << c.m_codePoint;
        const Lines lines = m_listener.Take();
        if (c.m_accepted) {
            EXPECT_EQ(lines, Lines{"KeyTyped " + std::to_string(c.m_codePoint)});
        } else {
            EXPECT_TRUE(lines.empty()) << c.m_codePoint;
        }
    }
}

TEST_F(AdapterTest, MouseButtonsGiveTheirMasks)
{
    m_input.lMouseDown.Raise(1.9f, 2.0f);
    m_input.lMouseDown.Raise(3.0f, 4.0f); // already down
    m_input.rMouseDown.Raise(5.0f, -6.7f);
    m_input.lMouseUp.Raise(7.0f, 8.0f);
    m_input.rMouseUp.Raise(9.0f, 10.0f);
    m_input.rMouseUp.Raise(9.0f, 10.0f); // nothing down
    EXPECT_EQ(m_listener.Take(), (Lines{"PointerPressed 0 1 1 2", "PointerPressed 0 2 5 -6",
                                        "PointerReleased 0 1 7 8", "PointerReleased 0 2 9 10"}));

    m_input.keyDown.Raise(227); // Command
    m_input.lMouseDown.Raise(1.0f, 1.0f);
    m_input.keyUp.Raise(227); // the release keeps the mask of its press
    m_input.lMouseUp.Raise(2.0f, 2.0f);
    EXPECT_EQ(m_listener.Take(), (Lines{"KeyDown 86", "PointerPressed 0 4 1 1", "KeyReleased 86",
                                        "PointerReleased 0 4 2 2"}));
}

TEST_F(AdapterTest, MovesAreDragsOnlyWithTheLeftOrMiddleButton)
{
    m_input.mouseMove.Raise(1.0f, 1.0f);
    m_input.rMouseDown.Raise(0.0f, 0.0f);
    m_input.mouseMove.Raise(2.0f, 2.0f);
    m_input.rMouseUp.Raise(0.0f, 0.0f);
    m_input.mMouseDown.Raise(0.0f, 0.0f);
    m_input.mouseMove.Raise(3.0f, 3.0f);
    m_input.mMouseUp.Raise(0.0f, 0.0f);
    m_input.lMouseDown.Raise(0.0f, 0.0f);
    m_input.mouseMove.Raise(4.0f, 4.0f);
    m_input.lMouseUp.Raise(0.0f, 0.0f);
    EXPECT_EQ(m_listener.Take(),
              (Lines{"PointerMoved 1 1", "PointerPressed 0 2 0 0", "PointerMoved 2 2", "PointerReleased 0 2 0 0",
                     "PointerPressed 0 4 0 0", "PointerDragged 0 3 3", "PointerReleased 0 4 0 0",
                     "PointerPressed 0 1 0 0", "PointerDragged 0 4 4", "PointerReleased 0 1 0 0"}));
}

TEST_F(AdapterTest, WheelDeltasAccumulateAndRoundToWholeUnits)
{
    const struct {
        std::vector<float> m_deltas;
        int32_t m_units;
    } cases[] = {
        {{0.3f, 0.3f}, -1}, {{0.4f}, 0}, {{-0.5f}, 1}, {{0.5f}, -1}, {{}, 0}, {{-2.2f, -0.4f}, 3}, {{1e30f}, -2097152},
    };
    for (const auto& c : cases) {
        for (const float delta : c.m_deltas) {
            m_input.mouseWheel.Raise(0.0f, 0.0f, 0.0f, delta);
        }
        EXPECT_EQ(m_pointer.ConsumeWheelDelta(), c.m_units);
        EXPECT_EQ(m_pointer.ConsumeWheelDelta(), 0) << "consumed";
    }
}

TEST_F(AdapterTest, TouchesArePointerEventsWithTheirIds)
{
    m_input.OnTouchDown(3, 10.7f, 20.2f);
    m_input.OnTouchMove(3, 11.0f, 21.0f);
    m_input.OnTouchCancel(3, 12.0f, 22.0f); // not subscribed
    m_input.OnTouchDown(0, 1.0f, 2.0f);
    m_input.OnTouchUp(0, 1.0f, 2.0f);
    EXPECT_EQ(m_listener.Take(), (Lines{"PointerPressed 3 0 10 20", "PointerDragged 3 11 21", "PointerPressed 0 0 1 2",
                                        "PointerReleased 0 0 1 2"}));
}

TEST_F(AdapterTest, TheFeedbackEventReadiesTheHaptics)
{
    hal::Haptics::Destroy();
    EXPECT_FALSE(m_input.feedbackRequest.Raise());
    EXPECT_TRUE(hal::Haptics::Exists());
    hal::Haptics::Destroy();
}

TEST(InputAdapters, EventsBeforeTheListenerIsSetAreDropped)
{
    InputBase input;
    KeyboardInputAdapter keyboard(input);
    PointerInputAdapter pointer(input, keyboard);
    input.keyDown.Raise(4);
    input.lMouseDown.Raise(1.0f, 1.0f);
    input.OnTouchDown(1, 1.0f, 1.0f);
    RecordingHandler listener;
    keyboard.SetListener(&listener);
    pointer.SetListener(&listener);
    input.keyUp.Raise(4);
    input.lMouseUp.Raise(1.0f, 1.0f);
    EXPECT_TRUE(listener.Take().empty()) << "no release for a press that was never sent";
}

TEST(InputAdapters, ANullListenerStopsTheProgram)
{
    InputBase input;
    KeyboardInputAdapter keyboard(input);
    PointerInputAdapter pointer(input, keyboard);
    EXPECT_DEATH(keyboard.SetListener(nullptr), "handler != nullptr");
    EXPECT_DEATH(pointer.SetListener(nullptr), "handler != nullptr");
}

TEST(InputAdapters, DestroyingThemRemovesTheirSubscriptions)
{
    InputBase input;
    {
        KeyboardInputAdapter keyboard(input);
        PointerInputAdapter pointer(input, keyboard);
        EXPECT_FALSE(input.keyDown.empty());
        EXPECT_FALSE(input.touchUp.empty());
        EXPECT_FALSE(input.feedbackRequest.empty());
        EXPECT_TRUE(input.touchCanceled.empty());
    }
    EXPECT_TRUE(input.keyDown.empty());
    EXPECT_TRUE(input.mouseWheel.empty());
    EXPECT_TRUE(input.feedbackRequest.empty());
}

} // namespace
