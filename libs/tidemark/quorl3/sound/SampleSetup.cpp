#include "libs/tidemark/quorl3/sound/SampleSetup.h"

#include <cmath>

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
    for (int32_t flag = 0; flag < 2; ++flag) {
        BuildMdct(m_mdct[size_t(flag)], m_blockSizes[size_t(flag)]);
        BuildWindow(m_window[size_t(flag)], m_blockSizes[size_t(flag)] / 2);
    }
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
    m_codebooks.resize(size_t(books));
    for (Codebook& book : m_codebooks) {
        if (!book.Decode(*this)) {
            return false;
        }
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
void SampleSetup::BuildMdct(MdctTables& tables, int32_t n)
{
    const int32_t m = n / 2;
    const int32_t h = n / 4;
    tables.m_pre.resize(size_t(h));
    tables.m_post.resize(size_t(h));
    for (int32_t k = 0; k < h; ++k) {
        const double a = -M_PI * (4.0 * k + 1.0) / (4.0 * m);
        tables.m_pre[size_t(k)] = {float(std::cos(a)), float(std::sin(a))};
        const double b = -M_PI * k / m;
        tables.m_post[size_t(k)] = {float(std::cos(b)), float(std::sin(b))};
    }
    tables.m_twiddle.resize(size_t(h / 2));
    for (int32_t k = 0; k < h / 2; ++k) {
        const double a = -2.0 * M_PI * k / h;
        tables.m_twiddle[size_t(k)] = {float(std::cos(a)), float(std::sin(a))};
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
    tables.m_scratch.resize(size_t(h));
    tables.m_u.resize(size_t(m));
}

void SampleSetup::InverseMdct(float* buffer, int32_t blockFlag)
{
    MdctTables& t = m_mdct[size_t(blockFlag)];
    const int32_t n = m_blockSizes[size_t(blockFlag)];
    const int32_t m = n / 2;
    const int32_t h = n / 4;
    std::complex<float>* z = t.m_scratch.data();
    for (int32_t k = 0; k < h; ++k) {
        const std::complex<float> v(buffer[2 * k], buffer[m - 1 - 2 * k]);
        z[t.m_bitReverse[size_t(k)]] = v * t.m_pre[size_t(k)];
    }
    for (int32_t len = 2; len <= h; len <<= 1) {
        const int32_t half = len / 2;
        const int32_t stride = h / len;
        for (int32_t start = 0; start < h; start += len) {
            for (int32_t j = 0; j < half; ++j) {
                const std::complex<float> w = t.m_twiddle[size_t(j * stride)];
                const std::complex<float> a = z[start + j];
                const std::complex<float> b = z[start + j + half] * w;
                z[start + j] = a + b;
                z[start + j + half] = a - b;
            }
        }
    }
    float* u = t.m_u.data();
    for (int32_t k = 0; k < h; ++k) {
        const std::complex<float> c = z[k] * t.m_post[size_t(k)];
        u[2 * k] = c.real();
        u[m - 1 - 2 * k] = -c.imag();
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
