#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/TapDetector.h"
#include "libs/hal/input/tests/InputRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using testing_input::InputRecorder;
using Lines = std::vector<std::string>;

int64_t g_nowMs = 1000;
int64_t FakeNowMs()
{
    return g_nowMs;
}

// Logs what the hub shows a processor.
class LoggingProcessor final : public TouchProcessor {
public:
    bool TouchDown(const TouchState& state, uint64_t id, float, float) override { return Log("down", state, id); }
    bool TouchUp(const TouchState& state, uint64_t id, float, float) override { return Log("up", state, id); }
    bool TouchMove(const TouchState& state, uint64_t id, float, float) override { return Log("move", state, id); }
    bool Update(float seconds) override
    {
        m_lines.push_back("update " + std::to_string(static_cast<int>(seconds * 1000)));
        return true;
    }

    Lines m_lines;

private:
    bool Log(const char* what, const TouchState& state, uint64_t id)
    {
        m_lines.push_back(std::string(what) + " " + std::to_string(id) + " count " + std::to_string(state.m_count) +
                          (state.m_records[id].IsInUse() ? " held" : " free"));
        return true;
    }
};

class InputBaseTest : public ::testing::Test {
protected:
    InputBaseTest() : m_input(&FakeNowMs), m_recorder(m_input) { m_input.AddTouchProcessor(&m_processor); }
    ~InputBaseTest() override { m_input.RemoveTouchProcessor(&m_processor); }

    InputBase m_input;
    InputRecorder m_recorder;
    LoggingProcessor m_processor;
};

TEST_F(InputBaseTest, TouchesKeepTheirRecordsAndReachProcessorsThenSubscribers)
{
    g_nowMs = 5000;
    m_input.OnTouchDown(0, 10.5f, 20.0f);
    m_input.OnTouchDown(1, 30.0f, 40.0f);
    const TouchRecord& first = m_input.GetTouchState().m_records[0];
    EXPECT_EQ(first.m_id, 0u);
    EXPECT_EQ(first.m_x, 10.5f);
    EXPECT_EQ(first.m_y, 20.0f);
    EXPECT_EQ(first.m_downTimeMs, 5000);
    EXPECT_EQ(m_input.GetTouchState().m_count, 2);

    m_input.OnTouchMove(1, 31.0f, 41.0f);
    m_input.OnTouchMove(7, 1.0f, 2.0f); // free record: subscribers only
    m_input.OnTouchUp(1, 32.0f, 42.0f);
    m_input.OnTouchCancel(0, 11.0f, 21.0f);

    EXPECT_EQ(m_processor.m_lines, (Lines{"down 0 count 1 held", "down 1 count 2 held", "move 1 count 2 held",
                                          "up 1 count 1 held", "up 0 count 0 held"}));
    EXPECT_EQ(m_recorder.Take(), (Lines{"touchDown 0 10.5 20", "touchDown 1 30 40", "touchMove 1 31 41",
                                        "touchMove 7 1 2", "touchUp 1 32 42", "touchCanceled 0 11 21"}));
    EXPECT_EQ(m_input.GetTouchState().m_count, 0);
    EXPECT_FALSE(m_input.GetTouchState().m_records[1].IsInUse());
    EXPECT_EQ(m_input.GetTouchState().m_records[1].m_downTimeMs, 0);
}

TEST_F(InputBaseTest, TouchIdsWithoutARecordAreDropped)
{
    m_input.OnTouchDown(255, 1.0f, 1.0f);
    for (const uint64_t id : {256ull, 1000ull, 4294967295ull}) {
        EXPECT_FALSE(m_input.OnTouchDown(id, 2.0f, 2.0f));
        m_input.OnTouchMove(id, 3.0f, 3.0f);
        EXPECT_FALSE(m_input.OnTouchUp(id, 4.0f, 4.0f));
        EXPECT_FALSE(m_input.OnTouchCancel(id, 5.0f, 5.0f));
    }
    EXPECT_EQ(m_recorder.Take(), (Lines{"touchDown 255 1 1"}));
    EXPECT_EQ(m_input.GetTouchState().m_count, 1);
    EXPECT_EQ(m_input.GetTouchState().m_records.size(), 256u);
    m_input.OnTouchUp(255, 1.0f, 1.0f);
}

TEST_F(InputBaseTest, AReleaseOfAFreeRecordIsStillRaisedButKeepsTheCount)
{
    m_input.OnTouchDown(2, 1.0f, 1.0f);
    m_input.OnTouchUp(3, 5.0f, 5.0f); // never went down, or reset on resign
    EXPECT_EQ(m_input.GetTouchState().m_count, 1);
    m_input.OnTouchUp(2, 1.0f, 1.0f);
    m_input.OnTouchUp(2, 1.0f, 1.0f);
    EXPECT_EQ(m_input.GetTouchState().m_count, 0);
    EXPECT_EQ(m_recorder.Take(), (Lines{"touchDown 2 1 1", "touchUp 3 5 5", "touchUp 2 1 1", "touchUp 2 1 1"}));
}

TEST_F(InputBaseTest, ResetTouchesFreesEveryRecord)
{
    m_input.OnTouchDown(0, 1.0f, 1.0f);
    m_input.OnTouchDown(4, 2.0f, 2.0f);
    m_input.ResetTouches();
    EXPECT_EQ(m_input.GetTouchState().m_count, 0);
    for (const TouchRecord& record : m_input.GetTouchState().m_records) {
        EXPECT_FALSE(record.IsInUse());
        EXPECT_EQ(record.m_downTimeMs, 0);
    }
    m_input.OnTouchDown(4, 3.0f, 3.0f);
    EXPECT_EQ(m_input.GetTouchState().m_count, 1);
    m_input.OnTouchUp(4, 3.0f, 3.0f);
}

TEST(TapDetector, TapsAtTheTimeAndDistanceLimits)
{
    const struct {
        const char* m_name;
        int64_t m_heldMs;
        float m_dx;
        bool m_secondFingerDown;
        bool m_tap;
    } cases[] = {
        {"still", 0, 0.0f, false, true},
        {"180 ms, 7.9 px", 180, 7.9f, false, true},
        {"181 ms", 181, 0.0f, false, false},
        {"exactly 8 px", 10, 8.0f, false, false},
        {"second finger still down", 10, 0.0f, true, false},
    };
    for (const auto& c : cases) {
        InputBase input(&FakeNowMs);
        TapDetector detector("tap", &FakeNowMs);
        input.AddTouchProcessor(&detector);
        std::vector<TouchRecord> taps;
        Event<TouchRecord>::Callback onTap = [&](const TouchRecord& record) {
            taps.push_back(record);
            return true;
        };
        detector.onTap.Subscribe(&onTap);

        g_nowMs = 2000;
        input.OnTouchDown(3, 100.0f, 50.0f);
        if (c.m_secondFingerDown) {
            input.OnTouchDown(0, 10.0f, 10.0f);
        }
        input.OnTouchMove(3, 300.0f, 300.0f); // only the lift position counts
        g_nowMs = 2000 + c.m_heldMs;
        input.OnTouchUp(3, 100.0f + c.m_dx, 50.0f);

        ASSERT_EQ(taps.size(), c.m_tap ? 1u : 0u) << c.m_name;
        if (c.m_tap) {
            EXPECT_EQ(taps[0].m_id, 3u);
            EXPECT_EQ(taps[0].m_x, 100.0f);
            EXPECT_EQ(taps[0].m_y, 50.0f);
            EXPECT_EQ(taps[0].m_downTimeMs, 2000);
        }
        detector.onTap.Unsubscribe(&onTap);
        input.RemoveTouchProcessor(&detector);
    }
}

TEST(TapDetector, OnlyTheLiftedTouchOwnRecordCounts)
{
    TouchState state;
    TapDetector detector("tap", &FakeNowMs);
    EXPECT_STREQ(detector.GetName(), "tap");
    EXPECT_FALSE(detector.TouchUp(state, 5, 0.0f, 0.0f)) << "a free record is no tap";
    EXPECT_FALSE(detector.TouchUp(state, 300, 0.0f, 0.0f)) << "an id outside the records is no tap";
    EXPECT_FALSE(detector.TouchDown(state, 1, 0.0f, 0.0f));
    EXPECT_FALSE(detector.TouchMove(state, 1, 0.0f, 0.0f));
}

TEST(InputBase, DestroyingItWithSubscribersLeftIsFatal)
{
    InputBase::KeyEvent::Callback key = [](const int32_t&) { return false; };
    InputBase::PointerEvent::Callback pointer = [](const float&, const float&) { return false; };
    EXPECT_DEATH(
        {
            InputBase input;
            input.keyUp.Subscribe(&key);
        },
        "keyUp.empty\\(\\)");
    EXPECT_DEATH(
        {
            InputBase input;
            input.m_lowLevelMouseMove.Subscribe(&pointer);
            input.lMouseDown.Subscribe(&pointer);
        },
        "lMouseDown.empty\\(\\)");
    Event<>::Callback feedback = [] { return false; };
    {
        InputBase input;
        input.feedbackRequest.Subscribe(&feedback); // the unnamed event is not checked
    }
}

} // namespace
