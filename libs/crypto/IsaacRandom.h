#pragma once
// The ISAAC pseudo-random generator (32-bit words, 256-word state) with its
// standard initialisation. Seeded with four words (followed by 252 zero
// words), it hands out each round's results from the last to the first.

#include <cstdint>

namespace zun {

class IsaacRandom {
public:
    static constexpr uint32_t SIZE = 256;

    explicit IsaacRandom(const uint32_t (&seed)[4]);

    // Standard initialisation from the seed words; the first round is ready.
    void Init(const uint32_t (&seed)[4]);
    // One ISAAC round: refills all 256 results.
    void Generate();

    uint32_t NextInt()
    {
        if (m_count == 0) [[unlikely]] {
            Generate();
            m_count = SIZE;
        }
        return m_results[--m_count];
    }

    // The value the next NextInt returns, without taking it.
    uint32_t PeekNextInt()
    {
        if (m_count == 0) [[unlikely]] {
            Generate();
            m_count = SIZE;
        }
        return m_results[m_count - 1];
    }

private:
    uint32_t m_count = 0;
    uint32_t m_results[SIZE];
    uint32_t m_memory[SIZE];
    uint32_t m_a = 0;
    uint32_t m_b = 0;
    uint32_t m_c = 0;
};

} // namespace zun
