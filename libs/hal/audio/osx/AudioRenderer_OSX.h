#pragma once
// The platform's audio renderer: plays the mix through the platform audio
// queue as 16-bit stereo interleaved PCM at the start rate, keeps three
// output rings between the mixer thread and the queue's callback thread,
// asks the audio session for the ambient category and pauses and resumes
// the queue on the session's interruptions.
//
// The rings form a cycle: the mixer step renders one full block into the
// ring at the write index whenever that ring is empty and moves on; the
// queue's thread drains the ring at the read index into each returning
// device buffer and moves on when it is empty. A ring the mixer has not
// refilled in time makes the device play a buffer of silence and read the
// same ring again: nothing is skipped, playback is one buffer later.
//
// The rings and the read index are process-wide and used under the global
// audio mutex only. The destructor stops the device: the last reference must
// not go under that mutex (AudioLocks.h).

#include "libs/hal/audio/AudioRenderer.h"

#include <cstdint>

namespace zun {

namespace platform {
class AudioQueue;
struct AudioQueueBuffer;
class LocalNotificationCenter;
class NotificationUserInfo;
} // namespace platform

class AudioRenderer_OSX : public AudioRenderer {
public:
    static constexpr uint32_t OUTPUT_RING_COUNT = 3;
    static constexpr uint32_t QUEUE_BUFFER_COUNT = 3;
    static constexpr uint32_t BYTES_PER_FRAME = 4;

    // Makes the three output rings (replacing those of an earlier renderer),
    // each full of silence.
    AudioRenderer_OSX();
    // Leaves the interruption notifications, then stops and disposes of the
    // queue.
    ~AudioRenderer_OSX() override;

    // The base Init, then the queue primed with three buffers (silence, as
    // the rings are empty), the session category, the interruption observer
    // and the queue's start. False, with nothing left open, when the queue
    // cannot be made, filled or started.
    bool Init(const vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters) override;
    void Start() override;
    // Under the global audio mutex, while running: renders the master bus
    // into the ring at the write index when that ring is empty.
    void Update(float dt) override;

    // The queue's callback: refills the buffer and enqueues it again, unless
    // the renderer is shut down.
    static void OutputCallback(void* pRenderer, platform::AudioQueue* pQueue, platform::AudioQueueBuffer* pBuffer);
    // Under the global audio mutex: the buffer gets the ring at the read
    // index, or one buffer of silence when that ring is empty.
    static void FillQueueBuffer(platform::AudioQueueBuffer* pBuffer);
    static void InterruptionCallback(platform::LocalNotificationCenter* pCenter, void* pRenderer, const char* pName,
                                     const void* pObject, const platform::NotificationUserInfo* pUserInfo);

    // Under the global audio mutex.
    static AudioBuffer* GetOutputRing(uint32_t index);
    static int32_t GetDeviceReadIndex();

protected:
    void ResetOutputRings() override;
    void ResetDeviceReadIndex() override;

private:
    void CloseQueue();

    platform::AudioQueue* m_pQueue = nullptr;
    platform::AudioQueueBuffer* m_buffers[QUEUE_BUFFER_COUNT] = {};
    bool m_observing = false;
};

} // namespace zun
