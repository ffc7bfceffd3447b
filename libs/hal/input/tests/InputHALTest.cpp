#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/input/tests/InputRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using testing_input::InputRecorder;
using Lines = std::vector<std::string>;

// The held keys and the ten touch slots are process-wide: each test starts
// with neither.
class InputHALTest : public ::testing::Test {
protected:
    InputHALTest()
    {
        InputHAL().ReleaseAll();
        m_hal.AddInputBase(m_primary);
    }

    InputHAL m_hal;
    InputBase m_primary;
    InputRecorder m_recorder{m_primary};
};

TEST_F(InputHALTest, TheFirstHubIsThePrimaryAndTheLastTheLatest)
{
    InputBase second;
    EXPECT_TRUE(m_hal.Init());
    m_hal.AddInputBase(second);
    EXPECT_EQ(m_hal.GetPrimary(), &m_primary);
    EXPECT_EQ(m_hal.GetLatest(), &second);
    EXPECT_EQ(second.GetOwner(), &m_hal);
    m_hal.OnTouchDown(0, 1.0f, 2.0f);
    EXPECT_EQ(m_recorder.Take(), (Lines{"touchDown 0 1 2"}));
    EXPECT_EQ(second.GetTouchState().m_count, 0);
    m_hal.OnTouchUp(0, 1.0f, 2.0f);
}

TEST_F(InputHALTest, NamedContextsSeeKeysFirstAndAHandledDownIsNotHeld)
{
    InputBase console;
    InputRecorder consoleRecorder(console, true, "console ");
    m_hal.AddNamedContext("console", console);

    m_hal.KeyDown(41);
    m_hal.KeyChar(97);
    EXPECT_FALSE(IsKeyDown(41));
    EXPECT_EQ(consoleRecorder.Take(), (Lines{"console keyDown 41", "console keyChar 97"}));
    EXPECT_TRUE(m_recorder.Take().empty());

    m_hal.RemoveNamedContext("console");
    m_hal.KeyDown(41);
    m_hal.KeyChar(98);
    EXPECT_TRUE(IsKeyDown(41));
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyDown 41", "keyChar 98"}));

    m_hal.AddNamedContext("console", console);
    m_hal.ReleaseAll();
    EXPECT_EQ(consoleRecorder.Take(), (Lines{"console keyUp 41"})) << "the key-up goes where keys go";
    EXPECT_TRUE(m_recorder.Take().empty());
    m_hal.RemoveNamedContext("console");
}

TEST_F(InputHALTest, ReleaseAllLiftsHeldKeysInOrderThenTrackedTouches)
{
    m_hal.KeyDown(65);
    m_hal.KeyDown(4);
    m_hal.KeyDown(30);
    m_hal.KeyUp(30);
    m_hal.KeyUp(77); // never pressed: recorded as not held, still raised
    EXPECT_FALSE(IsKeyDown(77));
    m_hal.OnTouchDown(1, 10.0f, 11.0f);
    m_hal.OnTouchDown(0, 20.0f, 21.0f);
    m_hal.OnTouchMove(0, 22.0f, 23.0f);
    m_hal.OnTouchDown(12, 5.0f, 5.0f); // beyond the ten tracked slots
    m_hal.OnTouchDown(2, 1.0f, 1.0f);
    m_hal.OnTouchCancel(2, 1.0f, 1.0f); // a cancel leaves its slot marked down
    m_recorder.Take();

    m_hal.ReleaseAll();
    EXPECT_EQ(m_recorder.Take(), (Lines{"keyUp 4", "keyUp 65", "touchUp 0 22 23", "touchUp 1 10 11", "touchUp 2 1 1"}));
    EXPECT_FALSE(IsKeyDown(4));
    EXPECT_FALSE(IsKeyDown(65));
    EXPECT_TRUE(m_primary.GetTouchState().m_records[12].IsInUse()) << "touch 12 is left to the reset";
    m_hal.ReleaseAll();
    EXPECT_TRUE(m_recorder.Take().empty()) << "nothing is released twice";
    m_primary.ResetTouches();
}

TEST_F(InputHALTest, HeldKeysBeyondTheTablePoolStillWork)
{
    for (int32_t code = 1000; code > 0; --code) {
        m_hal.KeyDown(code);
    }
    EXPECT_TRUE(IsKeyDown(1));
    EXPECT_TRUE(IsKeyDown(1000));
    m_recorder.Take();
    m_hal.ReleaseAll();
    const Lines released = m_recorder.Take();
    ASSERT_EQ(released.size(), 1000u);
    EXPECT_EQ(released.front(), "keyUp 1");
    EXPECT_EQ(released.back(), "keyUp 1000");
    EXPECT_FALSE(IsKeyDown(500));
}

TEST_F(InputHALTest, ClearHeldKeysForgetsWithoutRaising)
{
    m_hal.KeyDown(7);
    m_recorder.Take();
    InputHAL::ClearHeldKeys();
    EXPECT_FALSE(IsKeyDown(7));
    m_hal.ReleaseAll();
    EXPECT_TRUE(m_recorder.Take().empty());
}

class CountingProcessor final : public TouchProcessor {
public:
    bool TouchDown(const TouchState&, uint64_t, float, float) override { return false; }
    bool TouchUp(const TouchState&, uint64_t, float, float) override { return false; }
    bool TouchMove(const TouchState&, uint64_t, float, float) override { return false; }
    bool Update(float seconds) override
    {
        m_seconds += seconds;
        return false;
    }
    float m_seconds = 0.0f;
};

TEST_F(InputHALTest, UpdateRunsThePrimaryProcessors)
{
    CountingProcessor processor;
    m_primary.AddTouchProcessor(&processor);
    m_hal.Update(0.25f);
    m_hal.Update(0.5f);
    EXPECT_EQ(processor.m_seconds, 0.75f);
    m_primary.RemoveTouchProcessor(&processor);
    InputHAL alone;
    alone.Update(1.0f); // no primary: nothing to do
}

} // namespace
