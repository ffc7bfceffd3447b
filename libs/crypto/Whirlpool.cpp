#include "libs/crypto/Whirlpool.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zun {
namespace {

constexpr int ROUNDS = 10;

// The S-box from its three 4-bit mini-boxes E, E^-1 and R.
constexpr std::array<uint8_t, 256> MakeSBox()
{
    constexpr uint8_t E[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3, 0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
    constexpr uint8_t R[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF, 0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
    uint8_t inverseE[16] = {};
    for (uint8_t i = 0; i < 16; ++i) {
        inverseE[E[i]] = i;
    }
    std::array<uint8_t, 256> box{};
    for (int u = 0; u < 256; ++u) {
        const uint8_t left = E[u >> 4];
        const uint8_t right = inverseE[u & 15];
        const uint8_t middle = R[left ^ right];
        box[u] = static_cast<uint8_t>(E[left ^ middle] << 4 | inverseE[right ^ middle]);
    }
    return box;
}

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b != 0) {
        if (b & 1) {
            product ^= a;
        }
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1D : 0));
        b >>= 1;
    }
    return product;
}

constexpr uint64_t RotateRight(uint64_t value, int bits)
{
    return bits == 0 ? value : (value >> bits) | (value << (64 - bits));
}

struct Tables {
    // C[t][x]: S-box output of x times the circulant matrix row (1 1 4 1 8 5 2 9),
    // rotated right by 8t bits, so one lookup per byte does SubBytes, ShiftColumns
    // and MixRows together.
    uint64_t c[8][256];
    uint64_t roundConstants[ROUNDS];
};

constexpr Tables MakeTables()
{
    constexpr std::array<uint8_t, 256> SBOX = MakeSBox();
    constexpr uint8_t ROW[8] = {1, 1, 4, 1, 8, 5, 2, 9};
    Tables tables{};
    for (int x = 0; x < 256; ++x) {
        uint64_t word = 0;
        for (int j = 0; j < 8; ++j) {
            word = word << 8 | Multiply(SBOX[x], ROW[j]);
        }
        for (int t = 0; t < 8; ++t) {
            tables.c[t][x] = RotateRight(word, 8 * t);
        }
    }
    for (int r = 0; r < ROUNDS; ++r) {
        uint64_t constant = 0;
        for (int j = 0; j < 8; ++j) {
            constant = constant << 8 | SBOX[8 * r + j];
        }
        tables.roundConstants[r] = constant;
    }
    return tables;
}

constexpr Tables TABLES = MakeTables();
static_assert(TABLES.c[0][0] == 0x18186018C07830D8ull);
static_assert(TABLES.roundConstants[0] == 0x1823C6E887B8014Full);

inline uint64_t LoadBig64(const uint8_t* p)
{
    uint64_t value;
    memcpy(&value, p, sizeof value);
    return __builtin_bswap64(value);
}

// One output word of the round function: byte t of row (i - t) mod 8.
#define ZUN_WHIRLPOOL_WORD(in, i)                                                                         \
    (TABLES.c[0][(in)[(i) & 7] >> 56] ^ TABLES.c[1][((in)[((i) + 7) & 7] >> 48) & 0xFF] ^              \
     TABLES.c[2][((in)[((i) + 6) & 7] >> 40) & 0xFF] ^ TABLES.c[3][((in)[((i) + 5) & 7] >> 32) & 0xFF] ^ \
     TABLES.c[4][((in)[((i) + 4) & 7] >> 24) & 0xFF] ^ TABLES.c[5][((in)[((i) + 3) & 7] >> 16) & 0xFF] ^ \
     TABLES.c[6][((in)[((i) + 2) & 7] >> 8) & 0xFF] ^ TABLES.c[7][(in)[((i) + 1) & 7] & 0xFF])

} // namespace

void Whirlpool::Init()
{
    memset(m_bitLength, 0, sizeof m_bitLength);
    m_buffer[0] = 0;
    m_bufferBits = 0;
    m_bufferPos = 0;
    memset(m_hash, 0, sizeof m_hash);
}

void Whirlpool::ProcessBuffer()
{
    ProcessBlock(m_buffer);
}

void Whirlpool::ProcessBlock(const uint8_t* block)
{
    uint64_t message[8];
    uint64_t key[8];
    uint64_t state[8];
    for (int i = 0; i < 8; ++i) {
        message[i] = LoadBig64(block + 8 * i);
        key[i] = m_hash[i];
        state[i] = message[i] ^ key[i];
    }
    for (int r = 0; r < ROUNDS; ++r) {
        uint64_t next[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            next[i] = ZUN_WHIRLPOOL_WORD(key, i);
        }
        next[0] ^= TABLES.roundConstants[r];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            key[i] = next[i];
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            next[i] = ZUN_WHIRLPOOL_WORD(state, i) ^ key[i];
        }
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            state[i] = next[i];
        }
    }
    // Miyaguchi-Preneel: the new hash is the cipher output xor the block xor
    // the old hash.
    for (int i = 0; i < 8; ++i) {
        m_hash[i] ^= state[i] ^ message[i];
    }
}

#undef ZUN_WHIRLPOOL_WORD

void Whirlpool::Add(const uint8_t* source, uint64_t sourceBits)
{
    // The 256-bit length counter.
    uint64_t value = sourceBits;
    uint32_t carry = 0;
    for (int i = LENGTH_BYTES - 1; i >= 0 && (carry != 0 || value != 0); --i) {
        carry += m_bitLength[i] + static_cast<uint32_t>(value & 0xFF);
        m_bitLength[i] = static_cast<uint8_t>(carry);
        carry >>= 8;
        value >>= 8;
    }

    if ((m_bufferBits & 7) == 0 && (sourceBits & 7) == 0) {
        // Whole bytes onto a byte boundary: copy, and transform whole blocks
        // straight from the source.
        uint64_t bytes = sourceBits / 8;
        if (m_bufferPos > 0) {
            const uint64_t take = std::min<uint64_t>(bytes, BLOCK_BYTES - m_bufferPos);
            memcpy(m_buffer + m_bufferPos, source, take);
            m_bufferPos += static_cast<int32_t>(take);
            source += take;
            bytes -= take;
            if (m_bufferPos == BLOCK_BYTES) {
                ProcessBuffer();
                m_bufferPos = 0;
            }
        }
        while (bytes >= BLOCK_BYTES) {
            ProcessBlock(source);
            source += BLOCK_BYTES;
            bytes -= BLOCK_BYTES;
        }
        if (bytes > 0) {
            memcpy(m_buffer + m_bufferPos, source, bytes);
            m_bufferPos += static_cast<int32_t>(bytes);
        }
        m_bufferBits = m_bufferPos * 8;
        // The byte at the position holds only the bits of a partial byte.
        if (m_bufferPos < BLOCK_BYTES) {
            m_buffer[m_bufferPos] = 0;
        }
        return;
    }

    // General bit path, eight bits at a time.
    uint64_t sourcePos = 0;
    const int sourceGap = (8 - static_cast<int>(sourceBits & 7)) & 7; // free bits on the first source byte
    const int bufferRem = m_bufferBits & 7;                            // used bits on m_buffer[m_bufferPos]
    uint32_t b;
    while (sourceBits > 8) {
        b = ((source[sourcePos] << sourceGap) & 0xFF) | ((source[sourcePos + 1] & 0xFF) >> (8 - sourceGap));
        m_buffer[m_bufferPos++] |= static_cast<uint8_t>(b >> bufferRem);
        m_bufferBits += 8 - bufferRem;
        if (m_bufferBits == BLOCK_BYTES * 8) {
            ProcessBuffer();
            m_bufferBits = m_bufferPos = 0;
        }
        m_buffer[m_bufferPos] = static_cast<uint8_t>(b << (8 - bufferRem));
        m_bufferBits += bufferRem;
        sourceBits -= 8;
        ++sourcePos;
    }
    // At most 8 bits are left, all in source[sourcePos].
    if (sourceBits > 0) {
        b = (source[sourcePos] << sourceGap) & 0xFF;
        m_buffer[m_bufferPos] |= static_cast<uint8_t>(b >> bufferRem);
    } else {
        b = 0;
    }
    if (bufferRem + static_cast<int>(sourceBits) < 8) {
        m_bufferBits += static_cast<int32_t>(sourceBits);
    } else {
        ++m_bufferPos;
        m_bufferBits += 8 - bufferRem;
        sourceBits -= static_cast<uint64_t>(8 - bufferRem);
        if (m_bufferBits == BLOCK_BYTES * 8) {
            ProcessBuffer();
            m_bufferBits = m_bufferPos = 0;
        }
        m_buffer[m_bufferPos] = static_cast<uint8_t>(b << (8 - bufferRem));
        m_bufferBits += static_cast<int32_t>(sourceBits);
    }
}

void Whirlpool::Finalize(uint8_t* digest)
{
    // The 1 bit after the data, then zeros up to the length field, using an
    // extra block when the length no longer fits.
    m_buffer[m_bufferPos] |= static_cast<uint8_t>(0x80u >> (m_bufferBits & 7));
    ++m_bufferPos;
    if (m_bufferPos > BLOCK_BYTES - LENGTH_BYTES) {
        if (m_bufferPos < BLOCK_BYTES) {
            memset(m_buffer + m_bufferPos, 0, BLOCK_BYTES - m_bufferPos);
        }
        ProcessBuffer();
        m_bufferPos = 0;
    }
    if (m_bufferPos < BLOCK_BYTES - LENGTH_BYTES) {
        memset(m_buffer + m_bufferPos, 0, (BLOCK_BYTES - LENGTH_BYTES) - m_bufferPos);
    }
    m_bufferPos = BLOCK_BYTES - LENGTH_BYTES;
    memcpy(m_buffer + BLOCK_BYTES - LENGTH_BYTES, m_bitLength, LENGTH_BYTES);
    ProcessBuffer();
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            digest[8 * i + j] = static_cast<uint8_t>(m_hash[i] >> (56 - 8 * j));
        }
    }
}

} // namespace zun
