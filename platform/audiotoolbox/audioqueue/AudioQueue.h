#pragma once
// Stand-in for the platform's audio queue: an output stream of linear PCM
// that plays the buffers its owner enqueues, in order, and hands each one
// back through the owner's callback once it has played, on the queue's own
// thread. A queue that runs dry plays silence until a buffer arrives.
//
// Only 16-bit signed packed linear PCM of one or two channels is accepted.
// The sound device is SDL2 audio (SDL_AUDIODRIVER=dummy or disk in tests),
// opened when the queue is made; while an AudioCaptureSink is installed, new
// queues play into it instead, and the test that owns it decides when the
// "device" takes data. Every call answers a status: 0 is success.

#include "libs/vmk/Containers.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zun::platform {

using AudioQueueStatus = int32_t;

constexpr AudioQueueStatus AUDIO_QUEUE_OK = 0;
constexpr AudioQueueStatus AUDIO_QUEUE_INVALID_ARGUMENT = 1;
constexpr AudioQueueStatus AUDIO_QUEUE_UNSUPPORTED_FORMAT = 2;
// No sound device could be opened.
constexpr AudioQueueStatus AUDIO_QUEUE_NO_DEVICE = 3;
// A buffer that was not allocated from this queue, or a byte size of 0 or
// beyond its capacity.
constexpr AudioQueueStatus AUDIO_QUEUE_INVALID_BUFFER = 4;

constexpr uint32_t AUDIO_FORMAT_LINEAR_PCM = 1;
constexpr uint32_t AUDIO_FORMAT_FLAG_IS_SIGNED_INTEGER = 4;
constexpr uint32_t AUDIO_FORMAT_FLAG_IS_PACKED = 8;

struct AudioStreamDescription {
    double m_SampleRate = 0.0;
    uint32_t m_FormatID = 0;
    uint32_t m_FormatFlags = 0;
    uint32_t m_BytesPerPacket = 0;
    uint32_t m_FramesPerPacket = 0;
    uint32_t m_BytesPerFrame = 0;
    uint32_t m_ChannelsPerFrame = 0;
    uint32_t m_BitsPerChannel = 0;
};

struct AudioQueueBuffer {
    uint32_t m_AudioDataBytesCapacity = 0;
    void* m_pAudioData = nullptr;
    // The bytes to play, set by the owner before it enqueues the buffer.
    uint32_t m_AudioDataByteSize = 0;
};

class AudioQueue;

// Called on the queue's thread with a buffer that has played.
using AudioQueueOutputCallback = void (*)(void* pUserData, AudioQueue* pQueue, AudioQueueBuffer* pBuffer);

// Makes a stopped queue on the sound device (or the installed sink).
AudioQueueStatus AudioQueueNewOutput(const AudioStreamDescription& format, AudioQueueOutputCallback callback,
                                     void* pUserData, AudioQueue** ppQueue);
AudioQueueStatus AudioQueueAllocateBuffer(AudioQueue* pQueue, uint32_t capacityBytes, AudioQueueBuffer** ppBuffer);
AudioQueueStatus AudioQueueEnqueueBuffer(AudioQueue* pQueue, AudioQueueBuffer* pBuffer);
// Starts or resumes playing.
AudioQueueStatus AudioQueueStart(AudioQueue* pQueue);
// Stops playing, keeping what is enqueued and where it was.
AudioQueueStatus AudioQueuePause(AudioQueue* pQueue);
// Everything enqueued plays before the queue runs dry; nothing to wait for
// here.
AudioQueueStatus AudioQueueFlush(AudioQueue* pQueue);
// Stops playing and drops what is enqueued, without handing it back.
AudioQueueStatus AudioQueueStop(AudioQueue* pQueue, bool immediate);
// Stops, closes the device and frees the queue with its buffers. No
// callback runs once it returns. Never call it where a callback could be
// waiting for a lock the caller holds.
AudioQueueStatus AudioQueueDispose(AudioQueue* pQueue, bool immediate);

// A sound device for tests: queues made while it is installed play into it,
// and only when the test asks, on the test's thread.
class AudioCaptureSink {
public:
    AudioCaptureSink();
    // Uninstalls it; a queue still attached plays nowhere from then on.
    ~AudioCaptureSink();
    AudioCaptureSink(const AudioCaptureSink&) = delete;
    AudioCaptureSink& operator=(const AudioCaptureSink&) = delete;

    void Install();
    void Uninstall();
    // The next AudioQueueNewOutput finds no device.
    void FailNextOpen() { m_failNextOpen.store(true); }

    // Takes `bytes` from the attached queue when it plays, calling back for
    // every buffer that finishes; appends them to the capture and returns
    // them. 0 when no queue is attached or it does not play.
    uint32_t Play(uint32_t bytes);
    // Play, then the largest magnitude among the 16-bit samples it took (0
    // when nothing played).
    int32_t PlayPeak(uint32_t bytes);
    bool IsAttached() const;
    // Attached and playing.
    bool IsPlaying() const;
    // Buffers enqueued on the attached queue and not yet played through.
    uint32_t GetQueuedBufferCount() const;
    const vmk::vector<uint8_t>& GetCaptured() const { return m_captured; }
    void ClearCaptured() { m_captured.clear(); }

private:
    friend class AudioQueue;
    friend AudioQueueStatus AudioQueueNewOutput(const AudioStreamDescription&, AudioQueueOutputCallback, void*,
                                                AudioQueue**);

    mutable std::mutex m_mutex;
    AudioQueue* m_pQueue = nullptr;
    std::atomic<bool> m_failNextOpen{false};
    vmk::vector<uint8_t> m_captured;
};

} // namespace zun::platform
