#include "libs/framework/graphicsapp/MainLoopFrameTimer.h"

#include "libs/vmk/Assert.h"

#include <chrono>
#include <thread>

namespace zun {

namespace {

int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepForNs(int64_t nanoseconds)
{
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

} // namespace

MainLoopFrameTimer::MainLoopFrameTimer() : MainLoopFrameTimer(&SteadyNowNs, &SleepForNs) {}

MainLoopFrameTimer::MainLoopFrameTimer(NowNsFunction nowNs, SleepNsFunction sleepNs)
    : m_nowNs(nowNs)
    , m_sleepNs(sleepNs)
    , m_FrameStats(nowNs())
    , m_FrameStartNS(static_cast<uint64_t>(nowNs()))
    , m_PrevFrameStartNS(m_FrameStartNS)
{
}

void MainLoopFrameTimer::MarkFirstMainLoop()
{
    m_firstMainLoopMS = static_cast<uint64_t>(m_nowNs()) / 1000000;
}

uint32_t MainLoopFrameTimer::Update(uint32_t frameRateCap)
{
    m_PrevFrameStartNS = m_FrameStartNS;
    m_FrameStartNS = static_cast<uint64_t>(m_nowNs());

    uint64_t t = static_cast<uint64_t>(m_nowNs());
    const uint64_t previous = m_LastFrameNS;
    if (!m_RenderingDisabled) {
        if (frameRateCap > 0) {
            const uint64_t period = 1000000000ull / frameRateCap;
            if (t - previous < period) {
                const uint64_t wait = period - (t - previous);
                m_sleepNs(static_cast<int64_t>(wait));
                t += wait;
            }
        }
    }
    m_LastFrameNS = t;
    ++m_FrameCount;

    const uint64_t frameStartTimeMS = t / 1000000;
    ZUN_ASSERT(frameStartTimeMS >= m_firstMainLoopMS);
    const uint32_t due = static_cast<uint32_t>((frameStartTimeMS - m_firstMainLoopMS) / m_MainLoopIntervalMS);
    // Unsigned: a count ahead of the clock also comes out above the cap and
    // re-bases.
    const uint32_t n = due - m_UpdatesDone;
    if (n <= MAX_UPDATES_PER_FRAME) {
        return n;
    }
    m_UpdatesDone = due - MAX_UPDATES_PER_FRAME;
    return MAX_UPDATES_PER_FRAME;
}

} // namespace zun
