#pragma once
// The renderer's mixer: 64 voice slots, the master bus and the bus list,
// and the "MixerWorker" thread that runs a mixing step when woken (see
// MixerWorker.h).
// Once a second it ranks the playing voices by loudness and limits how many
// are heard: past the audible limit they are muted (still advanced), from
// the 58th on they are held. Created by the renderer's Init and deleted by
// its Shutdown; every voice buffer and the master bus's ring are allocated
// here once.

#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/AudioRendererParameters.h"
#include "libs/hal/audio/VoiceInstance.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <mutex>

namespace zun {

class AudioRenderer;
class MixerWorker;

class AudioMixer {
public:
    static constexpr uint32_t VOICE_COUNT = 64;
    static constexpr uint32_t VOICE_BUFFER_FRAMES = 2048;
    // Ranked voices from this number on are held.
    static constexpr int32_t HELD_FROM_RANK = 58;
    static constexpr float RANKING_INTERVAL = 1.0f;
    // Sound types the voice limiter never mutes or holds.
    static constexpr int32_t UNLIMITED_SOUND_TYPE_A = 10;
    static constexpr int32_t UNLIMITED_SOUND_TYPE_B = 11;

    // `holder` is the render core's renderer holder, which must hold the
    // renderer; the mixing thread reads it for as long as the mixer lives.
    // The thread starts only where "MixerWorker" is registered.
    AudioMixer(const vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters);
    // Stops and joins the thread, then lets the voices and busses go.
    virtual ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // One mixing step of `dt` seconds: delivers the decoders' messages,
    // ranks the voices when a second has passed, advances every voice and
    // mixes the playing ones into the master bus, then commits what they
    // wrote. The caller holds the global audio mutex.
    void Update(float dt);
    // Appends a bus of `kind` (without mixing buffer) under the first bus of
    // `parentKind`, or as a root when there is none; nothing when a bus of
    // that kind exists.
    void AddBuss(int32_t kind, uint32_t sampleRate, uint32_t channels, int32_t parentKind,
                 AudioBussGainCallback callback, float baseGain);
    // Every bus with a gain callback takes its volume from it.
    void RefreshBussVolumes();
    // The first bus of the kind, or null.
    vmk::shared_ptr<AudioBuss> FindBuss(int32_t kind) const;
    uint32_t GetBussCount() const;

    const vmk::shared_ptr<AudioBuss>& GetMasterBuss() const { return m_masterBuss; }
    VoiceInstance& GetVoice(uint32_t index);
    // Null when the thread was not started.
    const vmk::shared_ptr<MixerWorker>& GetWorker() const { return m_worker; }
    float GetRankingTimer() const { return m_rankingTimer; }
    int32_t GetAudibleVoiceLimit() const { return m_audibleVoiceLimit; }

private:
    void RankVoices();

    vmk::shared_ptr<AudioRenderer> m_renderer;
    vmk::shared_ptr<AudioBuss> m_masterBuss;
    vmk::vector<vmk::shared_ptr<AudioBuss>> m_busses;
    mutable std::mutex m_bussListMutex;
    VoiceInstance m_voices[VOICE_COUNT];
    vmk::shared_ptr<MixerWorker> m_worker;
    float m_rankingTimer = RANKING_INTERVAL;
    int32_t m_audibleVoiceLimit;
};

} // namespace zun
