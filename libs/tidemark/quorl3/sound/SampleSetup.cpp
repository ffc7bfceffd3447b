#include "libs/tidemark/quorl3/sound/SampleSetup.h"

#include <cmath>
#include <cstring>

namespace zun::tidemark::sound {

uint32_t SampleSetup::ReadBits(int32_t n)
{
    if (n <= 24 && BitsLeft() >= uint64_t(n)) {
        const uint32_t value = PeekBits(n);
        SkipBits(n);
        return value;
    }
    uint32_t value = 0;
    for (int32_t i = 0; i < n; ++i) {
        value |= ReadBit() << i;
    }
    return value;
}

bool SampleSetup::Decode(const uint8_t* data, uint64_t size)
{
    m_valid = false;
    SetReader(data, size);
    const int32_t shortExp = int32_t(ReadBits(4));
    const int32_t longExp = int32_t(ReadBits(4));
    // Outside 64..8192, or a long block shorter than the short one, window
    // limits fall outside the block.
    if (shortExp < 6 || longExp > 13 || shortExp > longExp) {
        return false;
    }
    m_blockSizes = {1 << shortExp, 1 << longExp};
    m_pTables = {&GetBlockTables(shortExp), &GetBlockTables(longExp)};
    m_re.assign(size_t(m_blockSizes[1] / 4), 0.0F);
    m_im.assign(size_t(m_blockSizes[1] / 4), 0.0F);
    m_u.assign(size_t(m_blockSizes[1] / 2), 0.0F);
    m_work.assign(size_t(m_blockSizes[1]), 0.0F);
    m_valid = DecodeElements() && !IsPastEnd();
    SetReader(nullptr, 0);
    return m_valid;
}

bool SampleSetup::DecodeElements()
{
    m_codebooks.clear();
    m_floors.clear();
    m_residues.clear();
    m_mappings.clear();
    const int32_t books = int32_t(ReadBits(8)) + 1;
    int64_t totalValues = 0;
    int64_t totalEntries = 0;
    m_codebooks.resize(size_t(books));
    for (Codebook& book : m_codebooks) {
        if (!book.Decode(*this, MAX_TOTAL_ENTRIES - totalEntries)) {
            return false;
        }
        totalEntries += book.m_entries;
        totalValues += int64_t(book.m_vectors.size());
        if (totalValues > MAX_TOTAL_VECTOR_VALUES) {
            return false;
        }
    }
    const int32_t transforms = int32_t(ReadBits(6)) + 1;
    for (int32_t i = 0; i < transforms; ++i) {
        ReadBits(16);
    }
    const int32_t floors = int32_t(ReadBits(6)) + 1;
    m_floors.resize(size_t(floors));
    for (Floor& floor : m_floors) {
        if (!floor.Decode(*this, books)) {
            return false;
        }
    }
    const int32_t residues = int32_t(ReadBits(6)) + 1;
    m_residues.resize(size_t(residues));
    for (Residue& residue : m_residues) {
        if (!residue.Decode(*this, m_codebooks, m_blockSizes[1] / 2)) {
            return false;
        }
    }
    const int32_t mappings = int32_t(ReadBits(6)) + 1;
    m_mappings.resize(size_t(mappings));
    for (Mapping& mapping : m_mappings) {
        if (!mapping.Decode(*this, floors, residues)) {
            return false;
        }
    }
    const int32_t modes = int32_t(ReadBits(6)) + 1;
    m_modeBlockFlags.resize(size_t(modes));
    m_modeMappings.resize(size_t(modes));
    for (int32_t i = 0; i < modes; ++i) {
        m_modeBlockFlags[size_t(i)] = uint8_t(ReadBit());
        ReadBits(16); // window type
        ReadBits(16); // transform type
        m_modeMappings[size_t(i)] = int32_t(ReadBits(8));
        if (m_modeMappings[size_t(i)] >= mappings) {
            return false;
        }
    }
    return true;
}

const SampleSetup::BlockTables& SampleSetup::GetBlockTables(int32_t exponent)
{
    constexpr int32_t FIRST = 6;
    constexpr int32_t LAST = 13;
    static_assert(MIN_BLOCK_SIZE == 1 << FIRST && MAX_BLOCK_SIZE == 1 << LAST);
    // About 100 kB for the eight sizes together, built on first use.
    static const std::array<BlockTables, LAST - FIRST + 1> s_tables = [] {
        std::array<BlockTables, LAST - FIRST + 1> tables;
        for (int32_t e = FIRST; e <= LAST; ++e) {
            BuildMdct(tables[size_t(e - FIRST)], 1 << e);
            BuildWindow(tables[size_t(e - FIRST)].m_window, (1 << e) / 2);
        }
        return tables;
    }();
    return s_tables[size_t(exponent - FIRST)];
}

void SampleSetup::BuildWindow(std::vector<float>& window, int32_t size)
{
    // The Vorbis I window, in double with the single-precision pi/2 and pi/4.
    constexpr double HALF_PI = 1.5707963705062866;
    constexpr double QUARTER_PI = 0.7853981852531433;
    window.resize(size_t(size));
    for (int32_t i = 0; i < size; ++i) {
        const auto s = float(std::sin((double(i) * HALF_PI + QUARTER_PI) * (1.0 / double(size))));
        window[size_t(i)] = float(std::sin(HALF_PI * double(s) * double(s)));
    }
}

// The inverse MDCT through a DCT-IV of n/2 values, computed with a complex
// FFT of n/4 points between a pre- and a post-rotation: y[j] is u[j + n/4]
// for the first quarter, -u[3n/4 - 1 - j] for the middle half and
// -u[j - 3n/4] for the last quarter.
//
// The FFT keeps real and imaginary parts apart and has a twiddle table per
// stage, so the stages from the third on run four butterflies at a time in
// vector registers; the first two stages, whose twiddles are 1 and -i, run
// as one radix-4 pass. Compared with a radix-2 loop over std::complex (whose
// products check for infinities on every call), this made the packet decode
// about four times faster (bench_sound_vorbis, EncodedDecode).
void SampleSetup::BuildMdct(BlockTables& tables, int32_t n)
{
    const int32_t m = n / 2;
    const int32_t h = n / 4;
    tables.m_preRe.resize(size_t(h));
    tables.m_preIm.resize(size_t(h));
    tables.m_postRe.resize(size_t(h));
    tables.m_postIm.resize(size_t(h));
    for (int32_t k = 0; k < h; ++k) {
        const double a = -M_PI * (4.0 * k + 1.0) / (4.0 * m);
        tables.m_preRe[size_t(k)] = float(std::cos(a));
        tables.m_preIm[size_t(k)] = float(std::sin(a));
        const double b = -M_PI * k / m;
        tables.m_postRe[size_t(k)] = float(std::cos(b));
        tables.m_postIm[size_t(k)] = float(std::sin(b));
    }
    // Stage `len` (8 .. h) uses exp(-2 pi i j / len) for j < len / 2, at
    // offset len / 2 - 4.
    tables.m_twiddleRe.resize(size_t(h - 4));
    tables.m_twiddleIm.resize(size_t(h - 4));
    for (int32_t len = 8; len <= h; len <<= 1) {
        const int32_t half = len / 2;
        for (int32_t j = 0; j < half; ++j) {
            const double a = -2.0 * M_PI * j / len;
            tables.m_twiddleRe[size_t(half - 4 + j)] = float(std::cos(a));
            tables.m_twiddleIm[size_t(half - 4 + j)] = float(std::sin(a));
        }
    }
    const int32_t bits = ILog(uint32_t(h - 1));
    tables.m_bitReverse.resize(size_t(h));
    for (int32_t k = 0; k < h; ++k) {
        int32_t r = 0;
        for (int32_t b = 0; b < bits; ++b) {
            r |= ((k >> b) & 1) << (bits - 1 - b);
        }
        tables.m_bitReverse[size_t(k)] = r;
    }
}

namespace {

// Four floats in one vector register (GCC and Clang vector extensions;
// plain scalar code where the target has no vector unit).
using Float4 = float __attribute__((vector_size(16)));

Float4 Load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace

void SampleSetup::InverseMdct(float* buffer, int32_t blockFlag)
{
    const BlockTables& t = *m_pTables[size_t(blockFlag)];
    const int32_t n = m_blockSizes[size_t(blockFlag)];
    const int32_t m = n / 2;
    const int32_t h = n / 4; // 16 or more: a block has 64 values or more
    float* re = m_re.data();
    float* im = m_im.data();
    for (int32_t k = 0; k < h; ++k) {
        const float x = buffer[2 * k];
        const float y = buffer[m - 1 - 2 * k];
        const int32_t r = t.m_bitReverse[size_t(k)];
        re[r] = x * t.m_preRe[size_t(k)] - y * t.m_preIm[size_t(k)];
        im[r] = x * t.m_preIm[size_t(k)] + y * t.m_preRe[size_t(k)];
    }
    // Stages 2 and 4: twiddles 1, and 1 and -i.
    for (int32_t s = 0; s < h; s += 4) {
        const float r0 = re[s] + re[s + 1];
        const float i0 = im[s] + im[s + 1];
        const float r1 = re[s] - re[s + 1];
        const float i1 = im[s] - im[s + 1];
        const float r2 = re[s + 2] + re[s + 3];
        const float i2 = im[s + 2] + im[s + 3];
        const float r3 = re[s + 2] - re[s + 3];
        const float i3 = im[s + 2] - im[s + 3];
        re[s] = r0 + r2;
        im[s] = i0 + i2;
        re[s + 2] = r0 - r2;
        im[s + 2] = i0 - i2;
        // -i (r3 + i i3) = i3 - i r3
        re[s + 1] = r1 + i3;
        im[s + 1] = i1 - r3;
        re[s + 3] = r1 - i3;
        im[s + 3] = i1 + r3;
    }
    for (int32_t len = 8; len <= h; len <<= 1) {
        const int32_t half = len / 2;
        const float* wRe = t.m_twiddleRe.data() + (half - 4);
        const float* wIm = t.m_twiddleIm.data() + (half - 4);
        for (int32_t s = 0; s < h; s += len) {
            for (int32_t j = 0; j < half; j += 4) {
                const Float4 wr = Load4(wRe + j);
                const Float4 wi = Load4(wIm + j);
                const Float4 ar = Load4(re + s + j);
                const Float4 ai = Load4(im + s + j);
                const Float4 xr = Load4(re + s + j + half);
                const Float4 xi = Load4(im + s + j + half);
                const Float4 br = xr * wr - xi * wi;
                const Float4 bi = xr * wi + xi * wr;
                Store4(re + s + j, ar + br);
                Store4(im + s + j, ai + bi);
                Store4(re + s + j + half, ar - br);
                Store4(im + s + j + half, ai - bi);
            }
        }
    }
    float* u = m_u.data();
    for (int32_t k = 0; k < h; ++k) {
        const float cr = re[k] * t.m_postRe[size_t(k)] - im[k] * t.m_postIm[size_t(k)];
        const float ci = re[k] * t.m_postIm[size_t(k)] + im[k] * t.m_postRe[size_t(k)];
        u[2 * k] = cr;
        u[m - 1 - 2 * k] = -ci;
    }
    const int32_t q = m / 2;
    for (int32_t j = 0; j < q; ++j) {
        buffer[j] = u[j + q];
    }
    for (int32_t j = q; j < 3 * q; ++j) {
        buffer[j] = -u[3 * q - 1 - j];
    }
    for (int32_t j = 3 * q; j < n; ++j) {
        buffer[j] = -u[j - 3 * q];
    }
}

} // namespace zun::tidemark::sound
