#pragma once
// The engine-level handle of one playing sound: its resource, gains, fade,
// position and the voice that plays it. The engine's sound emitters own
// its per-frame update, voice assignment and positional logic; this class
// keeps the fields and its own state changes.
//
// States: 0 new, 2 resource set, 3 voice ready (set by the engine), 4
// playing, 5 fading out, 6 stopped; 1 and 7 belong to the emitters, and Stop
// leaves them alone.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>

namespace zun {

class VoiceInstance;
class VorbisXr4Resource;

class SoundInstance {
public:
    enum State : int32_t {
        NEW = 0,
        RESOURCE_SET = 2,
        VOICE_READY = 3,
        PLAYING = 4,
        FADING_OUT = 5,
        STOPPED = 6,
    };

    static constexpr int32_t MODE_NO_DISTANCE = 4;
    static constexpr int32_t DEFAULT_SOUND_TYPE = 12;
    static constexpr int32_t PITCH_UNITY = 256;

    SoundInstance();
    virtual ~SoundInstance();
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // In states 0 and 1 only: takes the resource and moves to state 2.
    void SetResource(vmk::shared_ptr<VorbisXr4Resource> resource);
    // Before the instance starts only.
    void SetOriginalGain(float gain);
    // Nothing while held or past state 3; with a voice in state 3, plays it
    // (state 4); in states 0 to 3, marks the instance started.
    void Play();
    // Without a voice: stopped. With one: a fade of `fadeSeconds` from the
    // current gain to 0 (state 5), or stopped at once for no fade; a fade
    // under way is not restarted, states 1 and 7 are left alone.
    void Stop(float fadeSeconds);

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    bool IsStarted() const { return m_started; }
    const vmk::shared_ptr<VorbisXr4Resource>& GetResource() const { return m_resource; }
    VoiceInstance* GetVoice() const { return m_pVoice; }
    void SetVoice(VoiceInstance* pVoice) { m_pVoice = pVoice; }
    void* GetOwner() const { return m_pOwner; }
    void SetOwner(void* pOwner) { m_pOwner = pOwner; }
    int32_t GetLoopCount() const { return m_loopCount; }
    void SetLoopCount(int32_t loopCount) { m_loopCount = loopCount; }
    float GetGain() const { return m_gain; }
    void SetGain(float gain) { m_gain = gain; }
    float GetFadeStartGain() const { return m_fadeStartGain; }
    float GetFadeTargetGain() const { return m_fadeTargetGain; }
    float GetFadeDuration() const { return m_fadeDuration; }
    float GetFadeTimeLeft() const { return m_fadeTimeLeft; }
    void SetFadeTimeLeft(float seconds) { m_fadeTimeLeft = seconds; }
    float GetOriginalGain() const { return m_OriginalGain; }
    float GetSecondGain() const { return m_secondGain; }
    void SetSecondGain(float gain) { m_secondGain = gain; }
    // -1 (left) to 1 (right), set by the emitters' update.
    float GetPan() const { return m_pan; }
    void SetPan(float pan) { m_pan = pan; }
    int32_t GetOwnerId() const { return m_ownerId; }
    void SetOwnerId(int32_t ownerId) { m_ownerId = ownerId; }
    int32_t GetBussKind() const { return m_bussKind; }
    void SetBussKind(int32_t kind) { m_bussKind = kind; }
    int32_t GetStartHold() const { return m_startHold; }
    void SetStartHold(int32_t hold) { m_startHold = hold; }
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }
    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetSoundType() const { return m_soundType; }
    void SetSoundType(int32_t soundType) { m_soundType = soundType; }
    int32_t GetPitch() const { return m_pitch; }
    void SetPitch(int32_t pitch) { m_pitch = pitch; }
    float GetRangeStart() const { return m_rangeStart; }
    float GetRangeEnd() const { return m_rangeEnd; }
    void SetRange(float start, float end)
    {
        m_rangeStart = start;
        m_rangeEnd = end;
    }
    const float* GetPosition() const { return m_position; }
    void SetPosition(float x, float y, float z)
    {
        m_position[0] = x;
        m_position[1] = y;
        m_position[2] = z;
    }
    // The emitters' per-frame update of distance and pan.
    std::function<void(SoundInstance&)>& GetUpdateCallback() { return m_updateCallback; }

private:
    void* m_pOwner = nullptr;
    bool m_started = false;
    int32_t m_state = NEW;
    vmk::shared_ptr<VorbisXr4Resource> m_resource;
    VoiceInstance* m_pVoice = nullptr;
    int32_t m_loopCount = 0;
    float m_gain = 1.0f;
    float m_fadeStartGain = 1.0f;
    float m_fadeTargetGain = 1.0f;
    float m_fadeDuration = 0.0f;
    float m_fadeTimeLeft = 0.0f;
    float m_OriginalGain = 1.0f;
    float m_secondGain = 1.0f;
    float m_pan = 0.0f;
    float m_rangeStart = 0.0f;
    float m_rangeEnd = 0.0f;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_ownerId = -1;
    std::function<void(SoundInstance&)> m_updateCallback;
    int32_t m_bussKind = 0;
    int32_t m_startHold = 0;
    bool m_held = false;
    int32_t m_mode = MODE_NO_DISTANCE;
    int32_t m_soundType = DEFAULT_SOUND_TYPE;
    int32_t m_pitch = PITCH_UNITY;
};

} // namespace zun
