#include "libs/tidemark/quorl3/sound/SoundSample.h"

#include "libs/tidemark/quorl3/sound/Decimator.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace zun::tidemark::sound {

namespace {

int32_t ClampToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

SoundSample::SoundSample(int32_t sampleRate, vmk::Array<int8_t> samples, int32_t loopStart, int32_t loopEnd,
                         bool bidirectional)
    : m_sampleRate(sampleRate)
    , m_samples(std::move(samples))
    , m_loopStart(loopStart)
    , m_loopEnd(loopEnd)
    , m_bidirectional(bidirectional)
{
}

SoundSample& SoundSample::Resample(const Decimator& decimator)
{
    decimator.Resample(m_samples);
    if (!decimator.HasTable()) {
        return *this;
    }
    m_sampleRate = ClampToInt(decimator.ScaleRate(m_sampleRate));
    if (m_loopStart == m_loopEnd) {
        m_loopStart = m_loopEnd = ClampToInt(decimator.ScalePosition(m_loopStart));
    } else {
        const bool looped = m_loopEnd > m_loopStart;
        m_loopStart = ClampToInt(decimator.ScalePosition(m_loopStart));
        m_loopEnd = ClampToInt(decimator.ScalePosition(m_loopEnd));
        // A loop whose points fall together keeps one sample; loop points
        // that made no loop (end before start) still make none.
        if (m_loopStart == m_loopEnd && looped) {
            --m_loopStart;
        }
    }
    return *this;
}

} // namespace zun::tidemark::sound
