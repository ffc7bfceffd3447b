#pragma once
// The test game server's own ISAAC generator, written from the published
// description of the algorithm (Jenkins, 1996) apart from the client's: 256
// words of state, the standard initialisation with the seed in the first
// words of the result array, and results handed out from the last of each
// round to the first.

#include <cstdint>

namespace zun::test {

class PeerIsaac {
public:
    // The four words start the seed array; the other 252 are zero.
    explicit PeerIsaac(const uint32_t (&seed)[4]);

    uint32_t Next();

private:
    void Round();

    uint32_t m_results[256] = {};
    uint32_t m_memory[256] = {};
    uint32_t m_aa = 0;
    uint32_t m_bb = 0;
    uint32_t m_cc = 0;
    int m_left = 0;
};

} // namespace zun::test
