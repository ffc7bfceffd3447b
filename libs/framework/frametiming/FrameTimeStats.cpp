#include "libs/framework/frametiming/FrameTimeStats.h"

#include <chrono>
#include <limits>

namespace zun {

FrameTimeStats::FrameTimeStats()
    : FrameTimeStats(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count())
{
}

// Without a start the first frame would count from the clock's origin (the
// machine's uptime) and spoil the rates of a whole ring.
FrameTimeStats::FrameTimeStats(int64_t startNs)
    : m_deltaRing(RING_SIZE)
    , m_durationRing(RING_SIZE)
    , m_gapRing(RING_SIZE)
    , m_updateRing(RING_SIZE)
    , m_frameStartNs(startNs)
    , m_frameEndNs(startNs)
{
}

void FrameTimeStats::BeginFrame(int64_t nowNs)
{
    m_previousStartNs = m_frameStartNs;
    m_frameStartNs = nowNs;
    m_deltaNs = nowNs - m_previousStartNs;
    m_gapNs = nowNs - m_frameEndNs;
}

void FrameTimeStats::EndFrame(int64_t nowNs)
{
    m_frameEndNs = nowNs;
    m_durationNs = nowNs - m_frameStartNs;
}

int64_t FrameTimeStats::Sum(const vmk::Array<int64_t>& ring)
{
    int64_t sum = 0;
    for (const int64_t value : ring) {
        sum += value;
    }
    return sum;
}

void FrameTimeStats::AddSample()
{
    m_deltaRing[m_ringIndex] = m_deltaNs;
    m_durationRing[m_ringIndex] = m_durationNs;
    m_gapRing[m_ringIndex] = m_gapNs;
    m_ringIndex = (m_ringIndex + 1) % static_cast<uint32_t>(m_ringSize);

    // Empty slots count as zero: the mean always divides by the ring size.
    m_avgDurationMs = static_cast<float>(Sum(m_durationRing) / RING_SIZE) * 0.000001f;
    m_avgGapMs = static_cast<float>(Sum(m_gapRing) / RING_SIZE) * 0.000001f;

    const int64_t deltaSum = Sum(m_deltaRing);
    if (deltaSum >= RING_SIZE) {
        // Compared and truncated before the narrowing to float, which would
        // round 59.9999988 up to 60.
        const double fps = 1000000000.0 / static_cast<double>(deltaSum / RING_SIZE);
        m_fps = static_cast<float>(fps);
        if (fps > static_cast<double>(m_maxFps)) {
            m_maxFps = static_cast<uint32_t>(fps);
        }
        if (fps < static_cast<double>(m_minFps)) {
            m_minFps = static_cast<uint32_t>(fps);
        }
    }

    const float deltaMs = static_cast<float>(m_deltaNs / 1000000);
    m_runningMeanMs = (m_runningMeanMs * static_cast<float>(m_sampleCount) + deltaMs) /
                      static_cast<float>(m_sampleCount + 1);
    ++m_sampleCount;
    if (m_runningMeanMs >= 1.0f) {
        m_meanFps = 1000 / static_cast<int32_t>(m_runningMeanMs);
    }
}

void FrameTimeStats::AddUpdateSample()
{
    m_updateRing[m_updateRingIndex] = m_updatesThisFrame;
    m_updateRingIndex = (m_updateRingIndex + 1) % static_cast<uint32_t>(m_ringSize);
    m_updatesThisFrame = 0;

    uint64_t updates = 0;
    for (const uint32_t value : m_updateRing) {
        updates += value;
    }
    const int64_t deltaSum = Sum(m_deltaRing);
    if (updates == 0) {
        // No update in the whole ring: the rate is zero once time has passed.
        if (deltaSum > 0) {
            m_updateRate = 0.0f;
        }
        return;
    }
    const float ratio = static_cast<float>(deltaSum) / static_cast<float>(updates);
    if (ratio >= 1.0f) {
        m_updateRate = 1000000000.0f / ratio;
    }
}

void FrameTimeStats::Reset()
{
    m_runningMeanMs = 0.0f;
    m_sampleCount = 0;
    m_meanFps = 0;
    m_minFps = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    m_maxFps = 0;
}

} // namespace zun
