#include "libs/hal/input/tests/InputRecorder.h"
#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "libs/hal/windowing/ios/tests/WindowFixture.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/SyntheticEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::testing_windowing;
using testing_input::InputRecorder;
using Lines = std::vector<std::string>;
namespace synthetic = platform::synthetic;

// Scancodes, which are USB HID usages.
constexpr int32_t KEY_A = 4;
constexpr int32_t KEY_B = 5;
constexpr int32_t KEY_E = 8;
constexpr int32_t KEY_BACKSPACE = 42;
constexpr int32_t KEY_DELETE = 76;
constexpr int32_t KEY_KEYPAD_ENTER = 88;
constexpr int32_t KEY_F11 = 68;

// A 256 x 128 unit window (binary fractions keep the float maths exact).
class TouchTest : public ::testing::TestWithParam<float> {
protected:
    TouchTest() : m_fixture(256.0f, 128.0f, GetParam()) {}

    platform::NativeWindow& Native() { return m_fixture.m_window->GetNativeWindow(); }
    std::string Line(const char* name, uint64_t id, float x, float y)
    {
        char line[96];
        snprintf(line, sizeof(line), "%s %llu %g %g", name, static_cast<unsigned long long>(id), x * GetParam(),
                 y * GetParam());
        return line;
    }

    WindowWithView m_fixture;
    InputRecorder m_recorder{m_fixture.m_input};
};

TEST_P(TouchTest, FingersGetTheLowestFreeIdAndPixelPositions)
{
    synthetic::FingerDown(Native(), 11, 10.5f / 256.0f, 20.25f / 128.0f);
    synthetic::FingerDown(Native(), 12, 0.5f, 0.5f);
    synthetic::FingerMove(Native(), 11, 0.25f, 0.75f);
    synthetic::FingerUp(Native(), 11, 0.25f, 0.75f);
    synthetic::FingerDown(Native(), 13, 1.0f, 0.0f);
    WindowWithView::Deliver();
    EXPECT_EQ(m_recorder.Take(), (Lines{Line("touchDown", 0, 10.5f, 20.25f), Line("touchDown", 1, 128.0f, 64.0f),
                                       Line("touchMove", 0, 64.0f, 96.0f), Line("touchUp", 0, 64.0f, 96.0f),
                                       Line("touchDown", 0, 256.0f, 0.0f)}))
        << "the third finger reuses id 0 while the second keeps 1";
    synthetic::FingerUp(Native(), 12, 0.5f, 0.5f);
    synthetic::FingerUp(Native(), 13, 1.0f, 0.0f);
    WindowWithView::Deliver();
    EXPECT_EQ(m_recorder.Take().size(), 2u);
}

TEST_P(TouchTest, TheMouseWithItsButtonHeldIsOneMoreTouch)
{
    const float scale = GetParam();
    // Mouse coordinates are the system window's pixels.
    const auto px = [scale](float units) { return static_cast<int32_t>(units * scale); };
    synthetic::FingerDown(Native(), 1, 0.5f, 0.5f);
    synthetic::MouseMove(Native(), px(5.0f), px(5.0f), false);
    synthetic::MouseButton(Native(), true, px(10.0f), px(20.0f));
    synthetic::MouseMove(Native(), px(30.0f), px(40.0f), true);
    synthetic::MouseButton(Native(), true, px(1.0f), px(1.0f), 3);
    synthetic::MouseButton(Native(), false, px(32.0f), px(42.0f));
    synthetic::MouseMove(Native(), px(50.0f), px(50.0f), false);
    WindowWithView::Deliver();
    EXPECT_EQ(m_recorder.Take(), (Lines{Line("touchDown", 0, 128.0f, 64.0f), Line("touchDown", 1, 10.0f, 20.0f),
                                       Line("touchMove", 1, 30.0f, 40.0f), Line("touchUp", 1, 32.0f, 42.0f)}))
        << "moves without the button and other buttons are no touches";
    synthetic::FingerUp(Native(), 1, 0.5f, 0.5f);
    WindowWithView::Deliver();
}

TEST_P(TouchTest, ResigningActiveCancelsTheTouchesDown)
{
    synthetic::FingerDown(Native(), 1, 0.5f, 0.5f);
    synthetic::WindowEvent(Native(), synthetic::WindowEventKind::FOCUS_LOST);
    synthetic::FingerMove(Native(), 1, 0.25f, 0.25f);
    synthetic::FingerDown(Native(), 2, 0.25f, 0.25f);
    synthetic::WindowEvent(Native(), synthetic::WindowEventKind::FOCUS_GAINED);
    synthetic::FingerUp(Native(), 1, 0.5f, 0.5f);
    WindowWithView::Deliver();
    EXPECT_EQ(m_recorder.Take(), (Lines{Line("touchDown", 0, 128.0f, 64.0f), Line("touchCanceled", 0, 128.0f, 64.0f)}))
        << "nothing arrives while inactive, and a cancelled finger's release is no touch";
}

INSTANTIATE_TEST_SUITE_P(Scales, TouchTest, ::testing::Values(1.0f, 3.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Scale" + std::to_string(static_cast<int>(info.param));
                         });

TEST(TouchLimitTest, IdsStayBelowTheTouchRecordsAndATouchWithoutAFreeIdIsDropped)
{
    WindowWithView fixture(64.0f, 64.0f, 1.0f);
    InputRecorder recorder(fixture.m_input);
    platform::NativeWindow& native = fixture.m_window->GetNativeWindow();
    const uint32_t limit = OpenGLViewBacking::MAX_TOUCHES;
    ASSERT_EQ(limit, 256u);
    for (uint32_t finger = 0; finger < limit; ++finger) {
        synthetic::FingerDown(native, finger, 0.5f, 0.5f);
    }
    WindowWithView::Deliver();
    EXPECT_EQ(recorder.Take().size(), limit);
    EXPECT_EQ(fixture.m_input.GetTouchState().m_count, 256);

    synthetic::FingerDown(native, 1000, 0.25f, 0.25f);
    synthetic::FingerMove(native, 1000, 0.5f, 0.25f);
    synthetic::FingerUp(native, 1000, 0.5f, 0.25f);
    WindowWithView::Deliver();
    EXPECT_TRUE(recorder.Take().empty()) << "the touch without a free id is dropped with its moves and release";
    EXPECT_EQ(OpenGLViewBacking::GetTouchTableSize(), limit);

    synthetic::FingerUp(native, 7, 0.5f, 0.5f);
    synthetic::FingerDown(native, 1001, 0.25f, 0.25f);
    WindowWithView::Deliver();
    EXPECT_EQ(recorder.Take(), (Lines{"touchUp 7 32 32", "touchDown 7 16 16"}));
    for (uint32_t finger = 0; finger < limit; ++finger) {
        synthetic::FingerUp(native, finger == 7 ? 1001 : finger, 0.5f, 0.5f);
    }
    WindowWithView::Deliver();
    EXPECT_EQ(fixture.m_input.GetTouchState().m_count, 0);
}

TEST(TouchLimitTest, AViewWithoutInputIgnoresTouchesAndKeepsItsTable)
{
    WindowWithView fixture(64.0f, 64.0f, 1.0f, false);
    InputRecorder recorder(fixture.m_input);
    const size_t before = OpenGLViewBacking::GetTouchTableSize();
    synthetic::FingerDown(fixture.m_window->GetNativeWindow(), 1, 0.5f, 0.5f);
    synthetic::TypeKey(fixture.m_window->GetNativeWindow(), KEY_A, "a");
    WindowWithView::Deliver();
    EXPECT_TRUE(recorder.Take().empty());
    EXPECT_EQ(OpenGLViewBacking::GetTouchTableSize(), before);
    synthetic::FingerUp(fixture.m_window->GetNativeWindow(), 1, 0.5f, 0.5f);
    WindowWithView::Deliver();
}

struct KeyCase {
    const char* name;
    int32_t scancode;
    const char* text;
    Lines expected;
};

class HardwareKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HardwareKeyTest, KeyDownCharAndUp)
{
    const KeyCase& c = GetParam();
    WindowWithView fixture(64.0f, 64.0f, 2.0f);
    InputRecorder recorder(fixture.m_input);
    synthetic::TypeKey(fixture.m_window->GetNativeWindow(), c.scancode, c.text);
    WindowWithView::Deliver();
    EXPECT_EQ(recorder.Take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HardwareKeyTest,
    ::testing::Values(
        KeyCase{"Letter", KEY_A, "a", {"keyDown 4", "keyChar 97", "keyUp 4"}},
        KeyCase{"ShiftedLetter", KEY_A, "A", {"keyDown 4", "keyChar 65", "keyUp 4"}},
        KeyCase{"Backspace", KEY_BACKSPACE, "\x7f", {"keyDown 42", "keyChar 8", "keyUp 42"}},
        KeyCase{"DeleteForward", KEY_DELETE, "", {"keyDown 76", "keyChar 127", "keyUp 76"}},
        KeyCase{"KeypadEnter", KEY_KEYPAD_ENTER, "\r", {"keyDown 88", "keyChar 13", "keyUp 88"}},
        KeyCase{"TwoByteCharacter", KEY_E, "\xC3\xA9", {"keyDown 8", "keyChar 233", "keyUp 8"}},
        KeyCase{"ThreeByteCharacter", KEY_E, "\xE2\x82\xAC", {"keyDown 8", "keyChar 8364", "keyUp 8"}},
        KeyCase{"PrivateUseAboveTheLimit", KEY_E, "\xEF\x80\x80", {"keyDown 8", "keyUp 8"}},
        KeyCase{"FourByteCharacterDropped", KEY_B, "\xF0\x9F\x98\x80" "b", {"keyDown 5", "keyChar 98", "keyUp 5"}},
        KeyCase{"NoText", KEY_F11, "", {"keyDown 68", "keyUp 68"}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(HardwareKeyTest, RepeatsAndKeysOutsideTheUsagesAreNotPresses)
{
    WindowWithView fixture(64.0f, 64.0f, 1.0f);
    InputRecorder recorder(fixture.m_input);
    platform::NativeWindow& native = fixture.m_window->GetNativeWindow();
    synthetic::Key(native, KEY_A, true);
    synthetic::Key(native, KEY_A, true, true);
    synthetic::Key(native, KEY_A, false);
    synthetic::Key(native, 0, true);
    synthetic::Key(native, 0, false);
    synthetic::Key(native, 258, true);
    synthetic::Key(native, 258, false);
    synthetic::Key(native, KEY_B, false);
    WindowWithView::Deliver();
    EXPECT_EQ(recorder.Take(), (Lines{"keyDown 4", "keyUp 4"}))
        << "a release without its press is not delivered either";
}

} // namespace
