#pragma once
// The render bridge's core: what the ported client hands the engine each
// frame. So far it holds the audio half: the engine audio renderer that the
// legacy PCM player starts, tops up and stops.
//
// The audio renderer holder is read and changed under the global audio
// mutex only (libs/hal/audio/AudioLocks.h). The mixing thread reads the
// holder for as long as a renderer runs, so the destructor stops the mixer.

#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/AudioRendererParameters.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zun {
class AudioBuffer;
}

namespace zun::tidemark {

class ETRenderCore {
public:
    // The start parameters of the engine audio renderer: 56 audible voices,
    // 22050 Hz, a 4096-frame master bus, 1024-frame device blocks.
    static constexpr AudioRendererParameters AUDIO_PARAMETERS{56, 22050, 4096, 1024};

    ETRenderCore();
    ~ETRenderCore();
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
    vmk::shared_ptr<AudioRenderer> m_audioRenderer;
    // One start or stop at a time: two starts would make two renderers for
    // one holder.
    std::mutex m_mixerStartMutex;
    std::atomic<uint32_t> m_droppedAudioBlocks{0};
};

} // namespace zun::tidemark
