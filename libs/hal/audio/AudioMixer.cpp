#include "libs/hal/audio/AudioMixer.h"

#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun {

AudioMixer::AudioMixer(const vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters)
    : m_renderer(holder)
    , m_masterBuss(vmk::make_shared<AudioBuss>(MASTER, parameters.m_sampleRate, 2, parameters.m_bussBufferFrames,
                                               true, 1.0f))
    , m_audibleVoiceLimit(static_cast<int32_t>(parameters.m_audibleVoiceLimit))
{
    ZUN_ASSERT(m_renderer != nullptr);
    auto worker = vmk::make_shared<MixerWorker>();
    if (TaskRunnerManager::Instance().StartTaskRunner("MixerWorker", worker)) {
        m_worker = std::move(worker);
    }
    {
        std::lock_guard<std::mutex> lock(m_bussListMutex);
        m_busses.push_back(m_masterBuss);
    }
    for (VoiceInstance& voice : m_voices) {
        voice.Attach(m_renderer, vmk::make_shared<AudioBuffer>(VOICE_BUFFER_FRAMES, 2, parameters.m_sampleRate,
                                                               AudioFormats::FLOAT_32));
    }
    if (m_worker) {
        m_worker->SetHolder(&holder);
    }
}

AudioMixer::~AudioMixer()
{
    if (m_worker) {
        TaskRunnerManager::Instance().StopTaskRunner(vmk::static_pointer_cast<TaskRunner>(m_worker));
        m_worker = nullptr;
    }
}

VoiceInstance& AudioMixer::GetVoice(uint32_t index)
{
    ZUN_ASSERT(index < VOICE_COUNT);
    return m_voices[index];
}

void AudioMixer::AddBuss(int32_t kind, uint32_t sampleRate, uint32_t channels, int32_t parentKind,
                         AudioBussGainCallback callback, float baseGain)
{
    ZUN_ASSERT(m_renderer != nullptr);
    std::lock_guard<std::mutex> lock(m_bussListMutex);
    vmk::shared_ptr<AudioBuss> parent;
    for (const vmk::shared_ptr<AudioBuss>& buss : m_busses) {
        if (buss->GetKind() == kind) {
            return;
        }
        if (!parent && buss->GetKind() == parentKind) {
            parent = buss;
        }
    }
    auto buss = vmk::make_shared<AudioBuss>(kind, sampleRate, channels, 0, false, baseGain);
    buss->SetParent(std::move(parent));
    buss->SetGainCallback(std::move(callback));
    m_busses.push_back(std::move(buss));
}

void AudioMixer::RefreshBussVolumes()
{
    std::lock_guard<std::mutex> lock(m_bussListMutex);
    for (const vmk::shared_ptr<AudioBuss>& buss : m_busses) {
        buss->RefreshVolume();
    }
}

vmk::shared_ptr<AudioBuss> AudioMixer::FindBuss(int32_t kind) const
{
    std::lock_guard<std::mutex> lock(m_bussListMutex);
    for (const vmk::shared_ptr<AudioBuss>& buss : m_busses) {
        if (buss->GetKind() == kind) {
            return buss;
        }
    }
    return {};
}

uint32_t AudioMixer::GetBussCount() const
{
    std::lock_guard<std::mutex> lock(m_bussListMutex);
    return static_cast<uint32_t>(m_busses.size());
}

void AudioMixer::RankVoices()
{
    VoiceInstance* order[VOICE_COUNT];
    for (uint32_t i = 0; i < VOICE_COUNT; ++i) {
        order[i] = &m_voices[i];
    }
    // Loudest first; equal gains keep slot order, so a ranking never hangs
    // on the sort's whims.
    std::sort(order, order + VOICE_COUNT, [](const VoiceInstance* pLeft, const VoiceInstance* pRight) {
        if (pLeft->GetEffectiveGain() != pRight->GetEffectiveGain()) {
            return pLeft->GetEffectiveGain() > pRight->GetEffectiveGain();
        }
        return pLeft < pRight;
    });
    int32_t number = 0;
    for (VoiceInstance* pVoice : order) {
        if (pVoice->GetState() != VoiceInstance::PLAYING) {
            continue;
        }
        ++number;
        const int32_t soundType = pVoice->GetSoundType();
        if (soundType == UNLIMITED_SOUND_TYPE_A || soundType == UNLIMITED_SOUND_TYPE_B) {
            pVoice->SetMuted(false);
        } else if (number >= HELD_FROM_RANK) {
            pVoice->Hold();
        } else {
            pVoice->SetMuted(number >= m_audibleVoiceLimit);
        }
    }
}

void AudioMixer::Update(float dt)
{
    // The decoders' messages are delivered here, on the mixing step, so
    // that a voice sees its decoded data between two of its updates. Asked
    // first: a delivery sets up a queue, and most steps have nothing to
    // deliver.
    TaskRunnerManager& manager = TaskRunnerManager::Instance();
    if (manager.GetPostedCount() > 0) {
        manager.DispatchPostedMessages();
    }

    m_rankingTimer -= dt;
    ZUN_ASSERT(m_masterBuss != nullptr);
    m_masterBuss->SetWrittenFrames(0);
    {
        std::lock_guard<std::mutex> lock(GetVoiceMutex());
        if (m_rankingTimer <= 0.0f) {
            m_rankingTimer = RANKING_INTERVAL;
            RankVoices();
        }
        for (VoiceInstance& voice : m_voices) {
            voice.Update();
            if (voice.GetState() == VoiceInstance::PLAYING) {
                voice.Mix(*voice.GetVoiceBuffer(), voice.IsMuted());
            }
        }
    }
    m_masterBuss->GetBuffer()->CommitWrite(uint32_t(m_masterBuss->GetWrittenFrames()));
}

} // namespace zun
