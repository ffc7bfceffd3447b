#include "libs/hal/audio/osx/AudioRenderer_OSX.h"

#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioLog.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/vmk/Assert.h"
#include "platform/audiotoolbox/audioqueue/AudioQueue.h"
#include "platform/avfoundation/audiosession/AudioSession.h"
#include "platform/corefoundation/notificationcenter/LocalNotificationCenter.h"

#include <algorithm>
#include <cstring>

namespace zun {

namespace {

// Destroyed at process exit.
vmk::unique_ptr<AudioBuffer> g_outputRings[AudioRenderer_OSX::OUTPUT_RING_COUNT];
int32_t g_deviceReadIndex = 0;

void MakeOutputRings(uint32_t frames, uint32_t sampleRate)
{
    for (vmk::unique_ptr<AudioBuffer>& ring : g_outputRings) {
        ring = vmk::make_unique<AudioBuffer>(frames, 2, sampleRate, AudioFormats::SIGNED_16_INTERLEAVED);
        ring->CommitWrite(frames);
    }
}

} // namespace

AudioRenderer_OSX::AudioRenderer_OSX()
{
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    MakeOutputRings(m_parameters.m_outputBlockFrames, m_parameters.m_sampleRate);
}

AudioRenderer_OSX::~AudioRenderer_OSX()
{
    CloseQueue();
}

void AudioRenderer_OSX::CloseQueue()
{
    // The observer goes first: an interruption must not reach a queue that
    // is being disposed of.
    if (m_observing) {
        platform::LocalNotificationCenter::GetLocalCenter().RemoveEveryObserver(this);
        m_observing = false;
    }
    if (m_pQueue != nullptr) {
        platform::AudioQueueFlush(m_pQueue);
        platform::AudioQueueStop(m_pQueue, true);
        platform::AudioQueueDispose(m_pQueue, true);
        m_pQueue = nullptr;
        std::fill(std::begin(m_buffers), std::end(m_buffers), nullptr);
    }
}

AudioBuffer* AudioRenderer_OSX::GetOutputRing(uint32_t index)
{
    return index < OUTPUT_RING_COUNT ? g_outputRings[index].get() : nullptr;
}

int32_t AudioRenderer_OSX::GetDeviceReadIndex()
{
    return g_deviceReadIndex;
}

void AudioRenderer_OSX::ResetOutputRings()
{
    // Rings of another length than the start parameters ask for (the
    // constructor knows only the defaults) are made again.
    const uint32_t frames = m_parameters.m_outputBlockFrames;
    if (g_outputRings[0] == nullptr || g_outputRings[0]->GetMaximumSamples() != frames ||
        g_outputRings[0]->GetSampleRate() != m_parameters.m_sampleRate) {
        MakeOutputRings(frames, m_parameters.m_sampleRate);
    }
    for (vmk::unique_ptr<AudioBuffer>& ring : g_outputRings) {
        ring->Reset();
    }
}

void AudioRenderer_OSX::ResetDeviceReadIndex()
{
    g_deviceReadIndex = 0;
}

bool AudioRenderer_OSX::Init(const vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters)
{
    if (!AudioRenderer::Init(holder, parameters)) {
        return false;
    }
    platform::AudioStreamDescription format;
    format.m_SampleRate = double(m_parameters.m_sampleRate);
    format.m_FormatID = platform::AUDIO_FORMAT_LINEAR_PCM;
    format.m_FormatFlags = platform::AUDIO_FORMAT_FLAG_IS_SIGNED_INTEGER | platform::AUDIO_FORMAT_FLAG_IS_PACKED;
    format.m_BytesPerPacket = BYTES_PER_FRAME;
    format.m_FramesPerPacket = 1;
    format.m_BytesPerFrame = BYTES_PER_FRAME;
    format.m_ChannelsPerFrame = 2;
    format.m_BitsPerChannel = 16;

    platform::AudioQueue* pQueue = nullptr;
    platform::AudioQueueStatus status = platform::AudioQueueNewOutput(format, &OutputCallback, this, &pQueue);
    if (status != platform::AUDIO_QUEUE_OK) {
        g_audioWarnings.Warn("audio output could not be opened (status %d)", status);
        return false;
    }
    m_pQueue = pQueue;
    for (platform::AudioQueueBuffer*& pBuffer : m_buffers) {
        status = platform::AudioQueueAllocateBuffer(pQueue, m_parameters.m_outputBlockFrames * BYTES_PER_FRAME,
                                                    &pBuffer);
        if (status == platform::AUDIO_QUEUE_OK) {
            FillQueueBuffer(pBuffer);
            status = platform::AudioQueueEnqueueBuffer(pQueue, pBuffer);
        }
        if (status != platform::AUDIO_QUEUE_OK) {
            g_audioWarnings.Warn("audio output buffers could not be queued (status %d)", status);
            CloseQueue();
            return false;
        }
    }

    vmk::string error;
    if (!platform::AudioSession::SharedInstance().SetCategory(platform::AudioSession::CATEGORY_AMBIENT, &error)) {
        g_audioWarnings.Warn("Failed to set AVAudioSession category: %s ", error.c_str());
    }
    platform::LocalNotificationCenter::GetLocalCenter().AddObserver(
        this, &InterruptionCallback, platform::AudioSession::INTERRUPTION_NOTIFICATION, nullptr);
    m_observing = true;

    status = platform::AudioQueueStart(pQueue);
    if (status != platform::AUDIO_QUEUE_OK) {
        g_audioWarnings.Warn("audio output could not be started (status %d)", status);
        CloseQueue();
        return false;
    }
    SetStarted(true);
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    SetState(RUNNING);
    return true;
}

void AudioRenderer_OSX::Start()
{
    if (m_pQueue != nullptr) {
        platform::AudioQueueStart(m_pQueue);
    }
}

void AudioRenderer_OSX::Update(float)
{
    if (GetState() != RUNNING || m_pMixer == nullptr) {
        return;
    }
    AudioBuffer* audioBuffer = g_outputRings[m_outputWriteIndex].get();
    if (audioBuffer->GetNumberOfChannels() > 0 && audioBuffer->GetNumberBytesCanBeRead(0, 0) > 0) {
        // Not drained yet: an unread block is never overwritten.
        return;
    }
    m_pMixer->GetMasterBuss()->Render(audioBuffer);
    ZUN_ASSERT(audioBuffer->GetNumberBytesCanBeRead(0, 0) > 0);
    m_outputWriteIndex = (m_outputWriteIndex + 1) % int32_t(OUTPUT_RING_COUNT);
    NotifyMasterRead();
}

void AudioRenderer_OSX::OutputCallback(void* pRenderer, platform::AudioQueue* pQueue,
                                       platform::AudioQueueBuffer* pBuffer)
{
    auto* pSelf = static_cast<AudioRenderer_OSX*>(pRenderer);
    if (pSelf == nullptr || pSelf->GetState() == SHUTDOWN) {
        return;
    }
    FillQueueBuffer(pBuffer);
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        pSelf->NotifyDeviceRead();
    }
    platform::AudioQueueEnqueueBuffer(pQueue, pBuffer);
}

void AudioRenderer_OSX::FillQueueBuffer(platform::AudioQueueBuffer* pBuffer)
{
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    AudioBuffer* pRing = g_outputRings[g_deviceReadIndex].get();
    const uint32_t capacityFrames = pBuffer->m_AudioDataBytesCapacity / BYTES_PER_FRAME;
    const uint32_t frames =
        pRing != nullptr ? std::min(capacityFrames, uint32_t(std::max(pRing->GetNumberSamplesCanBeRead(0), 0))) : 0;
    if (frames == 0) {
        memset(pBuffer->m_pAudioData, 0, pBuffer->m_AudioDataBytesCapacity);
        pBuffer->m_AudioDataByteSize = pBuffer->m_AudioDataBytesCapacity;
        return;
    }
    // The ring's samples from its read position, in at most two pieces.
    const int16_t* pSamples = pRing->GetChannelData16(0);
    const uint32_t ringFrames = pRing->GetMaximumSamples();
    const uint32_t start = pRing->GetReadOffsetSamples(0) / 2;
    const uint32_t first = std::min(frames, ringFrames - start);
    auto* pOut = static_cast<uint8_t*>(pBuffer->m_pAudioData);
    memcpy(pOut, pSamples + uint64_t(start) * 2, uint64_t(first) * BYTES_PER_FRAME);
    memcpy(pOut + uint64_t(first) * BYTES_PER_FRAME, pSamples, uint64_t(frames - first) * BYTES_PER_FRAME);
    pBuffer->m_AudioDataByteSize = frames * BYTES_PER_FRAME;
    pRing->Consume(frames, false);
    if (pRing->GetNumberSamplesCanBeRead(0) < 1) {
        g_deviceReadIndex = (g_deviceReadIndex + 1) % int32_t(OUTPUT_RING_COUNT);
    }
}

void AudioRenderer_OSX::InterruptionCallback(platform::LocalNotificationCenter*, void* pRenderer, const char*,
                                             const void*, const platform::NotificationUserInfo* pUserInfo)
{
    auto* pSelf = static_cast<AudioRenderer_OSX*>(pRenderer);
    int64_t type = 0;
    if (pSelf == nullptr || pUserInfo == nullptr ||
        !pUserInfo->Get(platform::AudioSession::INTERRUPTION_TYPE_KEY, type) || pSelf->m_pQueue == nullptr) {
        return;
    }
    if (type == platform::AudioSession::INTERRUPTION_TYPE_BEGAN) {
        platform::AudioQueuePause(pSelf->m_pQueue);
    } else if (type == platform::AudioSession::INTERRUPTION_TYPE_ENDED) {
        int64_t options = 0;
        if (pUserInfo->Get(platform::AudioSession::INTERRUPTION_OPTION_KEY, options) &&
            options == platform::AudioSession::INTERRUPTION_OPTION_SHOULD_RESUME) {
            platform::AudioQueueStart(pSelf->m_pQueue);
        }
    }
}

} // namespace zun
