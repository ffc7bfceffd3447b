// The frame timer on an injected clock: updates due from the start-up
// origin, the backlog cut at 100 with the rest dropped, the unsigned re-base
// of a count ahead of the clock, and the frame-rate cap's sleep.

#include "libs/framework/graphicsapp/MainLoopFrameTimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zun::MainLoopFrameTimer;

constexpr int64_t MS = 1000000;

int64_t g_nowNs = 0;
std::vector<int64_t> g_sleeps;

int64_t FakeNow()
{
    return g_nowNs;
}

void FakeSleep(int64_t nanoseconds)
{
    g_sleeps.push_back(nanoseconds);
    g_nowNs += nanoseconds;
}

class MainLoopFrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nowNs = 1000 * MS;
        g_sleeps.clear();
        m_timer.MarkFirstMainLoop();
    }

    // Runs the updates Update reports, as the application does.
    uint32_t Frame(int64_t atMs, uint32_t cap = 0)
    {
        g_nowNs = 1000 * MS + atMs * MS;
        const uint32_t due = m_timer.Update(cap);
        for (uint32_t i = 0; i < due; ++i) {
            m_timer.CountUpdate();
        }
        return due;
    }

    MainLoopFrameTimer m_timer{&FakeNow, &FakeSleep};
};

TEST_F(MainLoopFrameTimerTest, UpdatesDueFollowTheClockFromTheOrigin)
{
    EXPECT_EQ(m_timer.GetFirstMainLoopMS(), 1000u);
    struct Case {
        int64_t atMs;
        uint32_t due;
    };
    // 45 ms with one update counted as done: due 2, so 1 runs.
    const Case cases[] = {{20, 0}, {39, 0}, {45, 1}, {59, 0}, {60, 1}, {100, 2}, {101, 0}, {160, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Frame(c.atMs), c.due) << "at " << c.atMs << " ms";
    }
    EXPECT_EQ(m_timer.GetUpdatesDone(), 8u);
    EXPECT_EQ(m_timer.GetTotalUpdates(), 8u);
    EXPECT_EQ(m_timer.GetFrameCount(), 8u);
}

TEST_F(MainLoopFrameTimerTest, AFirstFrameInsideTheFirstIntervalIsAheadOfTheClock)
{
    // One update counts as done from the start, so within the first 20 ms
    // the unsigned difference wraps: 100 updates, and the count re-bases.
    EXPECT_EQ(Frame(5), 100u);
    EXPECT_EQ(m_timer.GetUpdatesDone(), 0u);
    EXPECT_EQ(Frame(25), 1u);
}

TEST_F(MainLoopFrameTimerTest, AStallRunsAHundredUpdatesAndDropsTheRest)
{
    EXPECT_EQ(Frame(20), 0u); // due 1, one counted as done at start
    EXPECT_EQ(Frame(5000), 100u) << "250 due, 249 pending, cut to 100";
    EXPECT_EQ(m_timer.GetUpdatesDone(), 250u);
    EXPECT_EQ(Frame(5020), 1u) << "the next frame goes on from the clock, without the 149 dropped";
    EXPECT_EQ(Frame(5040), 1u);
}

TEST_F(MainLoopFrameTimerTest, ACountAheadOfTheClockRebasesThroughTheUnsignedDifference)
{
    m_timer.SetUpdatesDone(50);
    EXPECT_EQ(Frame(100), 100u);
    EXPECT_EQ(m_timer.GetUpdatesDone(), 5u);
}

TEST_F(MainLoopFrameTimerTest, TheCapSleepsTheRestOfTheFrameBeforeCounting)
{
    Frame(0, 60);
    EXPECT_TRUE(g_sleeps.empty()) << "the first frame has no previous one";
    // 10 ms after the previous frame at a cap of 60: about 6.67 ms more.
    Frame(10, 60);
    ASSERT_EQ(g_sleeps.size(), 1u);
    EXPECT_EQ(g_sleeps[0], 1000000000 / 60 - 10 * MS);
    EXPECT_EQ(m_timer.GetLastFrameNS(), static_cast<uint64_t>(g_nowNs));
    // A slow frame does not sleep; no cap never sleeps.
    Frame(100, 60);
    Frame(101, 0);
    EXPECT_EQ(g_sleeps.size(), 1u);
    // With rendering disabled the cap is off.
    m_timer.SetRenderingDisabled(true);
    Frame(102, 60);
    EXPECT_EQ(g_sleeps.size(), 1u);
}

TEST_F(MainLoopFrameTimerTest, AFrameBeforeTheOriginIsFatal)
{
    g_nowNs = 500 * MS;
    EXPECT_DEATH(m_timer.Update(0), "frameStartTimeMS >= m_firstMainLoopMS");
}

} // namespace
