#include "libs/codec/Crc32.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZUN_CRC32_CLMUL 1
#endif

namespace zun {
namespace {

constexpr uint32_t POLYNOMIAL = 0xEDB88320u;

// TABLES[0] is the byte-at-a-time table; TABLES[k][b] advances the register
// over byte b followed by k zero bytes, so eight bytes fold in one step.
using Crc32Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc32Tables MakeTables()
{
    Crc32Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) ? (value >> 1) ^ POLYNOMIAL : value >> 1;
        }
        tables[0][i] = value;
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Crc32Tables TABLES = MakeTables();
static_assert(TABLES[0][1] == 0x77073096u && TABLES[0][255] == 0x2D02EF8Du);

inline uint32_t LoadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t UpdateTables(uint32_t value, const uint8_t* p, size_t length)
{
    while (length >= 8) {
        const uint32_t low = value ^ LoadLittle32(p);
        const uint32_t high = LoadLittle32(p + 4);
        value = TABLES[7][low & 0xFF] ^ TABLES[6][(low >> 8) & 0xFF] ^ TABLES[5][(low >> 16) & 0xFF] ^
                TABLES[4][low >> 24] ^ TABLES[3][high & 0xFF] ^ TABLES[2][(high >> 8) & 0xFF] ^
                TABLES[1][(high >> 16) & 0xFF] ^ TABLES[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) {
        value = TABLES[0][(value ^ *p++) & 0xFF] ^ (value >> 8);
    }
    return value;
}

#if ZUN_CRC32_CLMUL

// Folding with carry-less multiplication: four 128-bit lanes are folded 64
// bytes at a time, then into one lane, then reduced to 32 bits with Barrett's
// method. The constants are powers of x modulo the bit-reflected polynomial.
// `length` is a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t UpdateClmul(uint32_t value, const uint8_t* p, size_t length)
{
    alignas(16) static const uint64_t FOLD_BY_4[2] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t FOLD_BY_1[2] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t FOLD_64[2] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t BARRETT[2] = {0x01db710641, 0x01f7011641};

    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(FOLD_BY_4));
    p += 64;
    length -= 64;

    while (length >= 64) {
        const __m128i l1 = _mm_clmulepi64_si128(x1, k, 0x00);
        const __m128i l2 = _mm_clmulepi64_si128(x2, k, 0x00);
        const __m128i l3 = _mm_clmulepi64_si128(x3, k, 0x00);
        const __m128i l4 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, l1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x00)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, l2), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x10)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, l3), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x20)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, l4), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 0x30)));
        p += 64;
        length -= 64;
    }

    // Four lanes into one.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(FOLD_BY_1));
    for (const __m128i next : {x2, x3, x4}) {
        const __m128i low = _mm_clmulepi64_si128(x1, k, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x11), next), low);
    }
    while (length >= 16) {
        const __m128i low = _mm_clmulepi64_si128(x1, k, 0x00);
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x11), next), low);
        p += 16;
        length -= 16;
    }

    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i folded = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), folded);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(FOLD_64));
    folded = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), folded);

    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(BARRETT));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasClmul()
{
    static const bool s_hasClmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return s_hasClmul;
}

#endif

} // namespace

uint32_t Crc32(const void* data, uint64_t length, uint32_t running)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t value = running;
#if ZUN_CRC32_CLMUL
    if (length >= 64 && HasClmul()) {
        const uint64_t folded = length & ~uint64_t{15};
        value = UpdateClmul(value, p, folded);
        p += folded;
        length -= folded;
    }
#endif
    return ~UpdateTables(value, p, length);
}

} // namespace zun

#undef ZUN_CRC32_CLMUL
