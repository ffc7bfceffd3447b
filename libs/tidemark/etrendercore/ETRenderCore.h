#pragma once
// The render bridge's core: what the ported client hands the engine each
// frame. The application object owns one (the client application's member)
// and publishes it while it lives; stand-alone cores (audio tests) are not
// published. What it needs of the application (the window, the frame-rate
// caps) comes through the application's AppHost.
//
// Frame hand-off: two halves of frame data. The logic thread writes the
// logic half; at the frame barrier the halves swap and the main thread reads
// the render half. Requests the main thread has not applied yet are carried
// into the next frame rather than lost.
//
// GPU resources are made on the main thread with the render context locked
// and released on context loss and at shutdown. The frame's drawing (the
// scene's triangles, then the canvas over them) is the compositor's
// (KVRFrameCompositor), which the GPU resources hold.
//
// The application's core creates the process-wide capture request list
// (screenshots asked for by scripts) unless one exists, and drains it after
// drawing a frame: each request that names a plain ".png" file in the
// screenshot directory gets the frame as a PNG file.
//
// Audio half: the engine audio renderer that the legacy PCM player starts,
// tops up and stops. The audio renderer holder is read and changed under the global audio
// mutex only (libs/hal/audio/AudioLocks.h). The mixing thread reads the
// holder for as long as a renderer runs, so the destructor stops the mixer.

#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/AudioRendererParameters.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/tidemark/etrendercore/ETFrameData.h"
#include "libs/tidemark/etrendercore/FrameBarrier.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zun {
class AudioBuffer;
class TaskRunner;
class CaptureRequestList;
class RGBAImage;
}

namespace zun::tidemark {

class AppHost;
class KVRFrameCompositor;

class ETRenderCore {
public:
    // The start parameters of the engine audio renderer: 56 audible voices,
    // 22050 Hz, a 4096-frame master bus, 1024-frame device blocks.
    static constexpr AudioRendererParameters AUDIO_PARAMETERS{56, 22050, 4096, 1024};
    // The frame-rate caps an option may set (frames per second): fewer would
    // leave the main loop unpaced or stalled, more no display shows.
    static constexpr int32_t MIN_FRAME_RATE_CAP = 1;
    static constexpr int32_t MAX_FRAME_RATE_CAP = 240;
    // What a cap of 0 (the "FpsLimit" option's default: no limit) stands
    // for: the display's rate, as the application starts with.
    static constexpr int32_t DISPLAY_FRAME_RATE = 60;

    // What the render thread's registration reads of the device.
    struct RenderState {
        RenderDeviceCaps m_caps;
        bool m_capsRead = false;
    };

    // A stand-alone core, not published.
    ETRenderCore();
    // The application's core, published as the process-wide one (one at a
    // time; a second is a broken invariant). The host may be null.
    ETRenderCore(AppHost* pHost, int32_t options);
    ~ETRenderCore();

    // The published core, or null.
    static ETRenderCore* GetInstance();
    AppHost* GetHost() const { return m_pHost; }

    // Main thread, render context locked.
    void CreateGPUResources();
    void ReleaseGPUResources();
    bool HasGPUResources() const { return m_gpuResourcesCreated; }
    // Read on the logic thread too: new resources need every texture again.
    uint32_t GetGPUResourceCreations() const { return m_gpuResourceCreations.load(std::memory_order_acquire); }

    // The logic thread's half (logic thread only) and the main thread's half
    // (main thread only, after the hand-off).
    ETFrameData& GetLogicFrame() { return m_frames[m_logicIndex]; }
    ETFrameData& GetRenderFrame() { return m_frames[m_logicIndex ^ 1u]; }
    ETFrameContent& GetLogicContent() { return m_contents[m_logicIndex]; }
    ETFrameContent& GetRenderContent() { return m_contents[m_logicIndex ^ 1u]; }
    FrameBarrier& GetFrameBarrier() { return m_frameBarrier; }

    // Logic thread: window changes the main thread applies at the next
    // hand-off (sizes in pixels).
    void RequestWindowSize(int32_t width, int32_t height);
    void RequestWindowed();
    void RequestTopmost(uint8_t topmost);
    void RequestCanvasSize(int32_t width, int32_t height);
    void RequestFullscreen(uint8_t fullscreen);
    // Main thread: applies the render half's window requests in the order of
    // their values (size, windowed, topmost, canvas size, full screen) and
    // clears them. The window takes the size and topmost values; the
    // phone's window is always full screen, so the full-screen state is
    // only kept; the canvas size is the compositor's.
    void ApplyWindowRequests();
    // Told each request as it is applied (diagnostics and tests).
    void SetWindowRequestListener(std::function<void(uint32_t request)> listener)
    {
        m_windowRequestListener = std::move(listener);
    }
    // The values applied last (main thread).
    bool IsFullscreen() const { return m_appliedFullscreen != 0; }
    int32_t GetAppliedCanvasWidth() const { return m_appliedCanvasWidth; }
    int32_t GetAppliedCanvasHeight() const { return m_appliedCanvasHeight; }

    // Writes the value, clamped to MIN_FRAME_RATE_CAP..MAX_FRAME_RATE_CAP,
    // into both frame-rate caps of the host (nothing without one); 0 or
    // less (no limit) is the display's rate. The value written.
    int32_t SetFrameRateCaps(int32_t value);

    // Main thread, inside a frame of the render context: draws the render
    // half through the compositor (nothing without GPU resources), then
    // answers the capture requests. False when nothing was drawn: a frame
    // the drawable shows already is not drawn again unless `redraw` (or a
    // capture is asked for).
    bool DrawRenderFrame(bool redraw = false);
    KVRFrameCompositor* GetCompositor() { return m_pCompositor; }

    // Captures: the directory screenshots may be written to (the
    // "ScreenshotPath" option's; unset, the system's screenshot folder);
    // the requests taken from the list whose
    // path is a plain ".png" name in it (the others are skipped with a
    // warning); the PNG file of an image.
    void SetScreenshotDirectory(std::string_view directory) { m_screenshotDirectory = directory; }
    std::string GetScreenshotDirectory() const;
    std::vector<std::string> TakeCaptureRequests();
    bool IsCapturePathAllowed(std::string_view path) const;
    static bool WriteCapture(const RGBAImage& image, const std::string& path);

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
    // Under the global audio mutex: the task that fills the master bus,
    // woken each time the mixer has read it (kept alive until replaced or
    // released).
    void SetAudioProducer(TaskRunner& task);
    // The producer, if it is `pTask`, is woken no more; outside the global
    // audio mutex.
    void ReleaseAudioProducer(const TaskRunner* pTask);
    // Under the global audio mutex: the master bus has new frames, so the
    // mixing thread steps (and fills an output ring the device has read).
    void WakeMixer();
    uint32_t GetDroppedAudioBlockCount() const { return m_droppedAudioBlocks.load(std::memory_order_relaxed); }

private:
    // The barrier's completion step, under its mutex.
    void SwapFrames();

    AppHost* m_pHost = nullptr;
    bool m_published = false;
    ETFrameData m_frames[2];
    ETFrameContent m_contents[2];
    uint32_t m_logicIndex = 0;
    FrameBarrier m_frameBarrier;
    RenderState m_renderState;
    std::atomic<float> m_windowWidth{0.0f};
    std::atomic<float> m_windowHeight{0.0f};
    std::atomic<float> m_windowScale{1.0f};
    bool m_gpuResourcesCreated = false;
    std::atomic<uint32_t> m_gpuResourceCreations{0};
    KVRFrameCompositor* m_pCompositor = nullptr;

    std::function<void(uint32_t)> m_windowRequestListener;
    uint8_t m_appliedFullscreen = 1;
    int32_t m_appliedCanvasWidth = 0;
    int32_t m_appliedCanvasHeight = 0;

    CaptureRequestList* m_pOwnedCaptureList = nullptr;
    std::string m_screenshotDirectory;

    vmk::shared_ptr<AudioRenderer> m_audioRenderer;
    vmk::shared_ptr<TaskRunner> m_audioProducer;
    // One start or stop at a time: two starts would make two renderers for
    // one holder.
    std::mutex m_mixerStartMutex;
    std::atomic<uint32_t> m_droppedAudioBlocks{0};
};

} // namespace zun::tidemark
