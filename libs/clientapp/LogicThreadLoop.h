#pragma once
// The body of the "Logic thread": it owns the game client, advances it in
// ticks of 20 ms of wall-clock time (at most 10 per pass: after a stall the
// rest is dropped, not replayed), keeps its canvas in step with the window,
// has it draw once per pass with the fraction of the current tick that had
// passed, measures tick and draw rates and finally lets it quit.
//
// The pass has no sleep of its own while frames are handed over: the draw
// waits at the frame barrier until the main thread takes the frame, so one
// pass runs per displayed frame. When the hand-off is shut down the draw
// returns at once, and the loop sleeps to the next tick rather than spin.
//
// One instance for the process (Get); the clocks are injectable for tests.
// The main thread writes only the shutdown time.

#include <atomic>
#include <cstdint>

namespace zun {

class GameClientInterface;
class InputBase;
class Window;
namespace tidemark {
class ETRenderCore;
}

class LogicThreadLoop {
public:
    static constexpr int32_t TICK_MS = 20;
    static constexpr int32_t MAX_TICKS_PER_PASS = 10;
    static constexpr uint32_t RING_SIZE = 32;

    using NowMsFunction = int64_t (*)();
    using NowNsFunction = int64_t (*)();
    using SleepMsFunction = void (*)(int64_t milliseconds);

    // Where the pass finds the window's size: the render core (the size the
    // main thread published, or a window-size request pending in the logic
    // frame) and the start-up scale (points per pixel).
    struct Environment {
        tidemark::ETRenderCore* m_pRenderCore = nullptr;
        float m_scale = 1.0f;
    };

    LogicThreadLoop();
    LogicThreadLoop(NowMsFunction nowMs, NowNsFunction nowNs, SleepMsFunction sleepMs);

    static LogicThreadLoop& Get();

    // The whole loop: Start, passes until the shutdown time, Finish.
    void Run(GameClientInterface& client, InputBase& input, Window* pWindow, const Environment& environment);

    // The steps of Run, for tests.
    void Start(GameClientInterface& client, InputBase& input, Window* pWindow);
    bool ShouldRun() const;
    void RunPass(GameClientInterface& client, const Environment& environment);
    void Finish(GameClientInterface& client);

    // Main thread: the time (in the loop's milliseconds) at which the loop
    // ends; 0 runs on. The pass in progress completes first.
    void SetShutdownTime(int64_t milliseconds) { m_shutdownTime.store(milliseconds, std::memory_order_release); }
    int64_t GetShutdownTime() const { return m_shutdownTime.load(std::memory_order_acquire); }
    int64_t NowMs() const { return m_nowMs(); }

    int32_t GetTicksThisPass() const { return m_ticksThisPass; }
    // Logic thread, from a tick: no further tick runs in this pass, and the
    // tick and draw timing rings start again (a long loading tick is not
    // followed by a burst of catch-up ticks).
    void ResetPace();
    int32_t GetTicksPerSecond() const { return m_ticksPerSecond; }
    int32_t GetDrawsPerSecond() const { return m_drawsPerSecond; }
    int64_t GetLastPassTime() const { return m_lastPassTime; }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }

    // The canvas size for a window of `width` x `height` points: over the
    // scale, rounded half away from zero, raised to the minimum.
    static void ComputeCanvasSize(float width, float height, float scale, int32_t minWidth, int32_t minHeight,
                                  int32_t& canvasWidth, int32_t& canvasHeight);

private:
    struct Ring {
        int64_t m_times[RING_SIZE] = {};
        uint32_t m_index = 0;
    };
    // Records `m` and returns the rate over the ring, or `rate` unchanged
    // while the ring is not full.
    static int32_t Record(Ring& ring, int64_t m, int32_t rate);
    void CheckCanvas(GameClientInterface& client, const Environment& environment);

    NowMsFunction m_nowMs;
    NowNsFunction m_nowNs;
    SleepMsFunction m_sleepMs;
    std::atomic<int64_t> m_shutdownTime{0};
    std::atomic<bool> m_finished{false};
    int32_t m_ticksThisPass = 0;
    Ring m_tickTimes;
    int32_t m_ticksPerSecond = 0;
    Ring m_drawTimes;
    int32_t m_drawsPerSecond = 0;
    int64_t m_lastPassTime = 0;
    int64_t m_now = 0;
    int64_t m_previousCycle = 0;
};

} // namespace zun
