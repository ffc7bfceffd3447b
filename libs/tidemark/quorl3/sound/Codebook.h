#pragma once
// One codebook of the shared setup: codeword lengths, their decode tree and,
// for vector books, one float vector per entry. Part of SampleSetup.

#include <cstdint>
#include <vector>

namespace zun::tidemark::sound {

class SampleSetup;

class Codebook {
public:
    static constexpr int32_t MAX_ENTRIES = 65536;
    static constexpr int64_t MAX_VECTOR_VALUES = int64_t(1) << 20;
    static constexpr int32_t INVALID = -1;

    // Reads the book; false when malformed or outside the limits (no
    // dimensions, more entries than MAX_ENTRIES or than `entriesLeft` of
    // the setup's total, too many values, a lookup type over 2, an
    // over-full codeword set).
    bool Decode(SampleSetup& reader, int64_t entriesLeft);
    // The next entry from the reader; INVALID when the bits run out or lead
    // nowhere.
    int32_t DecodeScalar(SampleSetup& reader) const;
    const float* GetVector(int32_t entry) const { return m_vectors.data() + int64_t(entry) * m_dimensions; }
    bool HasVectors() const { return m_lookupType != 0; }

    int32_t m_dimensions = 0;
    int32_t m_entries = 0;
    std::vector<uint8_t> m_lengths;
    std::vector<int32_t> m_tree;
    int32_t m_lookupType = 0;
    std::vector<uint32_t> m_multiplicands;
    std::vector<float> m_vectors;

private:
    bool BuildTree();
    void BuildFastTable();

    // Codewords of up to m_fastBits bits (FAST_BITS, or the book's longest
    // codeword when shorter) looked up at once: indexed by the next
    // m_fastBits bits (first read lowest), entry << 8 | length, or -1 where
    // the walk needs more bits or fails (the tree walk decides). Measured:
    // about a fifth of a packet's decoding time saved. A book of short
    // codewords keeps a table of its own size, not 4 kB.
    static constexpr int32_t FAST_BITS = 10;
    int32_t m_fastBits = 0;
    std::vector<int32_t> m_fast;
};

} // namespace zun::tidemark::sound
