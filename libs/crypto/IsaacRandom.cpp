#include "libs/crypto/IsaacRandom.h"

#include <cstring>
#include <initializer_list>

namespace zun {
namespace {

constexpr uint32_t GOLDEN_RATIO = 0x9E3779B9u;

inline void Mix(uint32_t (&w)[8])
{
    uint32_t& a = w[0];
    uint32_t& b = w[1];
    uint32_t& c = w[2];
    uint32_t& d = w[3];
    uint32_t& e = w[4];
    uint32_t& f = w[5];
    uint32_t& g = w[6];
    uint32_t& h = w[7];
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
}

} // namespace

IsaacRandom::IsaacRandom(const uint32_t (&seed)[4])
{
    Init(seed);
}

void IsaacRandom::Init(const uint32_t (&seed)[4])
{
    m_count = 0;
    m_a = m_b = m_c = 0;
    memset(m_results, 0, sizeof m_results);
    memset(m_memory, 0, sizeof m_memory);
    memcpy(m_results, seed, sizeof seed);

    uint32_t w[8];
    for (uint32_t& word : w) {
        word = GOLDEN_RATIO;
    }
    for (int i = 0; i < 4; ++i) {
        Mix(w);
    }
    // Two passes: the seed into memory, then memory over itself, so every
    // seed word affects every memory word.
    for (const uint32_t* source : {static_cast<const uint32_t*>(m_results), static_cast<const uint32_t*>(m_memory)}) {
        for (uint32_t i = 0; i < SIZE; i += 8) {
            for (int j = 0; j < 8; ++j) {
                w[j] += source[i + j];
            }
            Mix(w);
            memcpy(&m_memory[i], w, sizeof w);
        }
    }
    Generate();
    m_count = SIZE;
}

void IsaacRandom::Generate()
{
    uint32_t a = m_a;
    uint32_t b = m_b + ++m_c;
    uint32_t* memory = m_memory;
    uint32_t* results = m_results;
    // Unrolled by the four shifts of the accumulator.
    auto step = [&](uint32_t i, uint32_t mixed) {
        const uint32_t x = memory[i];
        a = mixed + memory[(i + 128) & 255];
        const uint32_t y = memory[(x >> 2) & 255] + a + b;
        memory[i] = y;
        b = memory[(y >> 10) & 255] + x;
        results[i] = b;
    };
    for (uint32_t i = 0; i < SIZE; i += 4) {
        step(i, a ^ (a << 13));
        step(i + 1, a ^ (a >> 6));
        step(i + 2, a ^ (a << 2));
        step(i + 3, a ^ (a >> 16));
    }
    m_a = a;
    m_b = b;
}

} // namespace zun
