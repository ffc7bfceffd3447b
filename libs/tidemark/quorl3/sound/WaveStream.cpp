#include "libs/tidemark/quorl3/sound/WaveStream.h"

#include "libs/tidemark/quorl3/sound/SharedPtrList.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zun::tidemark::sound {

namespace {

// Reflects a position that has run past a back-and-forth loop's boundary
// (at or after `e` moving forwards, before `s` moving backwards) back into
// [s, e), as one reflection per boundary passed would, using at most
// `allowed` reflections; each one turns the direction. A reflection at e
// maps x to 2e - 1 - x, at s to 2s - 1 - x. Returns the reflections used;
// with fewer than needed the position stays outside, beyond the boundary
// it is moving towards.
int64_t ReflectIntoLoop(int64_t& position, bool& forward, int64_t s, int64_t e, int64_t allowed)
{
    const int64_t length = e - s;
    const int64_t travelled = forward ? position - s : e - 1 - position;
    const int64_t reflections = std::min(travelled / length, allowed);
    const bool odd = (reflections & 1) != 0;
    if (forward) {
        position = odd ? s + (reflections + 1) * length - 1 - travelled : s + travelled - reflections * length;
    } else {
        position = odd ? e - (reflections + 1) * length + travelled : e - 1 - (travelled - reflections * length);
    }
    if (odd) {
        forward = !forward;
    }
    return reflections;
}

} // namespace

WaveStream::WaveStream(const vmk::shared_ptr<SoundSample>& sample, int32_t pitch, int32_t volume, int32_t pan)
    : m_pitch(ClampPitch(pitch))
    , m_volume(ClampVolume(volume))
    , m_pan(ClampPan(pan))
{
    m_sound = sample;
    m_currentVolume = m_volume;
    SetGainsFromLaw();
    // Loop points from content may lie outside the sample; the kernels read
    // at both of them.
    const int32_t length = sample->GetLength();
    m_loopStart = std::clamp(sample->m_loopStart, 0, length);
    m_loopEnd = std::clamp(sample->m_loopEnd, 0, length);
    m_bidirectional = sample->m_bidirectional;
}

WaveStream::~WaveStream() = default;

vmk::shared_ptr<WaveStream> WaveStream::Create(const vmk::shared_ptr<SoundSample>& sample, int32_t percent,
                                               int32_t volume)
{
    ZUN_ASSERT(sample != nullptr);
    const int32_t outputRate = GetOutputRate();
    ZUN_ASSERT(outputRate > 0);
    const __int128 step = __int128(sample->m_sampleRate) * percent * 256 / (__int128(outputRate) * 100);
    const int64_t pitch = int64_t(std::clamp<__int128>(step, -MAX_PITCH, MAX_PITCH));
    return CreateWithPan(sample, int32_t(pitch), ClampVolume(int64_t(volume) << 6), PAN_CENTRE);
}

vmk::shared_ptr<WaveStream> WaveStream::CreateWithPan(const vmk::shared_ptr<SoundSample>& sample, int32_t pitch,
                                                      int32_t volume, int32_t pan)
{
    ZUN_ASSERT(sample != nullptr);
    if (sample->GetLength() == 0) {
        return nullptr;
    }
    if (sample->GetLength() > MAX_SAMPLE_LENGTH) {
        g_soundWarnings.Warn("a sample of %d samples is too long to play (at most %d)", sample->GetLength(),
                             MAX_SAMPLE_LENGTH);
        return nullptr;
    }
    return vmk::shared_ptr<WaveStream>(new WaveStream(sample, pitch, volume, pan));
}

int32_t WaveStream::ClampPitch(int64_t pitch)
{
    return int32_t(std::clamp<int64_t>(pitch, -MAX_PITCH, MAX_PITCH));
}

int32_t WaveStream::ClampVolume(int64_t volume)
{
    return int32_t(std::clamp<int64_t>(volume, -MAX_VOLUME, MAX_VOLUME));
}

int32_t WaveStream::ClampPan(int32_t pan)
{
    return pan < 0 ? -1 : std::min(pan, PAN_RIGHT);
}

void WaveStream::GainLaw(int32_t volume, int32_t pan, int32_t& left, int32_t& right)
{
    if (pan < 0) {
        left = volume;
        right = -volume;
        return;
    }
    pan = std::min(pan, PAN_RIGHT);
    const float v = float(volume);
    left = int32_t(std::fma(std::sqrt(float(PAN_RIGHT - pan) * 0x1p-13f), v, 0.5f));
    right = int32_t(std::fma(std::sqrt(float(pan) * 0x1p-13f), v, 0.5f));
}

void WaveStream::SetGainsFromLaw()
{
    GainLaw(m_volume, m_pan, m_leftGain, m_rightGain);
}

void WaveStream::SetLoopCount(int32_t loops)
{
    ZUN_ASSERT(!IsLinked());
    m_loopCount = loops;
}

void WaveStream::SetPendingVolume(int32_t volume)
{
    m_pendingVolume.store(volume, std::memory_order_relaxed);
}

void WaveStream::ApplyPendingVolume()
{
    if (m_pendingVolume.load(std::memory_order_relaxed) == -1) {
        return;
    }
    const int32_t volume = m_pendingVolume.exchange(-1, std::memory_order_relaxed);
    if (volume != -1) {
        SetVolume(volume);
    }
}

void WaveStream::SetVolume(int32_t volume)
{
    SetRawVolume(ClampVolume(int64_t(volume) << 6));
}

void WaveStream::SetRawVolume(int32_t volume)
{
    ZUN_SOUND_ASSERT_WORKER();
    m_volume = m_currentVolume = ClampVolume(volume);
    m_rampFrames = 0;
    m_pan = ClampPan(m_pan);
    SetGainsFromLaw();
}

void WaveStream::SetVolumeRamp(int32_t frames, int32_t volume)
{
    SetVolumeAndPanRamp(frames, volume, m_pan < 0 ? -1 : m_pan);
}

void WaveStream::SetVolumeAndPanRamp(int32_t frames, int32_t volume, int32_t pan)
{
    ZUN_SOUND_ASSERT_WORKER();
    volume = ClampVolume(volume);
    pan = ClampPan(pan);
    if (frames <= 0) {
        m_volume = m_currentVolume = volume;
        m_pan = pan;
        m_rampFrames = 0;
        SetGainsFromLaw();
        return;
    }
    int32_t left = 0;
    int32_t right = 0;
    GainLaw(volume, pan, left, right);
    if (left == m_leftGain && right == m_rightGain) {
        m_rampFrames = 0;
        return;
    }
    const int32_t frameCount = std::min({std::max({std::abs(volume - m_currentVolume), std::abs(left - m_leftGain),
                                                   std::abs(right - m_rightGain)}),
                                          frames});
    m_volume = volume;
    m_pan = pan;
    m_rampFrames = frameCount;
    m_volumeStep = (volume - m_currentVolume) / frameCount;
    m_leftStep = (left - m_leftGain) / frameCount;
    m_rightStep = (right - m_rightGain) / frameCount;
}

void WaveStream::Stop(int32_t frames)
{
    ZUN_SOUND_ASSERT_WORKER();
    if (frames <= 0) {
        SetRawVolume(0);
        Unlink();
        return;
    }
    if (m_leftGain == 0 && m_rightGain == 0) {
        m_rampFrames = 0;
        m_volume = 0;
        m_currentVolume = 0;
        Unlink();
        return;
    }
    m_volume = STOPPING;
    const int32_t frameCount = std::min(
        {std::max({std::abs(m_currentVolume), std::abs(m_leftGain), std::abs(m_rightGain)}), frames});
    m_rampFrames = frameCount;
    m_volumeStep = -(m_currentVolume / frameCount);
    m_leftStep = -(m_leftGain / frameCount);
    m_rightStep = -(m_rightGain / frameCount);
}

int32_t WaveStream::GetVolume() const
{
    return m_volume == STOPPING ? 0 : m_volume;
}

int32_t WaveStream::GetPan() const
{
    return m_pan < 0 ? -1 : m_pan;
}

void WaveStream::SetPitch(int32_t step)
{
    ZUN_SOUND_ASSERT_WORKER();
    step = ClampPitch(step);
    m_pitch = m_pitch < 0 ? -step : step;
}

int32_t WaveStream::GetPitch() const
{
    return std::abs(m_pitch);
}

void WaveStream::SetReverse(bool reverse)
{
    ZUN_SOUND_ASSERT_WORKER();
    m_pitch = reverse ? -std::abs(m_pitch) : std::abs(m_pitch);
}

void WaveStream::SetPosition(int32_t position)
{
    ZUN_SOUND_ASSERT_WORKER();
    const int32_t end = GetBoundedLength() << 8;
    m_position = position < 0 ? -1 : std::min(position, end);
}

bool WaveStream::HasEnded() const
{
    return m_position < 0 || m_position >= GetBoundedLength() << 8;
}

int32_t WaveStream::IsActive()
{
    return (m_volume != 0 || m_rampFrames != 0) ? 1 : 0;
}

int32_t WaveStream::GetBoundedLength() const
{
    return std::min(m_sound->GetLength(), MAX_SAMPLE_LENGTH);
}

void WaveStream::Finish()
{
    if (m_rampFrames != 0) {
        if (m_volume == STOPPING) {
            m_volume = 0;
        }
        m_rampFrames = 0;
        m_currentVolume = m_volume;
        SetGainsFromLaw();
    }
    Unlink();
}

void WaveStream::Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    ZUN_ASSERT(m_sound != nullptr);
    // Leaving the mixer inside the call must not destroy the stream.
    const vmk::shared_ptr<SoundStreamNode> self = SharedPtrList::GetOwningLink(*this);
    ApplyPendingVolume();
    if (m_volume == 0 && m_rampFrames == 0) {
        Skip(count);
        return;
    }
    const int64_t channels = IsOutputStereo() ? 2 : 1;
    ZUN_ASSERT(offset >= 0 && count >= 0 && (int64_t(offset) + count) * channels <= int64_t(block.size()));
    FillFrames(block.data(), offset, offset + count);
}

void WaveStream::FillFrames(int32_t* pBlock, int32_t i, const int32_t end)
{
    const int32_t length = GetBoundedLength();
    const int32_t len = length << 8;
    const int32_t loopStart = std::min(m_loopStart, length);
    const int32_t loopEnd = std::min(m_loopEnd, length);
    const int32_t s = loopStart << 8;
    const int32_t e = loopEnd << 8;
    const int32_t loopLength = e - s;
    if (loopLength <= 0) {
        m_loopCount = 0;
    }

    if (m_position < 0) {
        if (m_pitch > 0) {
            m_position = 0;
        } else {
            Finish();
            return;
        }
    }
    if (m_position >= len) {
        if (m_pitch < 0) {
            m_position = len - 1;
        } else {
            Finish();
            return;
        }
    }

    if (m_loopCount != 0) {
        const int8_t* pSamples = m_sound->m_samples.data();
        const int32_t firstOfLoop = pSamples[loopStart];
        const int32_t lastOfLoop = pSamples[loopEnd - 1];
        if (m_bidirectional) {
            for (;;) {
                if (m_pitch >= 0) {
                    i = MixForward(pBlock, i, e, end, lastOfLoop);
                    if (m_position < e) {
                        return;
                    }
                } else {
                    i = MixBackward(pBlock, i, s, end, firstOfLoop);
                    if (m_position >= s) {
                        return;
                    }
                }
                int64_t position = m_position;
                bool forward = m_pitch >= 0;
                const int64_t used = ReflectIntoLoop(position, forward, s, e, m_loopCount < 0 ? INT64_MAX : m_loopCount);
                m_position = int32_t(position);
                m_pitch = forward ? std::abs(m_pitch) : -std::abs(m_pitch);
                if (m_loopCount > 0) {
                    m_loopCount -= int32_t(used);
                    if (m_loopCount == 0) {
                        break;
                    }
                }
            }
        } else if (m_pitch >= 0) {
            for (;;) {
                i = MixForward(pBlock, i, e, end, firstOfLoop);
                if (m_position < e) {
                    return;
                }
                const int32_t passes = (m_position - s) / loopLength;
                if (m_loopCount > 0 && passes >= m_loopCount) {
                    m_position -= m_loopCount * loopLength;
                    m_loopCount = 0;
                    break;
                }
                m_position -= passes * loopLength;
                if (m_loopCount > 0) {
                    m_loopCount -= passes;
                }
            }
        } else {
            for (;;) {
                i = MixBackward(pBlock, i, s, end, lastOfLoop);
                if (m_position >= s) {
                    return;
                }
                const int32_t passes = (e - 1 - m_position) / loopLength;
                if (m_loopCount > 0 && passes >= m_loopCount) {
                    m_position += m_loopCount * loopLength;
                    m_loopCount = 0;
                    break;
                }
                m_position += passes * loopLength;
                if (m_loopCount > 0) {
                    m_loopCount -= passes;
                }
            }
        }
    }

    if (m_pitch < 0) {
        MixBackward(pBlock, i, 0, end, 0);
        if (m_position < 0) {
            m_position = -1;
            Finish();
        }
    } else {
        MixForward(pBlock, i, len, end, 0);
        if (m_position >= len) {
            m_position = len;
            Finish();
        }
    }
}

void WaveStream::Skip(int32_t count)
{
    ZUN_SOUND_ASSERT_WORKER();
    ZUN_ASSERT(m_sound != nullptr);
    ZUN_ASSERT(count >= 0);
    const vmk::shared_ptr<SoundStreamNode> self = SharedPtrList::GetOwningLink(*this);
    ApplyPendingVolume();

    if (m_rampFrames > 0) {
        if (count < m_rampFrames) {
            m_currentVolume += count * m_volumeStep;
            m_leftGain += count * m_leftStep;
            m_rightGain += count * m_rightStep;
            m_rampFrames -= count;
        } else {
            if (m_volume == STOPPING) {
                m_volume = m_currentVolume = m_leftGain = m_rightGain = 0;
                Unlink();
                count = m_rampFrames;
            }
            m_rampFrames = 0;
            m_currentVolume = m_volume;
            SetGainsFromLaw();
        }
    }

    const int32_t length = GetBoundedLength();
    const int64_t len = int64_t(length) << 8;
    const int64_t s = int64_t(std::min(m_loopStart, length)) << 8;
    const int64_t e = int64_t(std::min(m_loopEnd, length)) << 8;
    const int64_t loopLength = e - s;
    if (loopLength <= 0) {
        m_loopCount = 0;
    }

    if (m_position < 0) {
        if (m_pitch > 0) {
            m_position = 0;
        } else {
            Finish();
            return;
        }
    }
    if (m_position >= len) {
        if (m_pitch < 0) {
            m_position = int32_t(len - 1);
        } else {
            Finish();
            return;
        }
    }

    // Every step of the way at once, in 64 bits: pitch x count overflows 32.
    int64_t position = m_position + int64_t(m_pitch) * count;
    bool forward = m_pitch >= 0;
    if (m_loopCount != 0) {
        const int64_t allowed = m_loopCount < 0 ? INT64_MAX : m_loopCount;
        if (m_bidirectional) {
            if (forward ? position >= e : position < s) {
                const int64_t used = ReflectIntoLoop(position, forward, s, e, allowed);
                if (m_loopCount > 0) {
                    m_loopCount -= int32_t(used);
                }
            }
        } else if (forward && position >= e) {
            const int64_t passes = std::min((position - s) / loopLength, allowed);
            position -= passes * loopLength;
            if (m_loopCount > 0) {
                m_loopCount -= int32_t(passes);
            }
        } else if (!forward && position < s) {
            const int64_t passes = std::min((e - 1 - position) / loopLength, allowed);
            position += passes * loopLength;
            if (m_loopCount > 0) {
                m_loopCount -= int32_t(passes);
            }
        }
    }
    m_pitch = forward ? std::abs(m_pitch) : -std::abs(m_pitch);
    if (!forward && position < 0) {
        m_position = -1;
        Finish();
        return;
    }
    if (forward && position >= len) {
        m_position = int32_t(len);
        Finish();
        return;
    }
    m_position = int32_t(position);
}

} // namespace zun::tidemark::sound
