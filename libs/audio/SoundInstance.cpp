#include "libs/audio/SoundInstance.h"

#include "libs/hal/audio/VoiceInstance.h"
#include "libs/vmk/Assert.h"

namespace zun {

SoundInstance::SoundInstance() = default;

SoundInstance::~SoundInstance() = default;

void SoundInstance::SetResource(vmk::shared_ptr<VorbisXr4Resource> resource)
{
    if (m_state != NEW && m_state != 1) {
        return;
    }
    m_state = RESOURCE_SET;
    m_resource = std::move(resource);
}

void SoundInstance::SetOriginalGain(float gain)
{
    ZUN_ASSERT_MSG(!m_started, "OriginalGain should be set before starting the SoundInstance.");
    m_OriginalGain = gain;
}

void SoundInstance::Play()
{
    if (m_startHold > 0 || m_held || m_state > VOICE_READY) {
        return;
    }
    m_started = true;
    if (m_state == VOICE_READY && m_pVoice != nullptr) {
        m_pVoice->Play();
        m_state = PLAYING;
    }
}

void SoundInstance::Stop(float fadeSeconds)
{
    if (m_pVoice == nullptr) {
        m_state = STOPPED;
        return;
    }
    if (m_state == 1 || m_state == 7 || (m_state == FADING_OUT && fadeSeconds > 0.0f)) {
        return;
    }
    if (fadeSeconds > 0.0f) {
        m_fadeStartGain = m_gain;
        m_fadeTargetGain = 0.0f;
        m_fadeDuration = fadeSeconds;
        m_fadeTimeLeft = fadeSeconds;
        m_state = FADING_OUT;
    } else {
        m_state = STOPPED;
    }
}

} // namespace zun
