#pragma once
// The render bridge's renderer: the two ends of the frame hand-off between
// the logic thread, which writes a frame of the ported client, and the main
// thread, which draws it. Created on first use and kept for the process;
// it works on the published render core (ETRenderCore::GetInstance) and does
// nothing without one.
//
// Per displayed frame the logic thread presents its frame (PresentLogicFrame,
// from the client's draw) and the main thread takes it (RenderFrame); they
// meet at the core's frame barrier. ReleaseFrame shuts the barrier down, for
// good, so a logic thread waiting in its draw goes on at shutdown.

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

class ETRenderCore;

// What RenderFrame did with the drawable.
enum class KVRFrameResult {
    // The bridge drew nothing (no frame met, it only passed the barrier, or
    // no GPU resources): the drawable is the application's.
    NOT_DRAWN,
    // The frame is drawn: it wants presenting.
    DRAWN,
    // The frame would draw what the drawable shows already: nothing drawn,
    // and the last frame presented stays.
    UNCHANGED,
};

// What the renderer measured. Times in microseconds; the phase sums (window
// and texture work, scene, canvas) and the vertex sum count `m_frames`
// drawn frames.
struct KVRRendererStatistics {
    uint64_t m_presentMicroseconds = 0;
    uint64_t m_phaseSums[3] = {0, 0, 0};
    uint64_t m_vertexSum = 0;
    uint64_t m_frames = 0;
    // Bytes of textures and buffers the bridge holds on the device.
    uint64_t m_memoryInUse = 0;
    // Per frame: textures uploaded and triangles drawn into the scene.
    uint32_t m_textureUploads = 0;
    uint32_t m_sceneTriangles = 0;
    // Per frame: canvas pixels uploaded (the whole canvas, or the areas the
    // frame changed).
    uint64_t m_canvasPixelsUploaded = 0;
};

class KVRRenderer {
public:
    static KVRRenderer& Instance();

    KVRRenderer(const KVRRenderer&) = delete;
    KVRRenderer& operator=(const KVRRenderer&) = delete;

    // Fatal unless called on the recorded render or logic thread.
    void AssertRenderThread() const;
    void AssertLogicThread() const;

    // Main thread: waits at the frame barrier for the logic thread's frame
    // (unless the barrier is shut down); with `draw`, then applies the
    // window requests and draws the frame, unless it would draw the frame
    // shown already and `redraw` is off (the window's contents were lost).
    // Without `draw`, it only passes the barrier.
    KVRFrameResult RenderFrame(bool draw, bool redraw = false);
    // Opens the frame barrier for good.
    void ReleaseFrame();

    // Logic thread: the end of the frame's drawing (texture uploads and the
    // per-texture parameters go to the core here).
    void EndLogicFrame();
    // Logic thread: hands the frame over and waits until the main thread
    // took it. False when the barrier is open (shut down): nothing waited.
    bool PresentLogicFrame();

    // Frames the main thread took with drawing, and without.
    uint64_t GetFramesRendered() const { return m_framesRendered.load(std::memory_order_relaxed); }
    uint64_t GetFramesPassed() const { return m_framesPassed.load(std::memory_order_relaxed); }

    void SetRendering(bool enabled) { m_rendering.store(enabled, std::memory_order_relaxed); }
    bool IsRendering() const { return m_rendering.load(std::memory_order_relaxed); }

    KVRRendererStatistics GetStatistics() const;
    // The compositor's report of a drawn frame (main thread).
    void RecordFrame(const KVRRendererStatistics& frame);

private:
    KVRRenderer() = default;

    std::atomic<bool> m_rendering{true};
    mutable std::mutex m_statisticsMutex;
    KVRRendererStatistics m_statistics;

    std::atomic<uint64_t> m_framesRendered{0};
    std::atomic<uint64_t> m_framesPassed{0};
};

} // namespace zun::tidemark
