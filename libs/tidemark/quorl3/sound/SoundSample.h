#pragma once
// A block of signed 8-bit samples at a known rate, with an optional loop:
// the unit of sampled sound that sample streams play. Built complete on the
// main sound thread (rendered or fully decoded), resampled once to the
// output rate, then shared by the streams that play it; only the culling
// pass on the worker writes its use count afterwards.

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun::tidemark::sound {

class Decimator;

class SoundSample {
public:
    SoundSample() = default;
    SoundSample(int32_t sampleRate, vmk::Array<int8_t> samples, int32_t loopStart, int32_t loopEnd,
                bool bidirectional);
    SoundSample(const SoundSample&) = delete;
    SoundSample& operator=(const SoundSample&) = delete;

    // Converts the samples, the rate and the loop with the decimator (which
    // leaves everything as it is when its rates are equal).
    SoundSample& Resample(const Decimator& decimator);

    int32_t GetLength() const { return static_cast<int32_t>(m_samples.size()); }
    // A loop exists when loopEnd > loopStart.
    bool HasLoop() const { return m_loopEnd > m_loopStart; }

    // Sounding streams of this sample counted by the current culling pass.
    int32_t m_useCount = 0;
    int32_t m_sampleRate = 0;
    vmk::Array<int8_t> m_samples;
    int32_t m_loopStart = 0;
    // One past the loop's last sample.
    int32_t m_loopEnd = 0;
    // The loop plays forwards and backwards in turn.
    bool m_bidirectional = false;
};

} // namespace zun::tidemark::sound
