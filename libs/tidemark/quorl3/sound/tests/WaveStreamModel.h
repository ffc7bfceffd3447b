#pragma once
// A slow model of a sample stream, one output frame at a time, written from
// the stream's description rather than from WaveStream: at every frame it
// resolves the boundary the stream is moving towards (loop passes one at a
// time, reflections one at a time), computes the frame's value from its two
// neighbours, adds it with 64-bit products and steps the ramp. Tests and the
// fuzz target compare WaveStream's blocks and state with it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

namespace zun::tidemark::sound::test {

class WaveStreamModel {
public:
    static constexpr int32_t STOPPING = INT32_MIN;

    // The same inputs as WaveStream::CreateWithPan (already within the
    // stream's bounds) and the loop of the sample as the stream clamps it.
    WaveStreamModel(std::vector<int8_t> samples, int32_t loopStart, int32_t loopEnd, bool bidirectional,
                    int32_t pitch, int32_t volume, int32_t pan)
        : m_samples(std::move(samples))
        , m_pitch(pitch)
        , m_volume(volume)
        , m_pan(pan < 0 ? -1 : (pan > 16384 ? 16384 : pan))
        , m_bidirectional(bidirectional)
    {
        const int32_t length = int32_t(m_samples.size());
        m_loopStart = loopStart < 0 ? 0 : (loopStart > length ? length : loopStart);
        m_loopEnd = loopEnd < 0 ? 0 : (loopEnd > length ? length : loopEnd);
        m_currentVolume = m_volume;
        Law(m_volume, m_pan, m_left, m_right);
    }

    static void Law(int32_t volume, int32_t pan, int32_t& left, int32_t& right)
    {
        if (pan < 0) {
            left = volume;
            right = -volume;
            return;
        }
        left = int32_t(std::fmaf(std::sqrt(float(16384 - pan) / 8192.0f), float(volume), 0.5f));
        right = int32_t(std::fmaf(std::sqrt(float(pan) / 8192.0f), float(volume), 0.5f));
    }

    void SetLoopCount(int32_t count) { m_loopCount = count; }
    // The step as it stands, direction included.
    void SetRawPitch(int32_t pitch) { m_pitch = pitch; }
    void SetPosition(int64_t position)
    {
        const int64_t len = Len();
        m_position = position < 0 ? -1 : (position > len ? len : position);
    }

    void Ramp(int32_t frames, int32_t volume, int32_t pan)
    {
        if (frames <= 0) {
            m_volume = m_currentVolume = volume;
            m_pan = pan;
            m_ramp = 0;
            Law(volume, pan, m_left, m_right);
            return;
        }
        int32_t left = 0;
        int32_t right = 0;
        Law(volume, pan, left, right);
        if (left == m_left && right == m_right) {
            m_ramp = 0;
            return;
        }
        int32_t n = std::abs(volume - m_currentVolume);
        n = std::max(n, std::abs(left - m_left));
        n = std::max(n, std::abs(right - m_right));
        n = std::min(n, frames);
        m_volume = volume;
        m_pan = pan;
        m_ramp = n;
        m_volumeStep = (volume - m_currentVolume) / n;
        m_leftStep = (left - m_left) / n;
        m_rightStep = (right - m_right) / n;
    }

    void Stop(int32_t frames)
    {
        if (frames <= 0 || (m_left == 0 && m_right == 0)) {
            m_volume = m_currentVolume = 0;
            m_ramp = 0;
            Law(0, m_pan, m_left, m_right);
            m_linked = false;
            return;
        }
        m_volume = STOPPING;
        int32_t n = std::max({std::abs(m_currentVolume), std::abs(m_left), std::abs(m_right)});
        n = std::min(n, frames);
        m_ramp = n;
        m_volumeStep = -(m_currentVolume / n);
        m_leftStep = -(m_left / n);
        m_rightStep = -(m_right / n);
    }

    // Adds `count` frames from `offset` into `block` (two ints per frame
    // when stereo).
    void Fill(std::vector<int32_t>& block, int32_t offset, int32_t count, bool stereo)
    {
        if (!m_linked) {
            return;
        }
        if (m_loopEnd <= m_loopStart) {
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
        if (m_position >= Len()) {
            if (m_pitch < 0) {
                m_position = Len() - 1;
            } else {
                Finish();
                return;
            }
        }
        for (int32_t i = offset; i < offset + count; ++i) {
            if (!Resolve()) {
                return;
            }
            Frame(block, i, stereo);
            if (!m_linked) {
                return;
            }
        }
        Resolve();
    }

    bool IsLinked() const { return m_linked; }
    int64_t GetPosition() const { return m_position; }
    int32_t GetPitch() const { return m_pitch; }
    int32_t GetLoopCount() const { return m_loopCount; }
    int32_t GetVolume() const { return m_volume; }
    int32_t GetCurrentVolume() const { return m_currentVolume; }
    int32_t GetLeft() const { return m_left; }
    int32_t GetRight() const { return m_right; }
    int32_t GetRamp() const { return m_ramp; }

private:
    int64_t Len() const { return int64_t(m_samples.size()) * 256; }
    int32_t Sample(int64_t index) const { return m_samples.at(size_t(index)); }

    // The boundary the stream moves towards and the neighbour beyond it.
    int64_t Target(bool forward, int32_t& fallback) const
    {
        if (m_loopCount == 0) {
            fallback = 0;
            return forward ? Len() : 0;
        }
        const bool atEnd = forward == m_bidirectional;
        fallback = atEnd ? Sample(m_loopEnd - 1) : Sample(m_loopStart);
        return forward ? int64_t(m_loopEnd) * 256 : int64_t(m_loopStart) * 256;
    }

    // False when the stream has run off the sample.
    bool Resolve()
    {
        const int64_t s = int64_t(m_loopStart) * 256;
        const int64_t e = int64_t(m_loopEnd) * 256;
        const int64_t loop = e - s;
        for (;;) {
            const bool forward = m_pitch >= 0;
            int32_t fallback = 0;
            const int64_t p = Target(forward, fallback);
            if (forward ? m_position < p : m_position >= p) {
                return true;
            }
            if (m_loopCount == 0) {
                m_position = forward ? Len() : -1;
                Finish();
                return false;
            }
            if (m_bidirectional) {
                m_position = forward ? 2 * e - 1 - m_position : 2 * s - 1 - m_position;
                m_pitch = -m_pitch;
                if (m_loopCount > 0) {
                    --m_loopCount;
                }
                continue;
            }
            const int64_t passes = forward ? (m_position - s) / loop : (e - 1 - m_position) / loop;
            const int64_t used = (m_loopCount > 0 && passes >= m_loopCount) ? m_loopCount : passes;
            m_position += forward ? -used * loop : used * loop;
            if (m_loopCount > 0) {
                m_loopCount -= int32_t(used);
            }
        }
    }

    void Frame(std::vector<int32_t>& block, int32_t i, bool stereo)
    {
        const bool forward = m_pitch >= 0;
        int32_t fallback = 0;
        const int64_t p = Target(forward, fallback);
        const int64_t idx = m_position >> 8;
        const int64_t f = m_position & 255;
        int64_t v;
        if (!forward && m_pitch == -256 && f == 0) {
            v = Sample(idx) * 256;
        } else if (forward) {
            const int64_t upper = m_position + 256 < p ? Sample(idx + 1) : fallback;
            v = Sample(idx) * 256 + (upper - Sample(idx)) * f;
        } else if (m_position >= p + 256) {
            v = Sample(idx - 1) * 256 + (Sample(idx) - Sample(idx - 1)) * f;
        } else {
            v = int64_t(fallback) * 256 + (Sample(idx) - fallback) * f;
        }
        if (stereo) {
            block.at(size_t(2 * i)) = int32_t(int64_t(block.at(size_t(2 * i))) + ((v * m_left) >> 6));
            block.at(size_t(2 * i + 1)) = int32_t(int64_t(block.at(size_t(2 * i + 1))) + ((v * m_right) >> 6));
        } else {
            block.at(size_t(i)) = int32_t(int64_t(block.at(size_t(i))) + ((v * m_currentVolume) >> 6));
        }
        m_position += m_pitch;
        if (m_ramp > 0) {
            m_currentVolume += m_volumeStep;
            m_left += m_leftStep;
            m_right += m_rightStep;
            if (--m_ramp == 0) {
                EndRamp();
            }
        }
    }

    void EndRamp()
    {
        const bool stopping = m_volume == STOPPING;
        int32_t volume = 0;
        int32_t left = 0;
        int32_t right = 0;
        if (!stopping) {
            volume = m_volume;
            Law(m_volume, m_pan, left, right);
        }
        if (m_currentVolume == volume && m_left == left && m_right == right) {
            if (stopping) {
                m_volume = 0;
                m_linked = false;
            }
            return;
        }
        m_ramp = 0;
        Unit(m_currentVolume, volume, m_volumeStep);
        Unit(m_left, left, m_leftStep);
        Unit(m_right, right, m_rightStep);
    }

    void Unit(int32_t current, int32_t target, int32_t& step)
    {
        step = target > current ? 1 : (target < current ? -1 : 0);
        const int32_t distance = std::abs(target - current);
        if (distance != 0 && (m_ramp == 0 || distance < m_ramp)) {
            m_ramp = distance;
        }
    }

    void Finish()
    {
        if (m_ramp != 0) {
            if (m_volume == STOPPING) {
                m_volume = 0;
            }
            m_ramp = 0;
            m_currentVolume = m_volume;
            Law(m_volume, m_pan, m_left, m_right);
        }
        m_linked = false;
    }

    std::vector<int8_t> m_samples;
    int64_t m_position = 0;
    int32_t m_pitch;
    int32_t m_volume;
    int32_t m_pan;
    int32_t m_currentVolume = 0;
    int32_t m_left = 0;
    int32_t m_right = 0;
    int32_t m_loopCount = 0;
    int32_t m_loopStart = 0;
    int32_t m_loopEnd = 0;
    bool m_bidirectional;
    int32_t m_ramp = 0;
    int32_t m_volumeStep = 0;
    int32_t m_leftStep = 0;
    int32_t m_rightStep = 0;
    bool m_linked = true;
};

} // namespace zun::tidemark::sound::test
