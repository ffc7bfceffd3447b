#pragma once
// The graphics application's frame timing: how many fixed-step updates of
// 20 ms are due at the start of a frame, counted from the end of start-up,
// and the frame-rate cap, enforced by sleeping inside the frame before the
// updates are counted. A backlog of more than 100 updates is cut to 100 and
// the rest dropped, so a stall never turns into an unbounded catch-up.
//
// Main thread only; other parts read the counters (the 50 Hz time base,
// the frame number) through the application object. The clock and the
// sleep are injectable for tests.

#include "libs/framework/frametiming/FrameTimeStats.h"

#include <cstdint>

namespace zun {

class MainLoopFrameTimer {
public:
    static constexpr uint32_t DEFAULT_INTERVAL_MS = 20;
    static constexpr uint32_t MAX_UPDATES_PER_FRAME = 100;

    using NowNsFunction = int64_t (*)();
    using SleepNsFunction = void (*)(int64_t nanoseconds);

    MainLoopFrameTimer();
    // A clock in steady-clock nanoseconds and the sleep that goes with it.
    MainLoopFrameTimer(NowNsFunction nowNs, SleepNsFunction sleepNs);

    // The origin of the update count: the clock now (end of start-up).
    void MarkFirstMainLoop();
    // Starts the frame, sleeps for the cap (frames per second, 0 none) and
    // returns the fixed updates due.
    uint32_t Update(uint32_t frameRateCap);

    // Bookkeeping of one fixed update that ran.
    void CountUpdate()
    {
        ++m_TotalUpdates;
        ++m_UpdatesDone;
        m_FrameStats.AddUpdate();
    }
    void CountRenderedFrame() { ++m_FramesRendered; }

    uint32_t GetMainLoopInterval() const { return m_MainLoopIntervalMS; }
    uint32_t GetUpdatesPerSecond() const { return m_UpdatesPerSecond; }
    uint32_t GetTotalUpdates() const { return m_TotalUpdates; }
    uint32_t GetUpdatesDone() const { return m_UpdatesDone; }
    void SetUpdatesDone(uint32_t updatesDone) { m_UpdatesDone = updatesDone; }
    uint32_t GetFramesRendered() const { return m_FramesRendered; }
    uint64_t GetFirstMainLoopMS() const { return m_firstMainLoopMS; }
    void SetFirstMainLoopMS(uint64_t milliseconds) { m_firstMainLoopMS = milliseconds; }
    uint64_t GetFrameCount() const { return m_FrameCount; }
    uint64_t GetLastFrameNS() const { return m_LastFrameNS; }
    uint64_t GetFrameStartNS() const { return m_FrameStartNS; }
    uint64_t GetPrevFrameStartNS() const { return m_PrevFrameStartNS; }
    void SetExtraFramesRequested(bool requested) { m_ExtraFramesRequested = requested; }
    bool GetExtraFramesRequested() const { return m_ExtraFramesRequested; }
    void SetRenderingDisabled(bool disabled) { m_RenderingDisabled = disabled; }
    bool IsRenderingDisabled() const { return m_RenderingDisabled; }
    FrameTimeStats& GetFrameStats() { return m_FrameStats; }
    const FrameTimeStats& GetFrameStats() const { return m_FrameStats; }
    int64_t NowNs() const { return m_nowNs(); }

private:
    NowNsFunction m_nowNs;
    SleepNsFunction m_sleepNs;
    uint32_t m_MainLoopIntervalMS = DEFAULT_INTERVAL_MS;
    uint32_t m_UpdatesPerSecond = 1000 / DEFAULT_INTERVAL_MS;
    uint32_t m_TotalUpdates = 1;
    uint32_t m_UpdatesDone = 1;
    uint32_t m_FramesRendered = 1;
    uint64_t m_firstMainLoopMS = 0;
    bool m_ExtraFramesRequested = false;
    uint64_t m_FrameCount = 0;
    FrameTimeStats m_FrameStats;
    uint64_t m_LastFrameNS = 0;
    bool m_RenderingDisabled = false;
    uint64_t m_FrameStartNS;
    uint64_t m_PrevFrameStartNS;
};

} // namespace zun
