#include "tests/support/gamepeer/PeerIsaac.h"

namespace zun::test {

namespace {

struct IsaacMixWords {
    uint32_t a, b, c, d, e, f, g, h;

    void Mix()
    {
        a ^= b << 11;
        d += a;
        b += c;
        b ^= c >> 2;
        e += b;
        c += d;
        c ^= d << 8;
        f += c;
        d += e;
        d ^= e >> 16;
        g += d;
        e += f;
        e ^= f << 10;
        h += e;
        f += g;
        f ^= g >> 4;
        a += f;
        g += h;
        g ^= h << 8;
        b += g;
        h += a;
        h ^= a >> 9;
        c += h;
        a += b;
    }
    void Add(const uint32_t* p)
    {
        a += p[0];
        b += p[1];
        c += p[2];
        d += p[3];
        e += p[4];
        f += p[5];
        g += p[6];
        h += p[7];
    }
    void Store(uint32_t* p) const
    {
        p[0] = a;
        p[1] = b;
        p[2] = c;
        p[3] = d;
        p[4] = e;
        p[5] = f;
        p[6] = g;
        p[7] = h;
    }
};

} // namespace

PeerIsaac::PeerIsaac(const uint32_t (&seed)[4])
{
    for (int i = 0; i < 4; ++i) {
        m_results[i] = seed[i];
    }
    const uint32_t golden = 0x9E3779B9u;
    IsaacMixWords w{golden, golden, golden, golden, golden, golden, golden, golden};
    for (int i = 0; i < 4; ++i) {
        w.Mix();
    }
    // Two passes: the seed, then the memory the first pass made.
    for (int i = 0; i < 256; i += 8) {
        w.Add(&m_results[i]);
        w.Mix();
        w.Store(&m_memory[i]);
    }
    for (int i = 0; i < 256; i += 8) {
        w.Add(&m_memory[i]);
        w.Mix();
        w.Store(&m_memory[i]);
    }
    Round();
    m_left = 256;
}

void PeerIsaac::Round()
{
    ++m_cc;
    m_bb += m_cc;
    for (int i = 0; i < 256; ++i) {
        const uint32_t x = m_memory[i];
        switch (i & 3) {
        case 0:
            m_aa ^= m_aa << 13;
            break;
        case 1:
            m_aa ^= m_aa >> 6;
            break;
        case 2:
            m_aa ^= m_aa << 2;
            break;
        default:
            m_aa ^= m_aa >> 16;
            break;
        }
        m_aa += m_memory[(i + 128) & 255];
        const uint32_t y = m_memory[(x >> 2) & 255] + m_aa + m_bb;
        m_memory[i] = y;
        m_bb = m_memory[(y >> 10) & 255] + x;
        m_results[i] = m_bb;
    }
}

uint32_t PeerIsaac::Next()
{
    if (m_left == 0) {
        Round();
        m_left = 256;
    }
    return m_results[--m_left];
}

} // namespace zun::test
