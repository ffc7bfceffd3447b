#pragma once
// What every encoded sample of the sampled-sound archive shares: the block
// sizes, the codebooks, floors, residues, mappings and modes of a Vorbis I
// setup (one channel, floor 1 only), stored once as a bare bit stream, and
// the bit reader and work vectors that decoding uses. The process keeps one,
// built from the first archive asked (EncodedSample::LoadSetup); decoding
// runs on one thread (the sound-loading thread), one packet at a time.
//
// Outside data: every count, size and index is bounded here (limits below,
// also in docs/audio.md), so that decoding a packet never leaves its arrays.

#include "libs/tidemark/quorl3/sound/Codebook.h"
#include "libs/tidemark/quorl3/sound/Floor.h"
#include "libs/tidemark/quorl3/sound/Mapping.h"
#include "libs/tidemark/quorl3/sound/Residue.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zun::tidemark::sound {

class SampleSetup {
public:
    static constexpr int32_t MIN_BLOCK_SIZE = 64;
    static constexpr int32_t MAX_BLOCK_SIZE = 8192;
    // Vector values (entries x dimensions) over all codebooks.
    static constexpr int64_t MAX_TOTAL_VECTOR_VALUES = int64_t(1) << 22;
    // Entries over all codebooks: a few bits declare a book of 65536, and
    // each entry costs a codeword length, decode-tree nodes and a walk of up
    // to 32 steps when the books are built.
    static constexpr int64_t MAX_TOTAL_ENTRIES = int64_t(1) << 17;

    SampleSetup() = default;
    SampleSetup(const SampleSetup&) = delete;
    SampleSetup& operator=(const SampleSetup&) = delete;

    // Decodes the setup bytes; false when they are malformed or outside the
    // limits (the setup is then unusable).
    bool Decode(const uint8_t* data, uint64_t size);
    bool IsValid() const { return m_valid; }

    // The bit reader, least significant bit first. Bits past the end read as
    // 0 and set the end-of-data flag.
    void SetReader(const uint8_t* data, uint64_t size)
    {
        m_pData = data;
        m_size = size;
        m_bytePos = 0;
        m_bitPos = 0;
        m_pastEnd = false;
    }
    uint32_t ReadBits(int32_t n);
    uint32_t ReadBit()
    {
        if (m_bytePos >= m_size) [[unlikely]] {
            m_pastEnd = true;
            return 0;
        }
        const uint32_t bit = (m_pData[m_bytePos] >> m_bitPos) & 1U;
        if (++m_bitPos == 8) {
            m_bitPos = 0;
            ++m_bytePos;
        }
        return bit;
    }
    bool IsPastEnd() const { return m_pastEnd; }
    uint64_t BitsLeft() const { return m_bytePos >= m_size ? 0 : (m_size - m_bytePos) * 8 - m_bitPos; }
    // The next n (up to 24) bits without reading them; bits past the end
    // are 0.
    uint32_t PeekBits(int32_t n) const
    {
        uint32_t window = 0;
        const uint64_t left = m_bytePos < m_size ? m_size - m_bytePos : 0;
        const uint64_t take = left < 4 ? left : 4;
        for (uint64_t k = 0; k < take; ++k) {
            window |= uint32_t(m_pData[m_bytePos + k]) << (8 * k);
        }
        return (window >> m_bitPos) & ((1U << n) - 1U);
    }
    // Moves past n bits that BitsLeft says are there.
    void SkipBits(int32_t n)
    {
        const uint32_t bits = m_bitPos + uint32_t(n);
        m_bytePos += bits >> 3;
        m_bitPos = bits & 7U;
    }

    // The inverse MDCT of size n (a block size) in place: n/2 spectral values
    // in, n time-domain values out, without a scale factor.
    void InverseMdct(float* buffer, int32_t blockFlag);
    // The window factor of position i of an overlap of `size` values.
    const std::vector<float>& RisingWindow(int32_t size) const
    {
        return size == m_blockSizes[0] / 2 ? m_pTables[0]->m_window : m_pTables[1]->m_window;
    }

    std::array<int32_t, 2> m_blockSizes{};
    std::vector<Codebook> m_codebooks;
    std::vector<Floor> m_floors;
    std::vector<Residue> m_residues;
    std::vector<Mapping> m_mappings;
    std::vector<uint8_t> m_modeBlockFlags;
    std::vector<int32_t> m_modeMappings;
    // The packet being decoded, then its time-domain block.
    std::vector<float> m_work;

private:
    // What depends only on a block size: the inverse MDCT's rotations,
    // twiddles and bit reversal, and the rising half of its window. Built
    // once a process for every block size and shared by every setup.
    struct BlockTables {
        std::vector<float> m_preRe;
        std::vector<float> m_preIm;
        std::vector<float> m_postRe;
        std::vector<float> m_postIm;
        std::vector<float> m_twiddleRe;
        std::vector<float> m_twiddleIm;
        std::vector<int32_t> m_bitReverse;
        // size / 2 values.
        std::vector<float> m_window;
    };
    static const BlockTables& GetBlockTables(int32_t exponent);
    static void BuildMdct(BlockTables& tables, int32_t n);
    static void BuildWindow(std::vector<float>& window, int32_t size);
    bool DecodeElements();

    const uint8_t* m_pData = nullptr;
    uint64_t m_size = 0;
    uint64_t m_bytePos = 0;
    int32_t m_bitPos = 0;
    bool m_pastEnd = false;
    bool m_valid = false;
    // The short and the long block's tables.
    std::array<const BlockTables*, 2> m_pTables{};
    // The inverse MDCT's work vectors, for the long block (n/4, n/4, n/2).
    std::vector<float> m_re;
    std::vector<float> m_im;
    std::vector<float> m_u;
};

// Bits needed for v: 0 for 0, else the position of the highest set bit + 1.
inline int32_t ILog(uint32_t v)
{
    int32_t bits = 0;
    while (v != 0) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

} // namespace zun::tidemark::sound
