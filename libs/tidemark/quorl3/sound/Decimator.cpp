#include "libs/tidemark/quorl3/sound/Decimator.h"

#include "libs/tidemark/quorl3/core/Utils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark::sound {

namespace {

// The value of pi the table has always been built with.
constexpr double TABLE_PI = 3.141592653589;
// TABLE_PI / 14: the window's angle per tap.
constexpr double TABLE_WINDOW_STEP = 0.22439947525635714;

} // namespace

Decimator::Decimator(int32_t oldFrequency, int32_t newFrequency)
{
    if (newFrequency > oldFrequency) {
        ZUN_FAIL("Decimator is designed to reduce the sampling frequency - it will sound horrible trying to "
                 "increase it - oldfreq=%i newfreq=%i",
                 oldFrequency, newFrequency);
    }
    if (newFrequency == oldFrequency) {
        return;
    }
    const int32_t divisor = GreatestCommonDivisor(oldFrequency, newFrequency);
    m_in = oldFrequency / divisor;
    m_out = newFrequency / divisor;
    const double ratio = double(m_out) / double(m_in);
    m_table.Resize(uint64_t(m_in) * TAPS, 0);
    for (int32_t i = 0; i < m_in; ++i) {
        const double e = i * (1.0 / m_in);
        const int32_t first = std::max(0, int32_t(std::floor(e)));
        const int32_t last = std::min(TAPS, int32_t(std::ceil(e + 13)));
        for (int32_t j = first; j < last; ++j) {
            const double x = (-6 - e) + j;
            const double angle = x * TABLE_PI;
            const double s = (angle >= -0.0001 && angle <= 0.0001) ? ratio : (std::sin(angle) * ratio) / angle;
            const double w = std::fma(std::cos(x * TABLE_WINDOW_STEP), 30146.56, 35389.44);
            m_table[int64_t(i) * TAPS + j] = int32_t(std::floor(std::fma(w, s, 0.5)));
        }
    }
}

void Decimator::Resample(vmk::Array<int8_t>& samples) const
{
    if (!HasTable()) {
        return;
    }
    const uint64_t count = samples.size();
    const uint64_t length = count * uint64_t(m_out) / uint64_t(m_in) + TAPS;
    vmk::Array<int32_t> accumulator(length);
    int32_t* pAcc = accumulator.data();
    const int32_t* pTable = m_table.data();
    const int8_t* pIn = samples.data();
    uint64_t position = 0;
    int32_t phase = 0;
    for (uint64_t k = 0; k < count; ++k) {
        const int32_t sample = pIn[k];
        const int32_t* pRow = pTable + int64_t(phase) * TAPS;
        int32_t* pOut = pAcc + position;
        for (int32_t j = 0; j < TAPS; ++j) {
            pOut[j] += pRow[j] * sample;
        }
        phase += m_out;
        position += uint64_t(phase / m_in);
        phase %= m_in;
    }
    samples.Resize(length, vmk::Array<int8_t>::ALLOW_REALLOCATION);
    int8_t* pResult = samples.data();
    for (uint64_t k = 0; k < length; ++k) {
        const int32_t value = pAcc[k];
        if (value >= 127 * 65536 + 32768) {
            pResult[k] = 127;
        } else if (value < -128 * 65536 - 32768) {
            pResult[k] = -128;
        } else {
            pResult[k] = int8_t((value + 32768) >> 16);
        }
    }
}

int64_t Decimator::ScaleRate(int64_t rate) const
{
    return HasTable() ? rate * m_out / m_in : rate;
}

int64_t Decimator::ScalePosition(int64_t position) const
{
    return HasTable() ? position * m_out / m_in + DELAY : position;
}

} // namespace zun::tidemark::sound
