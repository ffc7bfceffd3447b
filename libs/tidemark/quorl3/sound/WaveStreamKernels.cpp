// The sample streams' mixing kernels: sixteen inner loops (direction, ramp
// or steady gains, direct or interpolated sample access, stereo or mono
// output), the dispatch that picks one per stretch of frames, and the end
// of a volume ramp.
//
// Every frame's value is an exact integer formula: interpolated kernels
// take v = s[idx] x 256 + (s[idx + 1] - s[idx]) x f (backwards, between
// s[idx - 1] and s[idx]); direct ones v = s[idx] x 256, which only a step of
// exactly +-256 on a whole sample allows. The block gets (v x gain) >> 6. The
// gain and volume bounds of WaveStream keep v x gain within 32 bits; the
// block itself wraps rather than overflow when many loud streams add up.

#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"

#include <algorithm>
#include <cstdlib>

namespace zun::tidemark::sound {

namespace {

inline void AddInto(int32_t& target, int32_t value)
{
    target = int32_t(uint32_t(target) + uint32_t(value));
}

inline int32_t FrameLimit(int64_t frames, int32_t first, int32_t limit)
{
    return int32_t(std::clamp<int64_t>(frames, first, std::max(first, limit)));
}

} // namespace

struct WaveStream::Kernels {
    using Kernel = int32_t (*)(WaveStream& stream, int32_t* pBlock, int32_t i, int32_t limit, int32_t p,
                               int32_t fallback);

    // Kernel k of the family sits at k - 1: forward before backward, ramps
    // before steady gains, direct before interpolated, stereo before mono.
    static const Kernel TABLE[16];

    static int32_t Index(bool forward, bool ramp, bool direct, bool stereo)
    {
        return (forward ? 0 : 8) + (ramp ? 0 : 4) + (direct ? 0 : 2) + (stereo ? 0 : 1);
    }

    template <bool STEREO, bool RAMP>
    static inline void Output(int32_t* pBlock, int32_t i, int32_t v, int32_t& left, int32_t& right, int32_t& volume,
                              int32_t leftStep, int32_t rightStep, int32_t volumeStep)
    {
        if constexpr (STEREO) {
            AddInto(pBlock[2 * i], (v * left) >> 6);
            AddInto(pBlock[2 * i + 1], (v * right) >> 6);
            if constexpr (RAMP) {
                left += leftStep;
                right += rightStep;
            }
        } else {
            AddInto(pBlock[i], (v * volume) >> 6);
            if constexpr (RAMP) {
                volume += volumeStep;
            }
        }
    }

    template <bool FORWARD, bool RAMP, bool DIRECT, bool STEREO>
    static int32_t Run(WaveStream& stream, int32_t* pBlock, int32_t i, int32_t limit, int32_t p, int32_t fallback)
    {
        const int8_t* pSamples = stream.m_sound->m_samples.data();
        const int32_t pitch = stream.m_pitch;
        const int32_t leftStep = stream.m_leftStep;
        const int32_t rightStep = stream.m_rightStep;
        const int32_t volumeStep = stream.m_volumeStep;
        int32_t position = stream.m_position;
        int32_t left = stream.m_leftGain;
        int32_t right = stream.m_rightGain;
        int32_t volume = stream.m_currentVolume;
        const int32_t first = i;

        if constexpr (DIRECT) {
            // v x gain >> 6 with v = s x 256 is s x gain x 4, exactly.
            int32_t idx = position >> 8;
            const int64_t frames = FORWARD ? int64_t(i) + (p >> 8) - idx : int64_t(i) + idx - (p >> 8) + 1;
            const int32_t stop = FrameLimit(frames, i, limit);
            for (; i < stop; ++i) {
                const int32_t sample = pSamples[idx];
                if constexpr (STEREO) {
                    AddInto(pBlock[2 * i], sample * (left * 4));
                    AddInto(pBlock[2 * i + 1], sample * (right * 4));
                    if constexpr (RAMP) {
                        left += leftStep;
                        right += rightStep;
                    }
                } else {
                    AddInto(pBlock[i], sample * (volume * 4));
                    if constexpr (RAMP) {
                        volume += volumeStep;
                    }
                }
                idx += FORWARD ? 1 : -1;
            }
            position = idx * 256;
        } else {
            // First phase: both neighbours lie on this side of p.
            int32_t stop;
            if (FORWARD && pitch == 0) {
                stop = int64_t(position) + 256 < p ? std::max(i, limit) : i;
            } else if constexpr (FORWARD) {
                stop = FrameLimit(i + (int64_t(p) - position + pitch - 257) / pitch, i, limit);
            } else {
                stop = FrameLimit(i + (int64_t(p) - position + pitch + 256) / pitch, i, limit);
            }
            for (; i < stop; ++i) {
                const int32_t idx = position >> 8;
                const int32_t f = position & 255;
                int32_t v;
                if constexpr (FORWARD) {
                    v = pSamples[idx] * 256 + (pSamples[idx + 1] - pSamples[idx]) * f;
                } else {
                    v = pSamples[idx - 1] * 256 + (pSamples[idx] - pSamples[idx - 1]) * f;
                }
                Output<STEREO, RAMP>(pBlock, i, v, left, right, volume, leftStep, rightStep, volumeStep);
                position += pitch;
            }
            // Second phase: the neighbour beyond p is the fallback.
            if (FORWARD && pitch == 0) {
                stop = position < p ? std::max(i, limit) : i;
            } else if constexpr (FORWARD) {
                stop = FrameLimit(i + (int64_t(p) + pitch - 1 - position) / pitch, i, limit);
            } else {
                stop = FrameLimit(i + (int64_t(p) + pitch - position) / pitch, i, limit);
            }
            for (; i < stop; ++i) {
                const int32_t idx = position >> 8;
                const int32_t f = position & 255;
                int32_t v;
                if constexpr (FORWARD) {
                    v = pSamples[idx] * 256 + (fallback - pSamples[idx]) * f;
                } else {
                    v = fallback * 256 + (pSamples[idx] - fallback) * f;
                }
                Output<STEREO, RAMP>(pBlock, i, v, left, right, volume, leftStep, rightStep, volumeStep);
                position += pitch;
            }
        }

        if constexpr (RAMP) {
            // The output not in use keeps in step with the one that is.
            const int32_t frames = i - first;
            if constexpr (STEREO) {
                volume += volumeStep * frames;
            } else {
                left += leftStep * frames;
                right += rightStep * frames;
            }
        }
        stream.m_position = position;
        stream.m_leftGain = left;
        stream.m_rightGain = right;
        stream.m_currentVolume = volume;
        return i;
    }

    template <bool FORWARD>
    static int32_t Mix(WaveStream& stream, int32_t* pBlock, int32_t i, int32_t p, int32_t end, int32_t fallback)
    {
        const bool stereo = IsOutputStereo();
        for (;;) {
            const bool direct = stream.m_pitch == (FORWARD ? 256 : -256) && (stream.m_position & 255) == 0;
            if (stream.m_rampFrames < 1) {
                return TABLE[Index(FORWARD, false, direct, stereo)](stream, pBlock, i, end, p, fallback);
            }
            const int32_t rampEnd = i + stream.m_rampFrames;
            const int32_t reached =
                TABLE[Index(FORWARD, true, direct, stereo)](stream, pBlock, i, std::min(end, rampEnd), p, fallback);
            stream.m_rampFrames = rampEnd - reached;
            if (stream.m_rampFrames != 0) {
                // The block ended, or p was reached, before the ramp did.
                return reached;
            }
            if (stream.EndRamp()) {
                return end;
            }
            i = reached;
        }
    }
};

const WaveStream::Kernels::Kernel WaveStream::Kernels::TABLE[16] = {
    &Run<true, true, true, true>,     &Run<true, true, true, false>,    &Run<true, true, false, true>,
    &Run<true, true, false, false>,   &Run<true, false, true, true>,    &Run<true, false, true, false>,
    &Run<true, false, false, true>,   &Run<true, false, false, false>,  &Run<false, true, true, true>,
    &Run<false, true, true, false>,   &Run<false, true, false, true>,   &Run<false, true, false, false>,
    &Run<false, false, true, true>,   &Run<false, false, true, false>,  &Run<false, false, false, true>,
    &Run<false, false, false, false>,
};

int32_t WaveStream::MixForward(int32_t* pBlock, int32_t i, int32_t p, int32_t end, int32_t fallback)
{
    ZUN_SOUND_ASSERT_WORKER();
    return Kernels::Mix<true>(*this, pBlock, i, p, end, fallback);
}

int32_t WaveStream::MixBackward(int32_t* pBlock, int32_t i, int32_t p, int32_t end, int32_t fallback)
{
    ZUN_SOUND_ASSERT_WORKER();
    return Kernels::Mix<false>(*this, pBlock, i, p, end, fallback);
}

bool WaveStream::EndRamp()
{
    ZUN_SOUND_ASSERT_WORKER();
    const bool stopping = m_volume == STOPPING;
    int32_t volumeTarget = 0;
    int32_t leftTarget = 0;
    int32_t rightTarget = 0;
    if (!stopping) {
        volumeTarget = m_volume;
        GainLaw(m_volume, m_pan, leftTarget, rightTarget);
    }
    if (m_currentVolume == volumeTarget && m_leftGain == leftTarget && m_rightGain == rightTarget) {
        if (stopping) {
            m_volume = m_currentVolume = m_leftGain = m_rightGain = 0;
            Unlink();
            return true;
        }
        m_currentVolume = m_volume;
        SetGainsFromLaw();
        return false;
    }
    // Integer steps left remainders: unit steps until the nearest of the
    // three arrives; a quantity already there does not shorten the ramp
    // (it would end at once, and a fade with one gain at 0 would never
    // finish).
    m_rampFrames = 0;
    const auto unitStep = [this](int32_t current, int32_t target, int32_t& step) {
        step = target > current ? 1 : (target < current ? -1 : 0);
        const int32_t distance = std::abs(target - current);
        if (distance != 0 && (m_rampFrames == 0 || m_rampFrames > distance)) {
            m_rampFrames = distance;
        }
    };
    unitStep(m_currentVolume, volumeTarget, m_volumeStep);
    unitStep(m_leftGain, leftTarget, m_leftStep);
    unitStep(m_rightGain, rightTarget, m_rightStep);
    return false;
}

} // namespace zun::tidemark::sound
