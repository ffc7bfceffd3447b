#pragma once
// One of the mixer's 64 playing slots. A voice plays either an encoded
// sound, given as a list of compressed packets that it feeds to a claimed
// decoder and whose decoded blocks it pans into its own voice buffer, or a
// PCM source read through an AudioBufferHandler. Every mixer step advances
// it and, while it plays, mixes it through its output link into the master
// bus.
//
// Preparing a voice belongs to the engine's sound code: it picks a free
// slot (state 0), sets the source, loop count, gains, pan, sound type and
// output link, sets state 2 and calls Play. Update, Mix and PumpDecoded run
// on the mixer thread under the global audio mutex and the voice mutex; the
// decoder's messages arrive on the mixer step too (docs/audio.md) and take
// the voice mutex. Play, the gains and the pan may be changed from the
// engine's thread while the voice plays.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/audio/AudioBuffer.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zun {

class AudioBufferHandler;
class AudioBuss;
class AudioRenderer;
class VorbisDecoder;

using EncodedPacketList = vmk::vector<vmk::shared_ptr<AudioBuffer>>;

class VoiceInstance {
public:
    enum State : int32_t {
        FREE = 0,
        PREPARED = 2,
        PLAYING = 3,
        // Set by the voice limiter: not advanced or mixed until Play.
        HELD = 4,
        FINISHED = 5,
    };

    // Loudness below which a voice is muted until the next ranking.
    static constexpr float MUTE_GAIN = 0.01f;
    // Decoded blocks that may wait before no further packet is submitted.
    static constexpr uint32_t MAX_QUEUED_BLOCKS = 49;
    static constexpr int32_t DEFAULT_SOUND_TYPE = 12;

    struct OutputLink {
        // The bus whose gain applies.
        vmk::shared_ptr<AudioBuss> m_buss;
        // The bus whose mixing buffer receives the voice: the master bus.
        vmk::shared_ptr<AudioBuss> m_targetBuss;
        VoiceInstance* m_pOwner = nullptr;
        bool m_disabled = false;
    };

    VoiceInstance();
    ~VoiceInstance();
    VoiceInstance(const VoiceInstance&) = delete;
    VoiceInstance& operator=(const VoiceInstance&) = delete;

    // The mixer's set-up of its slot.
    void Attach(vmk::shared_ptr<AudioRenderer> renderer, vmk::shared_ptr<AudioBuffer> voiceBuffer);

    // From PREPARED: loops left = loop count, PLAYING; from HELD: PLAYING.
    void Play();
    // From PLAYING: HELD (the voice limiter).
    void Hold();
    // One mixer step of the voice (below the voice mutex).
    void Update();
    // Adds the playing voice into its target bus; returns the frames taken.
    int32_t Mix(AudioBuffer& voiceBuffer, bool muted);
    // Moves at most one decoded block into the voice buffer.
    void PumpDecoded();
    // Reads one decoder message; takes the voice mutex.
    void OnDecoderMessage(const vmk::shared_ptr<Packet>& message);

    // Preparation. A PCM source sets the source format to its buffer's; a
    // packet list sets the encoded format.
    void SetPcmSource(vmk::shared_ptr<AudioBufferHandler> source);
    void SetEncodedPackets(vmk::shared_ptr<EncodedPacketList> packets);
    void SetLoopCount(int32_t loopCount) { m_loopCount = loopCount; }
    void SetGain(float gain) { m_gain.store(gain, std::memory_order_relaxed); }
    void SetSecondGain(float gain) { m_secondGain.store(gain, std::memory_order_relaxed); }
    void SetPan(float pan) { m_pan.store(pan, std::memory_order_relaxed); }
    void SetSoundType(int32_t soundType) { m_soundType = soundType; }
    void SetOutputLink(vmk::shared_ptr<AudioBuss> buss, vmk::shared_ptr<AudioBuss> targetBuss);
    void SetLinkDisabled(bool disabled) { m_outputLink.m_disabled = disabled; }
    void SetState(int32_t state) { m_state.store(state, std::memory_order_release); }

    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    bool IsMuted() const { return m_muted; }
    void SetMuted(bool muted) { m_muted = muted; }
    float GetEffectiveGain() const { return m_effectiveGain; }
    bool IsEnding() const { return m_ending; }
    float GetGain() const { return m_gain.load(std::memory_order_relaxed); }
    float GetSecondGain() const { return m_secondGain.load(std::memory_order_relaxed); }
    float GetPan() const { return m_pan.load(std::memory_order_relaxed); }
    int32_t GetLoopCount() const { return m_loopCount; }
    int32_t GetLoopsLeft() const { return m_loopsLeft; }
    int32_t GetSoundType() const { return m_soundType; }
    bool IsEncoded() const { return m_pSourceFormat->m_encoded; }
    const AudioFormat* GetSourceFormat() const { return m_pSourceFormat; }
    const vmk::shared_ptr<AudioBufferHandler>& GetPcmSource() const { return m_pcmSource; }
    const vmk::shared_ptr<AudioBuffer>& GetVoiceBuffer() const { return m_voiceBuffer; }
    VorbisDecoder* GetDecoder() const { return m_pDecoder; }
    int32_t GetNextPacketIndex() const { return m_nextPacketIndex; }
    int64_t GetDecoderProgress() const { return m_decoderProgress; }
    int64_t GetCurrentPacketSize() const { return m_currentPacketSize; }
    uint32_t GetQueuedBlockCount() const;
    const OutputLink& GetOutputLink() const { return m_outputLink; }

private:
    // What the decoder callback reaches; cleared (under the voice mutex)
    // when the voice goes, so that a message still in flight finds nothing.
    struct MessageTarget {
        VoiceInstance* m_pVoice = nullptr;
    };

    void TakeDecoderMessage(const Packet& message);
    // Sends the next non-empty packet to the decoder; false when none is
    // left.
    bool SubmitNextPacket(bool streamStart);
    // The end of the data: the loop count decides between another pass and
    // the end.
    void EndOfData();
    void EndWithBadMessage(const char* reason);

    vmk::shared_ptr<AudioRenderer> m_renderer;
    bool m_muted = false;
    float m_effectiveGain = -1.0f;
    bool m_ending = false;
    std::atomic<float> m_gain{1.0f};
    std::atomic<float> m_secondGain{1.0f};
    std::atomic<float> m_pan{0.0f};
    int32_t m_loopCount = 0;
    int32_t m_loopsLeft = 0;
    const AudioFormat* m_pSourceFormat = &AudioFormats::NONE;
    std::atomic<int32_t> m_state{FREE};
    vmk::shared_ptr<AudioBufferHandler> m_pcmSource;
    vmk::shared_ptr<EncodedPacketList> m_packets;
    vmk::deque<vmk::unique_ptr<AudioBuffer>> m_decodedQueue;
    mutable std::mutex m_queueMutex;
    vmk::shared_ptr<AudioBuffer> m_voiceBuffer;
    int64_t m_decoderProgress = 0;
    int64_t m_currentPacketSize = 0;
    VorbisDecoder* m_pDecoder = nullptr;
    int32_t m_nextPacketIndex = 0;
    OutputLink m_outputLink;
    int32_t m_soundType = DEFAULT_SOUND_TYPE;
    vmk::shared_ptr<MessageTarget> m_messageTarget;
};

} // namespace zun
