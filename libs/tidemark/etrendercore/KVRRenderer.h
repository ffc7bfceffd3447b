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
    // window requests and draws the frame. Without, it only passes the
    // barrier.
    void RenderFrame(bool draw);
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

private:
    KVRRenderer() = default;

    std::atomic<uint64_t> m_framesRendered{0};
    std::atomic<uint64_t> m_framesPassed{0};
};

} // namespace zun::tidemark
