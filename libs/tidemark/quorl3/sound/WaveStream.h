#pragma once
// The leaf of the stream tree that plays one SoundSample: at any rate (a
// step per output frame in 1/256 sample, negative backwards), with a volume
// and a pan that can move over a number of frames, with counted, endless or
// back-and-forth loops, and with a fade-out after which it leaves its mixer.
// The client plays its sound effects and area sounds through it; the music
// synthesiser plays every voice through it.
//
// Made on any thread (Create, CreateWithPan, SetLoopCount before it is
// linked); SetPendingVolume from any thread at any time; everything else on
// the sound worker. The mixing kernels and the ramp end are in
// WaveStreamKernels.cpp.
//
// Bounds that keep the integer arithmetic exact (docs/audio.md): samples of
// at most MAX_SAMPLE_LENGTH samples (longer ones make no stream), steps of
// at most MAX_PITCH, volumes within +-MAX_VOLUME and pans within 0..16384
// (larger values are clamped), loop points inside the sample.

#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <climits>
#include <cstdint>

namespace zun::tidemark::sound {

class SoundSample;

class WaveStream : public SoundStream {
public:
    // The position (1/256 sample) must hold the sample's length plus one
    // largest step: 2^23 - 4096 samples, about 380 s at 22050 Hz.
    static constexpr int32_t MAX_SAMPLE_LENGTH = (1 << 23) - 4096;
    // 1024 samples per output frame.
    static constexpr int32_t MAX_PITCH = 1 << 18;
    // The largest volume whose hard-panned gain (x 1.4142) times the largest
    // interpolated value (2^15) fits in 32 bits.
    static constexpr int32_t MAX_VOLUME = 46340;
    static constexpr int32_t PAN_LEFT = 0;
    static constexpr int32_t PAN_CENTRE = 8192;
    static constexpr int32_t PAN_RIGHT = 16384;
    // `m_volume` while a stop fade runs.
    static constexpr int32_t STOPPING = INT_MIN;

    ~WaveStream() override;

    // A stream at `percent` of the sample's own rate and volume 0..255,
    // centred. Null for an empty sample or one longer than
    // MAX_SAMPLE_LENGTH; a null sample is fatal. Needs the output format.
    static vmk::shared_ptr<WaveStream> Create(const vmk::shared_ptr<SoundSample>& sample, int32_t percent,
                                              int32_t volume);
    // The music synthesiser's stream: its own step, a volume in internal
    // units and a pan. Null as for Create.
    static vmk::shared_ptr<WaveStream> CreateWithPan(const vmk::shared_ptr<SoundSample>& sample, int32_t pitch,
                                                     int32_t volume, int32_t pan);

    // The gains of a volume at a pan (single precision, as the streams have
    // always computed them): p >= 0 gives sqrt((16384 - p) / 8192) x v and
    // sqrt(p / 8192) x v rounded, a negative pan gives (v, -v).
    static void GainLaw(int32_t volume, int32_t pan, int32_t& left, int32_t& right);

    // 0 plays through once, negative loops for ever, n > 0 plays the loop n
    // more times. Only before the stream is linked.
    void SetLoopCount(int32_t loops);
    // Any thread: a 0..255 volume applied at the start of the next fill or
    // skip; a later call replaces one not yet applied.
    void SetPendingVolume(int32_t volume);

    // 0..255; stops any ramp.
    void SetVolume(int32_t volume);
    // Internal units (0..255 << 6 for the client's volumes).
    void SetRawVolume(int32_t volume);
    void SetVolumeRamp(int32_t frames, int32_t volume);
    // Moves volume and gains to their targets over at most `frames` frames.
    void SetVolumeAndPanRamp(int32_t frames, int32_t volume, int32_t pan);
    // Fades out over at most `frames` frames (at once for 0) and leaves the
    // mixer.
    void Stop(int32_t frames);
    // The target volume; 0 while a stop fade runs.
    int32_t GetVolume() const;
    // -1 for the inverted pair.
    int32_t GetPan() const;
    // Keeps the direction of play.
    void SetPitch(int32_t step);
    int32_t GetPitch() const;
    void SetReverse(bool reverse);
    // Negative positions become -1, positions past the end the end.
    void SetPosition(int32_t position);
    bool HasEnded() const;
    bool IsRamping() const { return m_rampFrames != 0; }

    int32_t IsActive() override;
    void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) override;
    void Skip(int32_t count) override;

    // Adds frames from `i` while the position lies before `p` (forward, for
    // pitch >= 0) or at or after `p` (backward), up to `end`, running ramps
    // to their end on the way; `fallback` stands for the neighbour sample
    // beyond `p`. Returns the frame reached; `end` once a stop fade has
    // ended and the stream has left. `pBlock` holds at least `end` frames.
    int32_t MixForward(int32_t* pBlock, int32_t i, int32_t p, int32_t end, int32_t fallback);
    int32_t MixBackward(int32_t* pBlock, int32_t i, int32_t p, int32_t end, int32_t fallback);
    // Called when a ramp has run down: settles on the targets, starts a
    // final ramp of unit steps for what integer steps left over, or ends a
    // stop (true: the stream has left its mixer).
    bool EndRamp();

    int32_t GetPosition() const { return m_position; }
    int32_t GetRawPitch() const { return m_pitch; }
    int32_t GetRawVolume() const { return m_volume; }
    int32_t GetCurrentVolume() const { return m_currentVolume; }
    int32_t GetLeftGain() const { return m_leftGain; }
    int32_t GetRightGain() const { return m_rightGain; }
    int32_t GetLoopCount() const { return m_loopCount; }
    int32_t GetLoopStart() const { return m_loopStart; }
    int32_t GetLoopEnd() const { return m_loopEnd; }
    int32_t GetRampFrames() const { return m_rampFrames; }
    int32_t GetVolumeStep() const { return m_volumeStep; }
    int32_t GetLeftStep() const { return m_leftStep; }
    int32_t GetRightStep() const { return m_rightStep; }

private:
    struct Kernels;

    WaveStream(const vmk::shared_ptr<SoundSample>& sample, int32_t pitch, int32_t volume, int32_t pan);

    static int32_t ClampPitch(int64_t pitch);
    static int32_t ClampVolume(int64_t volume);
    static int32_t ClampPan(int32_t pan);
    void SetGainsFromLaw();
    void ApplyPendingVolume();
    // The sample's length and loop, bounded again in case the sample
    // changed after the stream was made.
    int32_t GetBoundedLength() const;
    // The run has left the sample: ends a running ramp at its target and
    // leaves the mixer.
    void Finish();
    void FillFrames(int32_t* pBlock, int32_t i, int32_t end);

    int32_t m_position = 0;
    int32_t m_pitch = 0;
    int32_t m_volume = 0;
    int32_t m_pan = PAN_CENTRE;
    int32_t m_currentVolume = 0;
    int32_t m_leftGain = 0;
    int32_t m_rightGain = 0;
    std::atomic<int32_t> m_pendingVolume{-1};
    int32_t m_loopCount = 0;
    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;
    bool m_bidirectional = false;
    int32_t m_rampFrames = 0;
    int32_t m_volumeStep = 0;
    int32_t m_leftStep = 0;
    int32_t m_rightStep = 0;
};

} // namespace zun::tidemark::sound
