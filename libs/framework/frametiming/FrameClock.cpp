#include "libs/framework/frametiming/FrameClock.h"

#include <chrono>

namespace zun {

namespace {

constinit FrameClock g_frameClock;

} // namespace

FrameClock& FrameClock::Get()
{
    return g_frameClock;
}

float FrameClock::Tick()
{
    return TickAt(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

float FrameClock::TickAt(int64_t nowNs)
{
    constexpr std::memory_order order = std::memory_order_relaxed;
    const int64_t lastTickNs = m_lastTickNs.load(order);
    if (m_frameTimeMs.load(order) == 0 || nowNs < lastTickNs) {
        m_lastTickNs.store(nowNs, order);
        m_startNs.store(nowNs, order);
        m_frameTimeMs.store(nowNs / 1000000, order);
        m_startTimeMs.store(nowNs / 1000000, order);
        m_stepSeconds.store(MIN_STEP_SECONDS, order);
    } else {
        const int64_t stepNs = nowNs - lastTickNs;
        m_stepNs.store(stepNs, order);
        m_stepSeconds.store(stepNs == 0 ? MIN_STEP_SECONDS : static_cast<double>(stepNs) * 0.000000001, order);
        m_frameTimeMs.store(nowNs / 1000000, order);
        m_lastTickNs.store(nowNs, order);
    }
    const float elapsed = static_cast<float>(static_cast<double>(nowNs - m_startNs.load(order)) * 0.000000001);
    m_elapsedSeconds.store(elapsed, order);
    return elapsed;
}

} // namespace zun
