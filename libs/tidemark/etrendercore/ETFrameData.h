#pragma once
// One half of the render bridge's double-buffered frame data: what the
// logic thread writes during its frame and the main thread reads after the
// frame hand-off. The logic thread owns the logic half, the main thread the
// render half; they change hands only at the frame barrier.

#include <cstdint>

namespace zun::tidemark {

struct ETFrameData {
    // m_windowRequests: a size request (m_requestedWidth x m_requestedHeight
    // in pixels) and the fullscreen value.
    static constexpr uint32_t REQUEST_WINDOW_SIZE = 1u << 0;
    static constexpr uint32_t REQUEST_FULLSCREEN = 1u << 1;
    // m_windowChanges: which window values changed this frame.
    static constexpr uint32_t WINDOW_CHANGED_TOPMOST = 4;
    static constexpr uint32_t WINDOW_CHANGED_FULLSCREEN = 16;
    // m_frameFlags.
    static constexpr uint32_t FRAME_CANVAS_SIZE_CHANGED = 8;

    int32_t m_requestedWidth = 0;
    int32_t m_requestedHeight = 0;
    uint32_t m_windowRequests = 0;
    uint8_t m_windowTopmost = 0;
    uint8_t m_fullscreen = 0;
    uint32_t m_windowChanges = 0;
    int32_t m_canvasWidth = 0;
    int32_t m_canvasHeight = 0;
    uint32_t m_frameFlags = 0;
    // The logic frame's number, counted by the hand-off.
    uint64_t m_frameNumber = 0;

    bool HasWindowSizeRequest() const { return (m_windowRequests & REQUEST_WINDOW_SIZE) != 0; }
};

} // namespace zun::tidemark
