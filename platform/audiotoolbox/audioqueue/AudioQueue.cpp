#include "platform/audiotoolbox/audioqueue/AudioQueue.h"

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/WarningChannel.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zun::platform {

namespace {

constinit WarningChannel g_queueWarnings{"audio queue"};

// The device pulls this many frames a callback.
constexpr uint16_t DEVICE_FRAMES = 1024;

constinit std::atomic<AudioCaptureSink*> g_pInstalledSink{nullptr};

bool IsSupported(const AudioStreamDescription& format)
{
    const uint32_t flags = AUDIO_FORMAT_FLAG_IS_SIGNED_INTEGER | AUDIO_FORMAT_FLAG_IS_PACKED;
    return format.m_FormatID == AUDIO_FORMAT_LINEAR_PCM && (format.m_FormatFlags & flags) == flags &&
           format.m_BitsPerChannel == 16 && (format.m_ChannelsPerFrame == 1 || format.m_ChannelsPerFrame == 2) &&
           format.m_BytesPerFrame == format.m_ChannelsPerFrame * 2 && format.m_FramesPerPacket == 1 &&
           format.m_BytesPerPacket == format.m_BytesPerFrame && format.m_SampleRate >= 1.0 &&
           format.m_SampleRate <= 384000.0;
}

} // namespace

class AudioQueue {
public:
    AudioQueue(const AudioStreamDescription& format, AudioQueueOutputCallback callback, void* pUserData)
        : m_format(format), m_callback(callback), m_pUserData(pUserData)
    {
    }
    ~AudioQueue()
    {
        for (AudioQueueBuffer* pBuffer : m_allocated) {
            HeapFreeAligned(pBuffer->m_pAudioData);
            delete pBuffer;
        }
    }

    // The device's pull: `bytes` from the enqueued buffers, silence past
    // them. Every buffer that finishes goes back through the callback, with
    // no lock held, so that the owner can enqueue it again.
    void Render(uint8_t* pOut, uint32_t bytes)
    {
        uint32_t done = 0;
        while (done < bytes) {
            AudioQueueBuffer* pPlayed = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_playing || m_enqueued.empty()) {
                    break;
                }
                AudioQueueBuffer* pHead = m_enqueued.front();
                const uint32_t take = std::min(bytes - done, pHead->m_AudioDataByteSize - m_headOffset);
                memcpy(pOut + done, static_cast<const uint8_t*>(pHead->m_pAudioData) + m_headOffset, take);
                done += take;
                m_headOffset += take;
                if (m_headOffset >= pHead->m_AudioDataByteSize) {
                    m_enqueued.pop_front();
                    m_headOffset = 0;
                    pPlayed = pHead;
                }
            }
            if (pPlayed != nullptr) {
                m_callback(m_pUserData, this, pPlayed);
            }
        }
        memset(pOut + done, 0, bytes - done);
    }

    static void SdlCallback(void* pUserData, Uint8* pStream, int length)
    {
        static_cast<AudioQueue*>(pUserData)->Render(pStream, static_cast<uint32_t>(std::max(length, 0)));
    }

    bool OwnsBuffer(const AudioQueueBuffer* pBuffer) const
    {
        return std::find(m_allocated.begin(), m_allocated.end(), pBuffer) != m_allocated.end();
    }

    void DetachSink()
    {
        if (m_pSink != nullptr) {
            std::lock_guard<std::mutex> lock(m_pSink->m_mutex);
            if (m_pSink->m_pQueue == this) {
                m_pSink->m_pQueue = nullptr;
            }
            m_pSink = nullptr;
        }
    }

    void SetDevicePaused(bool paused)
    {
        // Never under m_mutex: SDL waits for a running callback, which may
        // be waiting for m_mutex.
        if (m_device != 0) {
            SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
        }
    }

    AudioStreamDescription m_format;
    AudioQueueOutputCallback m_callback;
    void* m_pUserData;
    std::mutex m_mutex;
    vmk::vector<AudioQueueBuffer*> m_allocated;
    vmk::deque<AudioQueueBuffer*> m_enqueued;
    uint32_t m_headOffset = 0;
    bool m_playing = false;
    SDL_AudioDeviceID m_device = 0;
    AudioCaptureSink* m_pSink = nullptr;
};

AudioQueueStatus AudioQueueNewOutput(const AudioStreamDescription& format, AudioQueueOutputCallback callback,
                                     void* pUserData, AudioQueue** ppQueue)
{
    if (ppQueue == nullptr || callback == nullptr) {
        return AUDIO_QUEUE_INVALID_ARGUMENT;
    }
    *ppQueue = nullptr;
    if (!IsSupported(format)) {
        return AUDIO_QUEUE_UNSUPPORTED_FORMAT;
    }
    auto* pQueue = new AudioQueue(format, callback, pUserData);

    if (AudioCaptureSink* pSink = g_pInstalledSink.load()) {
        if (pSink->m_failNextOpen.exchange(false)) {
            delete pQueue;
            return AUDIO_QUEUE_NO_DEVICE;
        }
        std::lock_guard<std::mutex> lock(pSink->m_mutex);
        pSink->m_pQueue = pQueue;
        pQueue->m_pSink = pSink;
        *ppQueue = pQueue;
        return AUDIO_QUEUE_OK;
    }

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        g_queueWarnings.Warn("no audio driver: %s", SDL_GetError());
        delete pQueue;
        return AUDIO_QUEUE_NO_DEVICE;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.m_SampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.m_ChannelsPerFrame);
    wanted.samples = DEVICE_FRAMES;
    wanted.callback = &AudioQueue::SdlCallback;
    wanted.userdata = pQueue;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to what the device takes.
    pQueue->m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (pQueue->m_device == 0) {
        g_queueWarnings.Warn("no audio device: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        delete pQueue;
        return AUDIO_QUEUE_NO_DEVICE;
    }
    *ppQueue = pQueue;
    return AUDIO_QUEUE_OK;
}

AudioQueueStatus AudioQueueAllocateBuffer(AudioQueue* pQueue, uint32_t capacityBytes, AudioQueueBuffer** ppBuffer)
{
    if (pQueue == nullptr || ppBuffer == nullptr || capacityBytes == 0) {
        return AUDIO_QUEUE_INVALID_ARGUMENT;
    }
    auto* pBuffer = new AudioQueueBuffer;
    pBuffer->m_AudioDataBytesCapacity = capacityBytes;
    pBuffer->m_pAudioData = HeapAllocateAligned(capacityBytes, 16);
    memset(pBuffer->m_pAudioData, 0, capacityBytes);
    {
        std::lock_guard<std::mutex> lock(pQueue->m_mutex);
        pQueue->m_allocated.push_back(pBuffer);
    }
    *ppBuffer = pBuffer;
    return AUDIO_QUEUE_OK;
}

AudioQueueStatus AudioQueueEnqueueBuffer(AudioQueue* pQueue, AudioQueueBuffer* pBuffer)
{
    if (pQueue == nullptr || pBuffer == nullptr) {
        return AUDIO_QUEUE_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(pQueue->m_mutex);
    // A buffer of no bytes would come straight back, for ever.
    if (!pQueue->OwnsBuffer(pBuffer) || pBuffer->m_AudioDataByteSize == 0 ||
        pBuffer->m_AudioDataByteSize > pBuffer->m_AudioDataBytesCapacity) {
        return AUDIO_QUEUE_INVALID_BUFFER;
    }
    pQueue->m_enqueued.push_back(pBuffer);
    return AUDIO_QUEUE_OK;
}

AudioQueueStatus AudioQueueStart(AudioQueue* pQueue)
{
    if (pQueue == nullptr) {
        return AUDIO_QUEUE_INVALID_ARGUMENT;
    }
    {
        std::lock_guard<std::mutex> lock(pQueue->m_mutex);
        pQueue->m_playing = true;
    }
    pQueue->SetDevicePaused(false);
    return AUDIO_QUEUE_OK;
}

AudioQueueStatus AudioQueuePause(AudioQueue* pQueue)
{
    if (pQueue == nullptr) {
        return AUDIO_QUEUE_INVALID_ARGUMENT;
    }
    pQueue->SetDevicePaused(true);
    std::lock_guard<std::mutex> lock(pQueue->m_mutex);
    pQueue->m_playing = false;
    return AUDIO_QUEUE_OK;
}

AudioQueueStatus AudioQueueFlush(AudioQueue* pQueue)
{
    return pQueue != nullptr ? AUDIO_QUEUE_OK : AUDIO_QUEUE_INVALID_ARGUMENT;
}

AudioQueueStatus AudioQueueStop(AudioQueue* pQueue, bool)
{
    if (pQueue == nullptr) {
        return AUDIO_QUEUE_INVALID_ARGUMENT;
    }
    pQueue->SetDevicePaused(true);
    std::lock_guard<std::mutex> lock(pQueue->m_mutex);
    pQueue->m_playing = false;
    pQueue->m_enqueued.clear();
    pQueue->m_headOffset = 0;
    return AUDIO_QUEUE_OK;
}

AudioQueueStatus AudioQueueDispose(AudioQueue* pQueue, bool immediate)
{
    if (pQueue == nullptr) {
        return AUDIO_QUEUE_INVALID_ARGUMENT;
    }
    AudioQueueStop(pQueue, immediate);
    if (pQueue->m_device != 0) {
        // Waits for a callback in progress and ends the device's thread.
        SDL_CloseAudioDevice(pQueue->m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    pQueue->DetachSink();
    delete pQueue;
    return AUDIO_QUEUE_OK;
}

AudioCaptureSink::AudioCaptureSink() = default;

AudioCaptureSink::~AudioCaptureSink()
{
    Uninstall();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pQueue != nullptr) {
        std::lock_guard<std::mutex> queueLock(m_pQueue->m_mutex);
        m_pQueue->m_pSink = nullptr;
        m_pQueue = nullptr;
    }
}

void AudioCaptureSink::Install()
{
    g_pInstalledSink.store(this);
}

void AudioCaptureSink::Uninstall()
{
    AudioCaptureSink* pExpected = this;
    g_pInstalledSink.compare_exchange_strong(pExpected, nullptr);
}

uint32_t AudioCaptureSink::Play(uint32_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pQueue == nullptr) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> queueLock(m_pQueue->m_mutex);
        if (!m_pQueue->m_playing) {
            return 0;
        }
    }
    const size_t start = m_captured.size();
    m_captured.resize(start + bytes);
    m_pQueue->Render(m_captured.data() + start, bytes);
    return bytes;
}

int32_t AudioCaptureSink::PlayPeak(uint32_t bytes)
{
    const uint32_t played = Play(bytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    int32_t peak = 0;
    for (size_t k = m_captured.size() - played; k + 1 < m_captured.size(); k += 2) {
        int16_t sample = 0;
        memcpy(&sample, m_captured.data() + k, 2);
        peak = std::max(peak, std::abs(int32_t(sample)));
    }
    return peak;
}

bool AudioCaptureSink::IsAttached() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pQueue != nullptr;
}

bool AudioCaptureSink::IsPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pQueue == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> queueLock(m_pQueue->m_mutex);
    return m_pQueue->m_playing;
}

uint32_t AudioCaptureSink::GetQueuedBufferCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pQueue == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> queueLock(m_pQueue->m_mutex);
    return static_cast<uint32_t>(m_pQueue->m_enqueued.size());
}

} // namespace zun::platform
