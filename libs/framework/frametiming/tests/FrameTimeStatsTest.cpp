#include "libs/framework/frametiming/FrameTimeStats.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using zun::FrameTimeStats;

constexpr int64_t FRAME_NS = 16666667;

// Runs one frame starting at `startNs` that lasts `durationNs`, with
// `updates` fixed-step updates, as the graphics application does.
void RunFrame(FrameTimeStats& stats, int64_t startNs, int64_t durationNs, int updates = 0)
{
    for (int i = 0; i < updates; ++i) {
        stats.AddUpdate();
    }
    stats.BeginFrame(startNs);
    stats.EndFrame(startNs + durationNs);
    stats.AddSample();
    stats.AddUpdateSample();
}

TEST(FrameTimeStats, TheFirstFrameDividesByTheWholeRing)
{
    FrameTimeStats stats(0);
    RunFrame(stats, FRAME_NS, 6000000);
    EXPECT_EQ(stats.GetDeltaNs(), FRAME_NS);
    EXPECT_EQ(stats.GetGapNs(), FRAME_NS);
    EXPECT_EQ(stats.GetDurationNs(), 6000000);
    EXPECT_NEAR(stats.GetFps(), 900.0f, 0.001f);
    EXPECT_EQ(stats.GetMaxFps(), 900u);
    EXPECT_EQ(stats.GetMinFps(), 0u) << "the lowest rate is only tracked after a reset";
    EXPECT_FLOAT_EQ(stats.GetAverageDurationMs(), 0.4f);
    EXPECT_FLOAT_EQ(stats.GetRunningMeanMs(), 16.0f);
    EXPECT_EQ(stats.GetMeanFps(), 62);
    EXPECT_EQ(stats.GetSampleCount(), 1u);
}

// Stats made without a start count the first frame from their construction
// on the steady clock, not from the clock's origin.
TEST(FrameTimeStats, TheFirstFrameCountsFromTheConstruction)
{
    const auto steadyNs = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = steadyNs();
    FrameTimeStats stats;
    const int64_t begin = steadyNs();
    RunFrame(stats, begin, 1000);
    EXPECT_GE(stats.GetDeltaNs(), 0);
    EXPECT_LE(stats.GetDeltaNs(), begin - before);
    EXPECT_GE(stats.GetGapNs(), 0);
    EXPECT_LE(stats.GetGapNs(), begin - before);
}

TEST(FrameTimeStats, ASteadySixtyHertzFillsTheRing)
{
    FrameTimeStats stats(0);
    stats.Reset();
    EXPECT_EQ(stats.GetMinFps(), 2147483647u);
    int64_t start = 0;
    for (int i = 0; i < 40; ++i) {
        start += FRAME_NS;
        RunFrame(stats, start, 4000000, 2);
    }
    EXPECT_FLOAT_EQ(stats.GetFps(), 59.99999f);
    EXPECT_EQ(stats.GetMinFps(), 59u);
    EXPECT_FLOAT_EQ(stats.GetUpdateRate(), 120.0f);
    EXPECT_EQ(stats.GetGapNs(), FRAME_NS - 4000000);
    EXPECT_FLOAT_EQ(stats.GetAverageGapMs(), 12.666667f);
    EXPECT_EQ(stats.GetUpdatesThisFrame(), 0u);
}

TEST(FrameTimeStats, FramesFasterThanAMillisecondLeaveTheMeanRateAlone)
{
    FrameTimeStats stats(0);
    RunFrame(stats, 1000000, 100); // 1 ms: mean 1 ms, 1000 fps
    EXPECT_EQ(stats.GetMeanFps(), 1000);
    RunFrame(stats, 1000500, 100); // 0 ms: mean 0.5 ms
    EXPECT_FLOAT_EQ(stats.GetRunningMeanMs(), 0.5f);
    EXPECT_EQ(stats.GetMeanFps(), 1000);
}

TEST(FrameTimeStats, NoUpdatesGiveARateOfZero)
{
    FrameTimeStats stats(0);
    RunFrame(stats, FRAME_NS, 1000, 3);
    EXPECT_GT(stats.GetUpdateRate(), 0.0f);
    for (int i = 2; i < 20; ++i) {
        RunFrame(stats, i * FRAME_NS, 1000, 0);
    }
    EXPECT_EQ(stats.GetUpdateRate(), 0.0f);
}

} // namespace
