#pragma once
// A node of the mixer's bus tree. Every bus has a volume and a parent; the
// product of the volumes up the chain (clamped to 0..1 at each level)
// scales the voices routed to it. Only the master bus owns a mixing buffer:
// every voice is summed into it, and the platform output converts it block
// by block into the device format.
//
// Mixing and rendering run on the mixer thread under the global audio mutex;
// the render core's PCM path writes the master bus under the same mutex.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace zun {

enum AudioBussKind : int32_t {
    MASTER = 0,
    SFX = 1,
    MUSIC = 2,
    MUSIC_LOGIN = 3,
    AMBIENT = 4,
    VOICEOVER = 5,
    SFX_SUB = 6,
    MUSIC_SUB = 7,
    DIALOG_SUB = 8,
    PLAYER_ANIMATION_SUB = 9,
    NPC_ANIMATION_SUB = 10,
    LOCATION_ANIMATION_SUB = 11,
    GENERAL_ANIMATION_SUB = 12,
    LOCATIONS_SUB = 13,
    LOCATION_RANDOM_SUB = 14,
    LOCATION_GENERIC_SUB = 15,
    BUSS_KIND_COUNT = 16,
};

// The kinds' names, indexed by kind.
extern const char* const g_AudioBussNames[BUSS_KIND_COUNT];

using AudioBussGainCallback = std::function<float()>;

class AudioBuss {
public:
    // With `withBuffer`, a float planar mixing buffer of `bufferFrames`.
    AudioBuss(int32_t kind, uint32_t sampleRate, uint32_t channels, uint32_t bufferFrames, bool withBuffer,
              float baseGain);
    virtual ~AudioBuss();
    AudioBuss(const AudioBuss&) = delete;
    AudioBuss& operator=(const AudioBuss&) = delete;

    // Volume x the parent's effective gain, clamped to 0..1 at every level;
    // a volume that is not a number counts as 0.
    float GetEffectiveGain() const;

    // Adds an encoded voice's decoded and panned buffer into the mixing
    // buffer; returns the frames taken (the caller consumes them).
    int32_t MixVoice(const AudioBuffer& voiceBuffer, bool muted, float gain);
    // Adds a PCM source, resampled and panned; returns the source frames
    // consumed.
    int32_t MixStream(const AudioBuffer& source, bool muted, float gain, float pan);
    // Converts the next block of the mixing buffer into `pTarget`, which
    // always receives one full block (padded with silence); the frames taken
    // are cleared from the mixing buffer. Null does nothing.
    void Render(AudioBuffer* pTarget);

    const char* GetName() const { return m_name; }
    int32_t GetKind() const { return m_kind; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    AudioBuffer* GetBuffer() const { return m_pBuffer.get(); }
    int32_t GetWrittenFrames() const { return m_writtenFrames; }
    void SetWrittenFrames(int32_t frames) { m_writtenFrames = frames; }
    float GetVolume() const { return m_volume.load(std::memory_order_relaxed); }
    void SetVolume(float volume) { m_volume.store(volume, std::memory_order_relaxed); }
    const vmk::shared_ptr<AudioBuss>& GetParent() const { return m_parent; }
    void SetParent(vmk::shared_ptr<AudioBuss> parent) { m_parent = std::move(parent); }
    float GetBaseGain() const { return m_baseGain; }
    bool HasGainCallback() const { return static_cast<bool>(m_gainCallback); }
    void SetGainCallback(AudioBussGainCallback callback) { m_gainCallback = std::move(callback); }
    // The volume becomes the callback's result; nothing without a callback.
    void RefreshVolume();

private:
    const char* m_name;
    uint32_t m_sampleRate;
    vmk::unique_ptr<AudioBuffer> m_pBuffer;
    // The most frames any one mix of the current mixer update wrote.
    int32_t m_writtenFrames = 0;
    // Read by any thread asking for a bus gain, written by the mixer step.
    std::atomic<float> m_volume{1.0f};
    vmk::shared_ptr<AudioBuss> m_parent;
    float m_baseGain;
    int32_t m_kind;
    AudioBussGainCallback m_gainCallback;
};

} // namespace zun
