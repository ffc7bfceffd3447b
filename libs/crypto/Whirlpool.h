#pragma once
// The Whirlpool hash (512-bit digest, the final version standardised in
// ISO/IEC 10118-3), with the bit-oriented interface of the algorithm's
// reference implementation: data is added as bit strings, most significant
// bit first. Archive indexes are identified by their Whirlpool digests.

#include <cstdint>

namespace zun {

class Whirlpool {
public:
    static constexpr int DIGEST_BYTES = 64;
    static constexpr int BLOCK_BYTES = 64;
    static constexpr int LENGTH_BYTES = 32;

    // Starts a new message.
    void Init();
    // Adds `sourceBits` bits of `source`. When the count is not a multiple of
    // 8, the first byte holds the odd bits in its low positions (the bit
    // string is right-aligned in the bytes), as in the reference interface.
    void Add(const uint8_t* source, uint64_t sourceBits);
    // Pads, appends the 256-bit length and writes the 64-byte digest (big-endian
    // words). The state must be initialised again before further use.
    void Finalize(uint8_t* digest);
    // The block transform over the buffered 64 bytes.
    void ProcessBuffer();

private:
    void ProcessBlock(const uint8_t* block);

    uint8_t m_bitLength[LENGTH_BYTES]; // big-endian count of bits added
    uint8_t m_buffer[BLOCK_BYTES];
    int32_t m_bufferBits;
    int32_t m_bufferPos;
    uint64_t m_hash[8];
};

} // namespace zun
