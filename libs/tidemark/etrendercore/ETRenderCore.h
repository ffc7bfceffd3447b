#pragma once
// The render bridge's core: what the ported client hands the engine each
// frame. The application object owns one (the client application's member)
// and publishes it while it lives; stand-alone cores (audio tests) are not
// published.
//
// Frame hand-off: two halves of frame data. The logic thread writes the
// logic half; at the frame barrier the halves swap and the main thread reads
// the render half. Requests the main thread has not applied yet are carried
// into the next frame rather than lost.
//
// GPU resources are made on the main thread with the render context locked
// and released on context loss and at shutdown.
//
// Audio half: the engine audio renderer that the legacy PCM player starts,
// tops up and stops. The audio renderer holder is read and changed under the global audio
// mutex only (libs/hal/audio/AudioLocks.h). The mixing thread reads the
// holder for as long as a renderer runs, so the destructor stops the mixer.

#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/AudioRendererParameters.h"
#include "libs/hal/render/OGL/RenderDeviceCaps_OGL.h"
#include "libs/tidemark/etrendercore/ETFrameData.h"
#include "libs/tidemark/etrendercore/FrameBarrier.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zun {
class AudioBuffer;
class BaseApp;
}

namespace zun::tidemark {

class ETRenderCore {
public:
    // The start parameters of the engine audio renderer: 56 audible voices,
    // 22050 Hz, a 4096-frame master bus, 1024-frame device blocks.
    static constexpr AudioRendererParameters AUDIO_PARAMETERS{56, 22050, 4096, 1024};

    // What the render thread's registration reads of the device.
    struct RenderState {
        RenderDeviceCaps m_caps;
        bool m_capsRead = false;
    };

    // A stand-alone core, not published.
    ETRenderCore();
    // The application's core, published as the process-wide one (one at a
    // time; a second is a broken invariant).
    ETRenderCore(BaseApp* pApplication, int32_t options);
    ~ETRenderCore();

    // The published core, or null.
    static ETRenderCore* GetInstance();
    BaseApp* GetApplication() const { return m_pApplication; }

    // Main thread, render context locked.
    void CreateGPUResources();
    void ReleaseGPUResources();
    bool HasGPUResources() const { return m_gpuResourcesCreated; }
    uint32_t GetGPUResourceCreations() const { return m_gpuResourceCreations; }

    // The logic thread's half (logic thread only) and the main thread's half
    // (main thread only, after the hand-off).
    ETFrameData& GetLogicFrame() { return m_frames[m_logicIndex]; }
    ETFrameData& GetRenderFrame() { return m_frames[m_logicIndex ^ 1u]; }
    FrameBarrier& GetFrameBarrier() { return m_frameBarrier; }

    // Logic thread: asks the main thread to size the window (in pixels) at
    // the next hand-off.
    void RequestWindowSize(int32_t width, int32_t height);
    // Main thread: applies the render half's window requests to the
    // application's window and clears them.
    void ApplyWindowRequests();

    // Main thread, each frame: the window's size in points and the start-up
    // scale (points per pixel), for the logic thread's canvas check.
    void PublishWindowSize(float width, float height, float scale)
    {
        m_windowWidth.store(width, std::memory_order_relaxed);
        m_windowHeight.store(height, std::memory_order_relaxed);
        m_windowScale.store(scale, std::memory_order_relaxed);
    }
    void GetPublishedWindowSize(float& width, float& height) const
    {
        width = m_windowWidth.load(std::memory_order_relaxed);
        height = m_windowHeight.load(std::memory_order_relaxed);
    }
    float GetPublishedScale() const { return m_windowScale.load(std::memory_order_relaxed); }

    RenderState& GetRenderState() { return m_renderState; }
    const RenderState& GetRenderState() const { return m_renderState; }
    ETRenderCore(const ETRenderCore&) = delete;
    ETRenderCore& operator=(const ETRenderCore&) = delete;

    // 1 when a renderer is held or one was started (the name "MixerWorker"
    // is registered first); 0 when it could not start, and the holder is
    // left empty, so that a later call tries again.
    int StartMixer();
    // Shuts the held renderer down and lets it go; nothing without one.
    void StopMixer();
    // Adds a block of 32-bit float planar frames into the master bus, each
    // master channel taking the block's channel of the same number (or
    // channel 0), centred (about 0.7071 a side), and commits them. The
    // block's offsets stay. A block the master bus has no room for (the
    // device is behind) is dropped whole, counted and reported. The caller
    // holds the global audio mutex.
    void SubmitAudioBuffer(const AudioBuffer& source);
    // Half the renderer's master bus length in frames; 0 without renderer.
    // The caller holds the global audio mutex.
    int GetAudioFillTarget() const;
    // Frames readable in the master bus; 0 without renderer. The caller
    // holds the global audio mutex.
    int GetQueuedAudioFrames() const;
    // The holder; read it under the global audio mutex, and never let a copy
    // of it go while holding that mutex.
    const vmk::shared_ptr<AudioRenderer>& GetAudioRendererHolder() const { return m_audioRenderer; }
    uint32_t GetDroppedAudioBlockCount() const { return m_droppedAudioBlocks.load(std::memory_order_relaxed); }

private:
    // The barrier's completion step, under its mutex.
    void SwapFrames();

    BaseApp* m_pApplication = nullptr;
    bool m_published = false;
    ETFrameData m_frames[2];
    uint32_t m_logicIndex = 0;
    FrameBarrier m_frameBarrier;
    RenderState m_renderState;
    std::atomic<float> m_windowWidth{0.0f};
    std::atomic<float> m_windowHeight{0.0f};
    std::atomic<float> m_windowScale{1.0f};
    bool m_gpuResourcesCreated = false;
    uint32_t m_gpuResourceCreations = 0;

    vmk::shared_ptr<AudioRenderer> m_audioRenderer;
    // One start or stop at a time: two starts would make two renderers for
    // one holder.
    std::mutex m_mixerStartMutex;
    std::atomic<uint32_t> m_droppedAudioBlocks{0};
};

} // namespace zun::tidemark
