#include "libs/math/MersenneTwister.h"

#include <mutex>

namespace zun {
namespace {

constexpr int SHIFT_POSITION = 397;
constexpr uint32_t MATRIX_A = 0x9908B0DFu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7FFFFFFFu;

} // namespace

void MersenneTwister::Seed(uint32_t seed)
{
    m_state[0] = seed;
    for (int i = 1; i < STATE_WORDS; ++i) {
        const uint32_t previous = m_state[i - 1];
        m_state[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    m_index = STATE_WORDS;
}

void MersenneTwister::Twist()
{
    for (int i = 0; i < STATE_WORDS; ++i) {
        const uint32_t y = (m_state[i] & UPPER_MASK) | (m_state[(i + 1) % STATE_WORDS] & LOWER_MASK);
        m_state[i] = m_state[(i + SHIFT_POSITION) % STATE_WORDS] ^ (y >> 1) ^ ((y & 1) ? MATRIX_A : 0);
    }
    m_index = 0;
}

uint32_t MersenneTwister::NextUInt32()
{
    if (m_index >= STATE_WORDS) {
        Twist();
    }
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float MersenneTwister::NextSharedFloat()
{
    static std::mutex s_mutex;
    static MersenneTwister s_generator;
    std::lock_guard lock(s_mutex);
    return s_generator.NextFloat();
}

} // namespace zun
