// The logic loop's passes on an injected clock: the 10-tick cap with the
// rest dropped, 50 ticks a second at 60 displayed frames, the draw
// fraction, the rates' start, the canvas check (a pending window-size
// request first), and no spinning when nothing hands frames over.

#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zun;

int64_t g_nowMs = 0;
std::vector<int64_t> g_sleeps;

int64_t FakeNowMs()
{
    return g_nowMs;
}

int64_t FakeNowNs()
{
    return g_nowMs * 1000000;
}

void FakeSleep(int64_t milliseconds)
{
    g_sleeps.push_back(milliseconds);
    g_nowMs += milliseconds;
}

class RecordingClient final : public GameClientInterface {
public:
    bool ParseCommandLine(const vmk::Array<vmk::string>&) override { return true; }
    void Init(InputBase&) override { ++m_inits; }
    void Tick() override { ++m_ticks; }
    bool Draw(bool redraw, float fraction) override
    {
        m_fractions.push_back(fraction);
        m_redraws.push_back(redraw);
        // Time passes in the draw, as it does at the frame barrier.
        g_nowMs += m_drawTakesMs;
        if (m_drawUntilMs > g_nowMs) {
            g_nowMs = m_drawUntilMs;
        }
        return m_handsOver;
    }
    void OnCanvasResize() override
    {
        ++m_resizes;
        m_canvasWidth = m_nextCanvasWidth;
        m_canvasHeight = m_nextCanvasHeight;
    }
    void Quit() override { ++m_quits; }

    int m_inits = 0;
    int m_ticks = 0;
    int m_resizes = 0;
    int m_quits = 0;
    bool m_handsOver = true;
    int64_t m_drawTakesMs = 0;
    int64_t m_drawUntilMs = 0;
    int32_t m_nextCanvasWidth = 0;
    int32_t m_nextCanvasHeight = 0;
    std::vector<float> m_fractions;
    std::vector<bool> m_redraws;
};

class LogicThreadLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nowMs = 100000; // a multiple of 20: cycle 5000
        g_sleeps.clear();
        m_environment.m_pRenderCore = &m_core;
        m_environment.m_scale = 0.5f;
        m_core.PublishWindowSize(400.0f, 300.0f, 0.5f);
        m_client.m_nextCanvasWidth = 800;
        m_client.m_nextCanvasHeight = 600;
        m_loop.Start(m_client, m_input, nullptr);
    }

    // One pass whose draw takes `drawMs`; the ticks it ran.
    int Pass(int64_t drawMs)
    {
        m_client.m_drawTakesMs = drawMs;
        const int before = m_client.m_ticks;
        m_loop.RunPass(m_client, m_environment);
        return m_client.m_ticks - before;
    }

    RecordingClient m_client;
    InputBase m_input;
    tidemark::ETRenderCore m_core;
    LogicThreadLoop::Environment m_environment;
    LogicThreadLoop m_loop{&FakeNowMs, &FakeNowNs, &FakeSleep};
};

TEST_F(LogicThreadLoopTest, TicksFollowTheClockTenAtMostPerPass)
{
    // Each pass takes its time at the end of the previous one, so a pass's
    // ticks follow from the draws before it. The first pass runs 10: the
    // previous cycle starts at 0.
    struct Case {
        int64_t drawMs;
        int ticks;
    };
    const Case cases[] = {{5, 10}, {10, 0}, {5, 0}, {20, 1}, {40, 1}, {1000, 2}, {20, 10}, {0, 1}};
    int pass = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Pass(c.drawMs), c.ticks) << "pass " << ++pass;
        EXPECT_EQ(m_loop.GetTicksThisPass(), c.ticks);
    }
    EXPECT_EQ(m_client.m_ticks, 25) << "after the 1 s stall: 10, not 50, and nothing carried";
}

TEST_F(LogicThreadLoopTest, SixtyFramesASecondRunFiftyTicks)
{
    Pass(0);
    const int afterFirst = m_client.m_ticks;
    int passesWithNone = 0;
    m_client.m_drawUntilMs = 100000 + 1000 / 60;
    Pass(0);
    for (int frame = 1; frame <= 60; ++frame) {
        m_client.m_drawUntilMs = 100000 + (frame + 1) * 1000 / 60;
        const int ticks = Pass(0);
        EXPECT_LE(ticks, 1);
        passesWithNone += ticks == 0 ? 1 : 0;
    }
    EXPECT_EQ(m_client.m_ticks - afterFirst, 50);
    EXPECT_EQ(passesWithNone, 10);
}

TEST_F(LogicThreadLoopTest, TheDrawGetsThePartOfTheCycleThatHadPassed)
{
    const int64_t offsets[] = {0, 5, 10, 15, 19};
    for (int64_t offset : offsets) {
        g_nowMs = 200000 + offset;
        m_loop.Start(m_client, m_input, nullptr);
        m_loop.RunPass(m_client, m_environment);
        EXPECT_FLOAT_EQ(m_client.m_fractions.back(), static_cast<float>(offset) / 20.0f) << offset << " ms";
    }
}

TEST_F(LogicThreadLoopTest, RatesStayZeroUntilTheRingsAreFull)
{
    for (int pass = 0; pass < 3; ++pass) {
        Pass(200); // 10 ticks each
    }
    EXPECT_EQ(m_client.m_ticks, 30);
    EXPECT_EQ(m_loop.GetTicksPerSecond(), 0);
    Pass(200);
    EXPECT_GT(m_loop.GetTicksPerSecond(), 0) << "after 32 ticks";
    EXPECT_EQ(m_loop.GetDrawsPerSecond(), 0) << "only 4 passes drawn";
}

TEST_F(LogicThreadLoopTest, TheCanvasFollowsThePendingRequestBeforeThePublishedWindow)
{
    // 400 x 300 points at 0.5 points per pixel: 800 x 600.
    m_client.m_canvasWidth = 800;
    m_client.m_canvasHeight = 600;
    m_loop.RunPass(m_client, m_environment);
    EXPECT_EQ(m_client.m_resizes, 0);

    m_core.RequestWindowSize(320, 240);
    m_client.m_nextCanvasWidth = 640;
    m_client.m_nextCanvasHeight = 480;
    m_loop.RunPass(m_client, m_environment);
    EXPECT_EQ(m_client.m_resizes, 1) << "the request counts before the main thread applied it";

    // A forced resize with an unchanged size still calls, once.
    m_client.m_forceResize = true;
    m_loop.RunPass(m_client, m_environment);
    EXPECT_EQ(m_client.m_resizes, 2);
    EXPECT_FALSE(m_client.m_forceResize.load());
    m_loop.RunPass(m_client, m_environment);
    EXPECT_EQ(m_client.m_resizes, 2);

    // The minimum raises the canvas.
    int32_t width = 0;
    int32_t height = 0;
    LogicThreadLoop::ComputeCanvasSize(149.75f, 100.0f, 0.5f, 765, 0, width, height);
    EXPECT_EQ(width, 765);
    EXPECT_EQ(height, 200);
    LogicThreadLoop::ComputeCanvasSize(149.75f, 149.7f, 0.5f, 0, 0, width, height);
    EXPECT_EQ(width, 300) << "299.5 rounds half away from zero";
    EXPECT_EQ(height, 299);
}

TEST_F(LogicThreadLoopTest, WithoutAHandOverThePassSleepsToTheNextTick)
{
    m_client.m_handsOver = false;
    g_nowMs = 100007;
    m_loop.Start(m_client, m_input, nullptr);
    m_loop.RunPass(m_client, m_environment);
    ASSERT_EQ(g_sleeps.size(), 1u);
    EXPECT_EQ(g_sleeps[0], 13);
    EXPECT_EQ(g_nowMs % 20, 0);
    // Every later pass therefore runs one tick: no spinning, no burst.
    for (int i = 0; i < 5; ++i) {
        m_loop.RunPass(m_client, m_environment);
        EXPECT_EQ(m_loop.GetTicksThisPass(), 1);
    }
}

TEST_F(LogicThreadLoopTest, TheLoopEndsAtTheShutdownTimeAndQuits)
{
    m_loop.SetShutdownTime(g_nowMs + 100);
    m_client.m_handsOver = false; // paced by the sleeps
    m_loop.Run(m_client, m_input, nullptr, m_environment);
    EXPECT_TRUE(m_loop.IsFinished());
    EXPECT_EQ(m_client.m_quits, 1);
    EXPECT_GE(g_nowMs, 100100);
    EXPECT_LE(m_client.m_fractions.size(), 7u);
}

} // namespace
