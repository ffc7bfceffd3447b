#pragma once
// Lowers the sample rate of signed 8-bit samples with a windowed-sinc
// table: 14 taps (a Hamming window) per input phase, in 16.16 fixed point.
// The client builds one from 22050 Hz to the output rate while loading and
// resamples every synthesised effect and decoded sample with it. Equal rates
// give a decimator without a table that changes nothing. It only ever
// reduces the rate: asking for a higher one is fatal (a programming fault).

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun::tidemark::sound {

class Decimator {
public:
    static constexpr int32_t TAPS = 14;
    // Resampled output lags the input by half the filter.
    static constexpr int32_t DELAY = 6;

    Decimator(int32_t oldFrequency, int32_t newFrequency);

    // Replaces the samples with the resampled ones: n x out / in + 14 of
    // them. Nothing without a table.
    void Resample(vmk::Array<int8_t>& samples) const;
    // rate x out / in; the rate itself without a table.
    int64_t ScaleRate(int64_t rate) const;
    // position x out / in + 6; the position itself without a table.
    int64_t ScalePosition(int64_t position) const;

    bool HasTable() const { return !m_table.empty(); }
    // The reduced rates; 0 without a table.
    int32_t GetIn() const { return m_in; }
    int32_t GetOut() const { return m_out; }
    // Tap `tap` of the row for input phase `phase`.
    int32_t GetTap(int32_t phase, int32_t tap) const { return m_table[int64_t(phase) * TAPS + tap]; }

private:
    int32_t m_in = 0;
    int32_t m_out = 0;
    // `m_in` rows of TAPS taps.
    vmk::Array<int32_t> m_table;
};

} // namespace zun::tidemark::sound
