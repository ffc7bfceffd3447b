#include "libs/framework/frametiming/FrameClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using zun::FrameClock;

constexpr int64_t MS = 1000000;

TEST(FrameClock, FirstTickStartsTheClockAndLaterTicksStep)
{
    FrameClock clock;
    EXPECT_EQ(clock.GetFrameTimeMs(), 0);
    EXPECT_EQ(clock.TickAt(5000 * MS + 7), 0.0f);
    EXPECT_EQ(clock.GetFrameTimeMs(), 5000);
    EXPECT_EQ(clock.GetStartTimeMs(), 5000);
    EXPECT_EQ(clock.GetStepSeconds(), 0.000001);
    EXPECT_EQ(clock.GetStepNs(), 0) << "a first tick leaves the step alone";

    EXPECT_FLOAT_EQ(clock.TickAt(5016 * MS + 7), 0.016f);
    EXPECT_EQ(clock.GetStepNs(), 16 * MS);
    EXPECT_DOUBLE_EQ(clock.GetStepSeconds(), 0.016);
    EXPECT_EQ(clock.GetFrameTimeMs(), 5016);
    EXPECT_EQ(clock.GetStartTimeMs(), 5000);
    EXPECT_EQ(clock.GetLastTickNs(), 5016 * MS + 7);

    // Two ticks within the same nanosecond.
    clock.TickAt(5016 * MS + 7);
    EXPECT_EQ(clock.GetStepNs(), 0);
    EXPECT_EQ(clock.GetStepSeconds(), 0.000001);
    EXPECT_FLOAT_EQ(clock.GetElapsedSeconds(), 0.016f);
}

TEST(FrameClock, AReadingEarlierThanTheLastTickRestartsTheClock)
{
    FrameClock clock;
    clock.TickAt(9000 * MS);
    clock.TickAt(9100 * MS);
    const int64_t stepBefore = clock.GetStepNs();
    EXPECT_EQ(clock.TickAt(8000 * MS), 0.0f);
    EXPECT_EQ(clock.GetElapsedSeconds(), 0.0f);
    EXPECT_EQ(clock.GetStartTimeMs(), 8000);
    EXPECT_EQ(clock.GetFrameTimeMs(), 8000);
    EXPECT_EQ(clock.GetStartNs(), 8000 * MS);
    EXPECT_EQ(clock.GetStepSeconds(), 0.000001);
    EXPECT_EQ(clock.GetStepNs(), stepBefore);
    EXPECT_FLOAT_EQ(clock.TickAt(8500 * MS), 0.5f);
}

TEST(FrameClock, TheProcessClockTicksFromTheSteadyClockAndIsReadElsewhere)
{
    FrameClock& clock = FrameClock::Get();
    clock.Tick();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> lastSeen{0};
    std::thread reader([&] {
        do {
            lastSeen = clock.GetFrameTimeMs() + static_cast<int64_t>(clock.GetElapsedSeconds());
        } while (!stop.load());
    });
    for (int i = 0; i < 1000; ++i) {
        clock.Tick();
    }
    stop = true;
    reader.join();
    EXPECT_GT(clock.GetFrameTimeMs(), 0);
    EXPECT_GE(clock.GetElapsedSeconds(), 0.0f);
    EXPECT_GT(lastSeen.load(), 0);
}

} // namespace
