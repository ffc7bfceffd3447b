#pragma once
// Draw counts of a render context: this frame's, averages over a window of
// frames, and the previous frame's copies that overlays read.

#include <cstdint>

namespace zun {

struct RenderFrameStatistics {
    static constexpr uint32_t AVERAGING_WINDOW = 60;

    // Called as each frame begins: accumulates the frame that ended, turns
    // the accumulators into averages once per window, copies the counts to
    // the previous-frame slots and restarts this frame's counters.
    void RollOver()
    {
        ++m_FrameCounter;
        m_AccumulatedDrawCalls += m_DrawCalls;
        m_AccumulatedTriangles += m_Triangles;
        if (m_FrameCounter >= m_AveragingWindow) {
            m_AverageDrawCalls = m_AccumulatedDrawCalls / m_FrameCounter;
            m_AverageTriangles = m_AccumulatedTriangles / m_FrameCounter;
            m_AccumulatedDrawCalls = 0;
            m_AccumulatedTriangles = 0;
            m_FrameCounter = 0;
        }
        m_PrevDrawCalls = m_DrawCalls;
        m_PrevAverageDrawCalls = m_AverageDrawCalls;
        m_PrevAccumulatedDrawCalls = m_AccumulatedDrawCalls;
        m_PrevTriangles = m_Triangles;
        m_PrevAverageTriangles = m_AverageTriangles;
        m_PrevAccumulatedTriangles = m_AccumulatedTriangles;
        m_PrevLines = m_Lines;
        m_DrawCalls = 0;
        m_Triangles = 0;
        m_Lines = 0;
    }

    uint32_t m_FrameCounter = 0;
    uint32_t m_AveragingWindow = AVERAGING_WINDOW;
    uint32_t m_DrawCalls = 0;
    uint32_t m_AverageDrawCalls = 0;
    uint32_t m_AccumulatedDrawCalls = 0;
    uint32_t m_Triangles = 0;
    uint32_t m_AverageTriangles = 0;
    uint32_t m_AccumulatedTriangles = 0;
    uint32_t m_Lines = 0;

    uint32_t m_PrevDrawCalls = 0;
    uint32_t m_PrevAverageDrawCalls = 0;
    uint32_t m_PrevAccumulatedDrawCalls = 0;
    uint32_t m_PrevTriangles = 0;
    uint32_t m_PrevAverageTriangles = 0;
    uint32_t m_PrevAccumulatedTriangles = 0;
    uint32_t m_PrevLines = 0;
};

} // namespace zun
