#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"

#include "libs/tidemark/quorl3/graphics/PixelBlend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zun::tidemark {

namespace {

constexpr uint32_t SR3D_OPAQUE = 0xFF000000u;

inline int64_t Sr3dFloorDiv(int64_t numerator, int64_t denominator)
{
    int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

inline int64_t Sr3dCeilDiv(int64_t numerator, int64_t denominator)
{
    return -Sr3dFloorDiv(-numerator, denominator);
}

// One edge a -> b in doubled coordinates (pixel centres at odd values, so
// every test is exact in integers): E(X, Y) = dx (Y - ay) - dy (X - ax) is
// positive inside. Centres on the edge count for top and left edges only.
struct Sr3dEdge {
    int64_t m_ax;
    int64_t m_ay;
    int64_t m_dx;
    int64_t m_dy;
    int64_t m_bias;

    Sr3dEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by)
        : m_ax(ax), m_ay(ay), m_dx(bx - ax), m_dy(by - ay)
    {
        const bool topLeft = m_dy < 0 || (m_dy == 0 && m_dx > 0);
        m_bias = topLeft ? 0 : -1;
    }

    int64_t At(int64_t x, int64_t y) const { return m_dx * (y - m_ay) - m_dy * (x - m_ax); }

    // Narrows the pixel columns [lo, hi] of the row at doubled centre y to
    // those inside this edge; false when none are.
    bool Narrow(int64_t y, int64_t& lo, int64_t& hi) const
    {
        const int64_t c = m_dx * (y - m_ay) + m_dy * m_ax + m_bias;
        if (m_dy == 0) {
            return c >= 0;
        }
        if (m_dy < 0) {
            // -dy X >= -c: X >= ceil(c / dy), X = 2 px + 1.
            const int64_t minX = Sr3dCeilDiv(-c, -m_dy);
            lo = std::max(lo, Sr3dCeilDiv(minX - 1, 2));
        } else {
            const int64_t maxX = Sr3dFloorDiv(c, m_dy);
            hi = std::min(hi, Sr3dFloorDiv(maxX - 1, 2));
        }
        return lo <= hi;
    }
};

inline uint32_t Sr3dChannel(double value)
{
    if (!(value > 0.0)) {
        return 0;
    }
    return value >= 255.0 ? 255u : uint32_t(value + 0.5);
}

// Texel coordinates far beyond any texture wrap the same way once brought
// into int range; this keeps the conversion defined.
inline int32_t Sr3dTexel(double value)
{
    const double floored = std::floor(value);
    if (!(floored > -1073741824.0 && floored < 1073741824.0)) {
        return 0;
    }
    return int32_t(floored);
}

// What a textured span needs besides its pixels.
struct Sr3dTexturedSpan {
    const uint32_t* m_pTexels;
    const double* m_pSteps;
    int32_t m_textureMask;
    int32_t m_textureShift;
    bool m_textureOpaque;
    uint32_t m_opacity;
};

// Columns [lo, hi] of a textured span, one pixel at a time; `current` holds
// the attributes at column lo and moves on by one step per pixel.
void Sr3dTexturedSpanPlain(const Sr3dTexturedSpan& span, double* current, uint32_t* pRow, int64_t lo, int64_t hi)
{
    for (int64_t column = lo; column <= hi; ++column) {
        const double depth = 1.0 / current[5];
        const int32_t u = Sr3dTexel(current[3] * depth) & span.m_textureMask;
        const int32_t v = Sr3dTexel(current[4] * depth) & span.m_textureMask;
        const uint32_t texel = span.m_pTexels[(v << span.m_textureShift) + u];
        if (texel != 0 || span.m_textureOpaque) {
            const uint32_t red = BlendDiv255(((texel >> 16) & 0xFF) * Sr3dChannel(current[0]));
            const uint32_t green = BlendDiv255(((texel >> 8) & 0xFF) * Sr3dChannel(current[1]));
            const uint32_t blue = BlendDiv255((texel & 0xFF) * Sr3dChannel(current[2]));
            const uint32_t colour = (red << 16) | (green << 8) | blue;
            pRow[column] = span.m_opacity >= 255 ? (colour | SR3D_OPAQUE)
                                                 : BlendCompose(pRow[column], colour, span.m_opacity);
        }
        for (int a = 0; a < 6; ++a) {
            current[a] += span.m_pSteps[a];
        }
    }
}

bool g_wideSpansAllowed = true;

#if defined(__x86_64__)
#define ZUN_WIDE __attribute__((target("avx2")))

bool HasWideSpans()
{
    static const bool s_has = __builtin_cpu_supports("avx2") != 0;
    return s_has;
}

// Sr3dChannel on four lanes: 0 unless above 0 (NaN too), else value + 0.5
// truncated, at most 255; the sums are the scalar ones, so lanes agree.
ZUN_WIDE inline __m128i Sr3dChannelWide(__m256d value)
{
    const __m256d positive = _mm256_cmp_pd(value, _mm256_setzero_pd(), _CMP_GT_OQ);
    const __m256d rounded = _mm256_min_pd(_mm256_add_pd(value, _mm256_set1_pd(0.5)), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(_mm256_and_pd(rounded, positive));
}

// Sr3dTexel on four lanes: floored, 0 outside +-2^30 (and for NaN).
ZUN_WIDE inline __m128i Sr3dTexelWide(__m256d value)
{
    const __m256d floored = _mm256_round_pd(value, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m256d inRange =
        _mm256_and_pd(_mm256_cmp_pd(floored, _mm256_set1_pd(-1073741824.0), _CMP_GT_OQ),
                      _mm256_cmp_pd(floored, _mm256_set1_pd(1073741824.0), _CMP_LT_OQ));
    return _mm256_cvttpd_epi32(_mm256_and_pd(floored, inRange));
}

// BlendDiv255 of texel channel x colour channel, four lanes.
ZUN_WIDE inline __m128i Sr3dScaleWide(__m128i texelChannel, __m128i colourChannel)
{
    __m128i v = _mm_add_epi32(_mm_mullo_epi32(texelChannel, colourChannel), _mm_set1_epi32(128));
    v = _mm_add_epi32(v, _mm_srli_epi32(v, 8));
    return _mm_srli_epi32(v, 8);
}

// The same span four pixels at a time, bit for bit: the attributes still
// step one pixel at a time in the plain order (their sums round the same;
// the loop-carried chain is four packed adds a block, nothing else),
// and each lane repeats the plain loop's arithmetic with the same roundings
// (no fused multiply-add: the target adds AVX2 only). The division,
// flooring, texel fetch and shading then run on four lanes at once.
ZUN_WIDE void Sr3dTexturedSpanWide(const Sr3dTexturedSpan& span, const double* current, uint32_t* pRow, int64_t lo,
                                   int64_t hi)
{
    const __m128i textureMask = _mm_set1_epi32(span.m_textureMask);
    const __m128i textureShift = _mm_cvtsi32_si128(span.m_textureShift);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i opaque = _mm_set1_epi32(int32_t(SR3D_OPAQUE));
    const __m128i holes = span.m_textureOpaque ? _mm_set1_epi32(-1) : _mm_setzero_si128();
    const __m128i laneNumbers = _mm_setr_epi32(0, 1, 2, 3);
    // The attributes step pixel by pixel as in the plain loop (one add each
    // per pixel, in the same order), four of them in one register and two
    // in another; four pixels' registers are then transposed so lane j of
    // each attribute holds its value after j steps.
    const __m256d firstStep = _mm256_loadu_pd(span.m_pSteps);
    const __m128d secondStep = _mm_loadu_pd(span.m_pSteps + 4);
    __m256d first = _mm256_loadu_pd(current);
    __m128d second = _mm_loadu_pd(current + 4);
    for (int64_t column = lo; column <= hi; column += 4) {
        // The last block of a span may be short: its spare lanes run on
        // and are not written.
        const int count = int(std::min<int64_t>(4, hi - column + 1));
        const __m256d first0 = first;
        const __m256d first1 = _mm256_add_pd(first0, firstStep);
        const __m256d first2 = _mm256_add_pd(first1, firstStep);
        const __m256d first3 = _mm256_add_pd(first2, firstStep);
        first = _mm256_add_pd(first3, firstStep);
        const __m128d second0 = second;
        const __m128d second1 = _mm_add_pd(second0, secondStep);
        const __m128d second2 = _mm_add_pd(second1, secondStep);
        const __m128d second3 = _mm_add_pd(second2, secondStep);
        second = _mm_add_pd(second3, secondStep);
        const __m256d redBlue01 = _mm256_unpacklo_pd(first0, first1);
        const __m256d greenU01 = _mm256_unpackhi_pd(first0, first1);
        const __m256d redBlue23 = _mm256_unpacklo_pd(first2, first3);
        const __m256d greenU23 = _mm256_unpackhi_pd(first2, first3);
        const __m256d redLanes = _mm256_permute2f128_pd(redBlue01, redBlue23, 0x20);
        const __m256d blueLanes = _mm256_permute2f128_pd(redBlue01, redBlue23, 0x31);
        const __m256d greenLanes = _mm256_permute2f128_pd(greenU01, greenU23, 0x20);
        const __m256d uLanes = _mm256_permute2f128_pd(greenU01, greenU23, 0x31);
        const __m256d vLanes = _mm256_set_m128d(_mm_unpacklo_pd(second2, second3), _mm_unpacklo_pd(second0, second1));
        const __m256d wLanes = _mm256_set_m128d(_mm_unpackhi_pd(second2, second3), _mm_unpackhi_pd(second0, second1));
        const __m256d depth = _mm256_div_pd(_mm256_set1_pd(1.0), wLanes);
        const __m128i u = _mm_and_si128(Sr3dTexelWide(_mm256_mul_pd(uLanes, depth)), textureMask);
        const __m128i v = _mm_and_si128(Sr3dTexelWide(_mm256_mul_pd(vLanes, depth)), textureMask);
        const __m128i index = _mm_add_epi32(_mm_sll_epi32(v, textureShift), u);
        const __m128i texel = _mm_i32gather_epi32(reinterpret_cast<const int*>(span.m_pTexels), index, 4);
        const __m128i redOut =
            Sr3dScaleWide(_mm_and_si128(_mm_srli_epi32(texel, 16), byteMask), Sr3dChannelWide(redLanes));
        const __m128i greenOut =
            Sr3dScaleWide(_mm_and_si128(_mm_srli_epi32(texel, 8), byteMask), Sr3dChannelWide(greenLanes));
        const __m128i blueOut = Sr3dScaleWide(_mm_and_si128(texel, byteMask), Sr3dChannelWide(blueLanes));
        const __m128i colour =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi32(redOut, 16), _mm_slli_epi32(greenOut, 8)), blueOut);
        // Lanes to write: every one, or those whose texel is not a hole.
        const __m128i draw = _mm_and_si128(
            _mm_cmpgt_epi32(_mm_set1_epi32(count), laneNumbers),
            _mm_or_si128(holes, _mm_xor_si128(_mm_cmpeq_epi32(texel, _mm_setzero_si128()), _mm_set1_epi32(-1))));
        uint32_t* pOut = pRow + column;
        if (span.m_opacity >= 255) {
            const __m128i pixels = _mm_or_si128(colour, opaque);
            if (_mm_movemask_epi8(draw) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), pixels);
            } else {
                _mm_maskstore_epi32(reinterpret_cast<int*>(pOut), draw, pixels);
            }
        } else {
            alignas(16) uint32_t colours[4];
            alignas(16) uint32_t drawn[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(colours), colour);
            _mm_store_si128(reinterpret_cast<__m128i*>(drawn), draw);
            for (int lane = 0; lane < count; ++lane) {
                if (drawn[lane] != 0) {
                    pOut[lane] = BlendCompose(pOut[lane], colours[lane], span.m_opacity);
                }
            }
        }
    }
}

#undef ZUN_WIDE
#else
bool HasWideSpans()
{
    return false;
}

void Sr3dTexturedSpanWide(const Sr3dTexturedSpan& span, const double* current, uint32_t* pRow, int64_t lo,
                          int64_t hi)
{
    double moving[6];
    std::copy(current, current + 6, moving);
    Sr3dTexturedSpanPlain(span, moving, pRow, lo, hi);
}
#endif

} // namespace

void SoftwareRasteriser3D::SetWideSpans(bool allowed)
{
    g_wideSpansAllowed = allowed;
}

SoftwareRasteriser3D::~SoftwareRasteriser3D()
{
    SetTarget(SharedPixels(), 0, 0);
}

void SoftwareRasteriser3D::SetTarget(SharedPixels pixels, int32_t width, int32_t height)
{
    if (!pixels || width <= 0 || height <= 0 || pixels->size() < uint64_t(width) * uint64_t(height)) {
        m_pixels = SharedPixels();
        m_pData = nullptr;
        m_rowStarts = PixelArray();
        ResetForTarget(0, 0);
        return;
    }
    m_pixels = std::move(pixels);
    m_pData = m_pixels->data();
    if (m_rowStarts.size() < uint64_t(height)) {
        m_rowStarts.Resize(uint64_t(height), PixelArray::ALLOW_REALLOCATION);
    }
    for (int32_t row = 0; row < height; ++row) {
        m_rowStarts[row] = uint32_t(row) * uint32_t(width);
    }
    ResetForTarget(width, height);
}

void SoftwareRasteriser3D::FillTriangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                        uint32_t colour, uint8_t opacity)
{
    RasterTriangle triangle;
    const int32_t xs[3] = {x0, x1, x2};
    const int32_t ys[3] = {y0, y1, y2};
    for (int corner = 0; corner < 3; ++corner) {
        triangle.m_corners[corner].m_x = xs[corner];
        triangle.m_corners[corner].m_y = ys[corner];
        triangle.m_corners[corner].m_colour = colour;
    }
    triangle.m_opacity = opacity;
    DrawTriangle(triangle);
}

void SoftwareRasteriser3D::DrawTriangle(const RasterTriangle& triangle)
{
    if (m_pData == nullptr || m_clipLeft >= m_clipRight || m_clipTop >= m_clipBottom) {
        return;
    }
    const uint32_t opacity = m_blending ? triangle.m_opacity : 255u;
    if (opacity == 0) {
        return;
    }
    const RasterVertex* corners[3] = {&triangle.m_corners[0], &triangle.m_corners[1], &triangle.m_corners[2]};
    for (const RasterVertex* pCorner : corners) {
        if (pCorner->m_x < -GUARD_BAND || pCorner->m_x > GUARD_BAND || pCorner->m_y < -GUARD_BAND ||
            pCorner->m_y > GUARD_BAND) {
            return;
        }
    }
    int64_t xs[3];
    int64_t ys[3];
    for (int corner = 0; corner < 3; ++corner) {
        xs[corner] = int64_t(corners[corner]->m_x) * 2;
        ys[corner] = int64_t(corners[corner]->m_y) * 2;
    }
    int64_t area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
    if (area == 0) {
        return;
    }
    if (area < 0) {
        std::swap(corners[1], corners[2]);
        std::swap(xs[1], xs[2]);
        std::swap(ys[1], ys[2]);
        area = -area;
    }
    // Edge i is opposite corner i: its function is that corner's weight.
    const Sr3dEdge edges[3] = {Sr3dEdge(xs[1], ys[1], xs[2], ys[2]), Sr3dEdge(xs[2], ys[2], xs[0], ys[0]),
                               Sr3dEdge(xs[0], ys[0], xs[1], ys[1])};

    const int64_t minY = std::min({ys[0], ys[1], ys[2]});
    const int64_t maxY = std::max({ys[0], ys[1], ys[2]});
    const int64_t firstRow = std::max<int64_t>(m_clipTop, Sr3dCeilDiv(minY - 1, 2));
    const int64_t lastRow = std::min<int64_t>(m_clipBottom - 1, Sr3dFloorDiv(maxY - 1, 2));
    if (firstRow > lastRow) {
        return;
    }

    // What the face carries, per corner: colour channels, and with a texture
    // u/w, v/w and 1/w (w the depth; 1 when a corner is not in front, which
    // maps affinely rather than dividing by it).
    int32_t textureSize = 0;
    bool textureOpaque = true;
    const uint32_t* pTexels = nullptr;
    if (triangle.m_texture >= 0 && m_pTextures != nullptr) {
        pTexels = m_pTextures->GetTexels(triangle.m_texture, textureSize, textureOpaque);
        if (textureSize <= 0 || (textureSize & (textureSize - 1)) != 0) {
            pTexels = nullptr;
        }
    }
    const bool perspective = corners[0]->m_depth > 0 && corners[1]->m_depth > 0 && corners[2]->m_depth > 0;
    constexpr int ATTRIBUTES = 6;
    double values[3][ATTRIBUTES];
    for (int corner = 0; corner < 3; ++corner) {
        const RasterVertex& vertex = *corners[corner];
        const double inverseDepth = perspective ? 1.0 / double(vertex.m_depth) : 1.0;
        values[corner][0] = double((vertex.m_colour >> 16) & 0xFF);
        values[corner][1] = double((vertex.m_colour >> 8) & 0xFF);
        values[corner][2] = double(vertex.m_colour & 0xFF);
        values[corner][3] = double(vertex.m_u) * inverseDepth;
        values[corner][4] = double(vertex.m_v) * inverseDepth;
        values[corner][5] = inverseDepth;
    }
    const int attributeCount = pTexels != nullptr ? 6 : 3;
    // Attribute steps per pixel column: a weight changes by -2 dy / area.
    double steps[ATTRIBUTES] = {};
    for (int a = 0; a < attributeCount; ++a) {
        for (int corner = 0; corner < 3; ++corner) {
            steps[a] += values[corner][a] * double(-2 * edges[corner].m_dy);
        }
        steps[a] /= double(area);
    }
    const bool flat = pTexels == nullptr && corners[0]->m_colour == corners[1]->m_colour &&
                      corners[1]->m_colour == corners[2]->m_colour;
    const uint32_t flatColour = corners[0]->m_colour & 0xFFFFFF;
    const int32_t textureMask = textureSize - 1;
    const int32_t textureShift = pTexels != nullptr ? std::countr_zero(uint32_t(textureSize)) : 0;

    const Sr3dTexturedSpan texturedSpan = {pTexels, steps, textureMask, textureShift, textureOpaque, opacity};
    const bool wide = g_wideSpansAllowed && HasWideSpans();
    const double areaValue = double(area);

    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const int64_t y = row * 2 + 1;
        int64_t lo = m_clipLeft;
        int64_t hi = m_clipRight - 1;
        if (!edges[0].Narrow(y, lo, hi) || !edges[1].Narrow(y, lo, hi) || !edges[2].Narrow(y, lo, hi)) {
            continue;
        }
        uint32_t* pRow = m_pData + m_rowStarts[row];
        if (flat) {
            if (opacity >= 255) {
                std::fill(pRow + lo, pRow + hi + 1, flatColour | SR3D_OPAQUE);
            } else {
                for (int64_t column = lo; column <= hi; ++column) {
                    pRow[column] = BlendCompose(pRow[column], flatColour, opacity);
                }
            }
            continue;
        }
        // The three start weights first: their divisions do not wait on one
        // another, and the sums below are the same ((0 + w0 v0) + w1 v1) + w2
        // v2 in the same order, with the attribute count fixed per path so
        // they stay in registers (the untextured spans read the first three).
        const int64_t x = lo * 2 + 1;
        const double weight0 = double(edges[0].At(x, y)) / areaValue;
        const double weight1 = double(edges[1].At(x, y)) / areaValue;
        const double weight2 = double(edges[2].At(x, y)) / areaValue;
        double current[ATTRIBUTES];
        for (int a = 0; a < ATTRIBUTES; ++a) {
            current[a] = 0.0 + values[0][a] * weight0 + values[1][a] * weight1 + values[2][a] * weight2;
        }
        if (pTexels != nullptr) {
            if (wide) {
                Sr3dTexturedSpanWide(texturedSpan, current, pRow, lo, hi);
            } else {
                Sr3dTexturedSpanPlain(texturedSpan, current, pRow, lo, hi);
            }
            continue;
        }
        for (int64_t column = lo; column <= hi; ++column) {
            const uint32_t colour =
                (Sr3dChannel(current[0]) << 16) | (Sr3dChannel(current[1]) << 8) | Sr3dChannel(current[2]);
            pRow[column] = opacity >= 255 ? (colour | SR3D_OPAQUE) : BlendCompose(pRow[column], colour, opacity);
            for (int a = 0; a < 3; ++a) {
                current[a] += steps[a];
            }
        }
    }
}

} // namespace zun::tidemark
