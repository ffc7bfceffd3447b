#pragma once
// The standard 32-bit Mersenne Twister (MT19937). The engine's particle
// effects draw from one process-wide generator with the default seed.

#include <cstdint>

namespace zun {

class MersenneTwister {
public:
    static constexpr uint32_t DEFAULT_SEED = 5489;
    static constexpr int STATE_WORDS = 624;

    explicit MersenneTwister(uint32_t seed = DEFAULT_SEED) { Seed(seed); }

    void Seed(uint32_t seed);
    uint32_t NextUInt32();
    // The next output scaled into [0, 1): its top 24 bits x 2^-24, so that
    // rounding to float never reaches 1.
    float NextFloat() { return static_cast<float>(NextUInt32() >> 8) * (1.0f / 16777216.0f); }

    // NextFloat of the process-wide generator, under its lock.
    static float NextSharedFloat();

private:
    void Twist();

    uint32_t m_state[STATE_WORDS];
    int m_index = STATE_WORDS;
};

} // namespace zun
