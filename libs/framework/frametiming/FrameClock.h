#pragma once
// The process-wide frame time. The graphics application advances it once
// per rendered frame on the main thread, so all code of one frame sees the
// same time; other threads read it without a lock and may see the previous
// or the current tick.

#include <atomic>
#include <cstdint>

namespace zun {

class FrameClock {
public:
    static constexpr double MIN_STEP_SECONDS = 0.000001;

    // The process-wide instance, zero until the first tick.
    static FrameClock& Get();

    // Advances to the steady clock's time; returns the seconds since the
    // first tick (or the last restart).
    float Tick();
    // The same for a given steady-clock reading. A first tick, or a reading
    // earlier than the last one, restarts the clock there.
    float TickAt(int64_t nowNs);

    int64_t GetFrameTimeMs() const { return m_frameTimeMs.load(std::memory_order_relaxed); }
    int64_t GetStartTimeMs() const { return m_startTimeMs.load(std::memory_order_relaxed); }
    double GetStepSeconds() const { return m_stepSeconds.load(std::memory_order_relaxed); }
    int64_t GetLastTickNs() const { return m_lastTickNs.load(std::memory_order_relaxed); }
    int64_t GetStartNs() const { return m_startNs.load(std::memory_order_relaxed); }
    int64_t GetStepNs() const { return m_stepNs.load(std::memory_order_relaxed); }
    float GetElapsedSeconds() const { return m_elapsedSeconds.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_frameTimeMs{0};
    std::atomic<int64_t> m_startTimeMs{0};
    std::atomic<double> m_stepSeconds{0.0};
    std::atomic<int64_t> m_lastTickNs{0};
    std::atomic<int64_t> m_startNs{0};
    std::atomic<int64_t> m_stepNs{0};
    std::atomic<float> m_elapsedSeconds{0.0f};
};

} // namespace zun
