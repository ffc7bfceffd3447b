#pragma once
// Short rolling histories of frame timings (the last RING_SIZE frames) and
// the frame and update rates derived from them. Belongs to the thread that
// renders its frames.

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun {

class FrameTimeStats {
public:
    static constexpr int32_t RING_SIZE = 15;

    // The first frame's delta and gap count from the construction (the
    // steady clock now), or from `startNs` in the clock of the frames.
    FrameTimeStats();
    explicit FrameTimeStats(int64_t startNs);

    void BeginFrame(int64_t nowNs);
    void EndFrame(int64_t nowNs);
    // Records the frame's delta, duration and gap and updates the rates.
    void AddSample();
    // Records the fixed-step updates of the frame and starts counting anew.
    void AddUpdateSample();
    // Starts the running mean and the lowest and highest rate afresh.
    void Reset();

    void AddUpdate() { ++m_updatesThisFrame; }
    uint32_t GetUpdatesThisFrame() const { return m_updatesThisFrame; }

    float GetFps() const { return m_fps; }
    float GetUpdateRate() const { return m_updateRate; }
    int32_t GetMeanFps() const { return m_meanFps; }
    uint32_t GetMinFps() const { return m_minFps; }
    uint32_t GetMaxFps() const { return m_maxFps; }
    float GetRunningMeanMs() const { return m_runningMeanMs; }
    uint32_t GetSampleCount() const { return m_sampleCount; }
    int64_t GetDeltaNs() const { return m_deltaNs; }
    int64_t GetDurationNs() const { return m_durationNs; }
    int64_t GetGapNs() const { return m_gapNs; }
    float GetAverageDurationMs() const { return m_avgDurationMs; }
    float GetAverageGapMs() const { return m_avgGapMs; }

private:
    static int64_t Sum(const vmk::Array<int64_t>& ring);

    float m_fps = 0.0f;
    float m_updateRate = 0.0f;
    int32_t m_meanFps = 0;
    uint32_t m_minFps = 0;
    uint32_t m_maxFps = 0;
    uint32_t m_updatesThisFrame = 0;
    vmk::Array<int64_t> m_deltaRing;
    vmk::Array<int64_t> m_durationRing;
    vmk::Array<int64_t> m_gapRing;
    vmk::Array<uint32_t> m_updateRing;
    uint32_t m_ringIndex = 0;
    uint32_t m_updateRingIndex = 0;
    int32_t m_ringSize = RING_SIZE;
    float m_runningMeanMs = 0.0f;
    uint32_t m_sampleCount = 0;
    int64_t m_frameStartNs = 0;
    int64_t m_frameEndNs = 0;
    int64_t m_durationNs = 0;
    int64_t m_gapNs = 0;
    float m_avgDurationMs = 0.0f;
    float m_avgGapMs = 0.0f;
    int64_t m_previousStartNs = 0;
    int64_t m_deltaNs = 0;
};

} // namespace zun
