#include "libs/tidemark/quorl3/graphics/Pix2D.h"

#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/PixelBlend.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace zun::tidemark {

namespace {

constexpr uint32_t PIX2D_OPAQUE = 0xFF000000u;

inline int32_t Pix2DClampAlpha(int32_t alpha)
{
    return alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
}

// Writes `colour` at `alpha` (already 0..255) into one pixel.
inline void Pix2DPut(uint32_t& pixel, uint32_t colour, uint32_t alpha)
{
    if (alpha >= 255) {
        pixel = colour | PIX2D_OPAQUE;
    } else if (alpha != 0) {
        pixel = BlendCompose(pixel, colour, alpha);
    }
}

inline int64_t Pix2DFloorDiv(int64_t numerator, int64_t denominator)
{
    int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

inline __int128 Pix2DFloorDiv128(__int128 numerator, __int128 denominator)
{
    __int128 quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

// floor(sqrt(value)) for value >= 0.
inline int64_t Pix2DIntSqrt(int64_t value)
{
    if (value <= 0) {
        return 0;
    }
    int64_t root = static_cast<int64_t>(std::sqrt(static_cast<long double>(value)));
    while (root > 0 && static_cast<__int128>(root) * root > value) {
        --root;
    }
    while (static_cast<__int128>(root + 1) * (root + 1) <= value) {
        ++root;
    }
    return root;
}

// The direction of (dx, dy) in 2048ths of a turn from straight up
// (dy < 0), clockwise; exact on the axes. The centre counts as 0.
double Pix2DDirection(int64_t dx, int64_t dy)
{
    constexpr double SCALE = 2048.0 / (2.0 * std::numbers::pi);
    if (dx == 0 && dy == 0) {
        return 0.0;
    }
    if (dy < 0 && dx >= 0) {
        return std::atan(double(dx) / double(-dy)) * SCALE;
    }
    if (dx > 0 && dy >= 0) {
        return 512.0 + std::atan(double(dy) / double(dx)) * SCALE;
    }
    if (dy > 0 && dx <= 0) {
        return 1024.0 + std::atan(double(-dx) / double(dy)) * SCALE;
    }
    return 1536.0 + std::atan(double(-dy) / double(-dx)) * SCALE;
}

int64_t Pix2DFixed(double value)
{
    constexpr double LIMIT = 9.0e15;
    if (!(value > -LIMIT)) {
        return static_cast<int64_t>(-LIMIT);
    }
    if (!(value < LIMIT)) {
        return static_cast<int64_t>(LIMIT);
    }
    return std::llround(value);
}

} // namespace

void Pix2D::SetBuffer(SharedPixels pixels, int32_t width, int32_t height)
{
    if (!pixels || width <= 0 || height <= 0) {
        m_pixels.reset();
        m_pData = nullptr;
        m_width = 0;
        m_height = 0;
    } else {
        ZUN_ASSERT(pixels->size() >= uint64_t(width) * uint64_t(height));
        m_pData = pixels->data();
        m_pixels = std::move(pixels);
        m_width = width;
        m_height = height;
    }
    m_savedClipCount = 0;
    m_recording = false;
    ResetClip();
}

void Pix2D::Clear()
{
    if (m_pData == nullptr) {
        return;
    }
    if (!m_recording) {
        memset(m_pData, 0, uint64_t(m_width) * uint64_t(m_height) * 4);
        return;
    }
    // Runs of bands that may hold a non-zero pixel, one memset each.
    const uint64_t rowPixels = uint64_t(m_width);
    const size_t bands = m_bandStates.size();
    size_t band = 0;
    while (band < bands) {
        const auto isZero = [this](size_t b) {
            return m_bandStates[b] == BAND_CLEARED || (m_bandStates[b] == BAND_KEPT && m_zeroAtStart[b] != 0);
        };
        if (isZero(band)) {
            if constexpr (CHECKS_WRITE_RECORD) {
                CheckBandZero(band);
            }
            ++band;
            continue;
        }
        size_t end = band + 1;
        while (end < bands && !isZero(end)) {
            ++end;
        }
        const uint64_t top = uint64_t(band) * WRITE_BAND_ROWS;
        const uint64_t bottom = std::min<uint64_t>(uint64_t(end) * WRITE_BAND_ROWS, uint64_t(m_height));
        memset(m_pData + top * rowPixels, 0, (bottom - top) * rowPixels * 4);
        band = end;
    }
    std::fill(m_bandStates.begin(), m_bandStates.end(), uint8_t(BAND_CLEARED));
}

void Pix2D::CheckBandZero(size_t band) const
{
    const uint64_t top = uint64_t(band) * WRITE_BAND_ROWS;
    const uint64_t bottom = std::min<uint64_t>(top + WRITE_BAND_ROWS, uint64_t(m_height));
    const uint32_t* pBand = m_pData + top * uint64_t(m_width);
    const uint64_t count = (bottom - top) * uint64_t(m_width);
    // All 0 when the first pixel is and each equals the next: one memcmp of
    // the band with itself a pixel on, which the sanitizer builds run at
    // full speed (a loop over the pixels cost them about 8 ns a pixel). The
    // loop below only finds the pixel to name.
    if (count == 0 || (pBand[0] == 0 && memcmp(pBand, pBand + 1, (count - 1) * sizeof(uint32_t)) == 0)) {
        return;
    }
    for (uint64_t i = 0; i < count; ++i) {
        ZUN_ASSERT_MSG(pBand[i] == 0,
                       "Pix2D::Clear skipped band %zu as all 0, but pixel (%llu, %llu) is 0x%08X: the pixels were "
                       "written past the write record (a pointer kept from an earlier frame?)",
                       band, static_cast<unsigned long long>(i % uint64_t(m_width)),
                       static_cast<unsigned long long>(top + i / uint64_t(m_width)), pBand[i]);
    }
}

void Pix2D::StartWriteRecord(std::span<const uint8_t> zeroBands)
{
    const size_t bands = size_t((int64_t(m_height) + WRITE_BAND_ROWS - 1) / WRITE_BAND_ROWS);
    m_bandStates.assign(bands, uint8_t(BAND_KEPT));
    if (zeroBands.size() == bands) {
        m_zeroAtStart.assign(zeroBands.begin(), zeroBands.end());
    } else {
        m_zeroAtStart.assign(bands, uint8_t(0));
    }
    m_recording = m_pData != nullptr;
}

std::span<const uint8_t> Pix2D::GetWriteRecord() const
{
    if (!m_recording) {
        return {};
    }
    return m_bandStates;
}

void Pix2D::NoteBands(int64_t top, int64_t bottom)
{
    const int64_t first = std::max<int64_t>(top, 0) / WRITE_BAND_ROWS;
    const int64_t end = (std::min<int64_t>(bottom, m_height) + WRITE_BAND_ROWS - 1) / WRITE_BAND_ROWS;
    for (int64_t band = first; band < end; ++band) {
        m_bandStates[size_t(band)] = BAND_WRITTEN;
    }
}

uint32_t Pix2D::GetPixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    return m_pData[uint64_t(y) * m_width + x];
}

void Pix2D::ResetClip()
{
    m_clipLeft = 0;
    m_clipTop = 0;
    m_clipRight = m_width;
    m_clipBottom = m_height;
}

void Pix2D::SetClip(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_clipLeft = std::clamp(left, 0, m_width);
    m_clipTop = std::clamp(top, 0, m_height);
    m_clipRight = std::clamp(right, m_clipLeft, m_width);
    m_clipBottom = std::clamp(bottom, m_clipTop, m_height);
}

void Pix2D::IntersectClip(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int32_t newLeft = std::max(left, m_clipLeft);
    const int32_t newTop = std::max(top, m_clipTop);
    const int32_t newRight = std::min(right, m_clipRight);
    const int32_t newBottom = std::min(bottom, m_clipBottom);
    SetClip(newLeft, newTop, newRight, newBottom);
}

void Pix2D::SaveClip()
{
    if (m_savedClipCount < CLIP_STACK_DEPTH) {
        m_savedClips[m_savedClipCount] = {m_clipLeft, m_clipTop, m_clipRight, m_clipBottom};
    }
    if (m_savedClipCount < INT32_MAX) {
        ++m_savedClipCount;
    }
}

void Pix2D::RestoreClip()
{
    if (m_savedClipCount == 0) {
        return;
    }
    --m_savedClipCount;
    if (m_savedClipCount < CLIP_STACK_DEPTH) {
        const ClipRect& saved = m_savedClips[m_savedClipCount];
        SetClip(saved.left, saved.top, saved.right, saved.bottom);
    }
}

bool Pix2D::ClipArea(int64_t x, int64_t y, int64_t width, int64_t height, ClipRect& out)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    const int64_t left = std::max<int64_t>(x, m_clipLeft);
    const int64_t top = std::max<int64_t>(y, m_clipTop);
    const int64_t right = std::min<int64_t>(x + width, m_clipRight);
    const int64_t bottom = std::min<int64_t>(y + height, m_clipBottom);
    if (left >= right || top >= bottom) {
        return false;
    }
    out = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    NoteRows(top, bottom);
    return true;
}

template <class Row>
[[gnu::always_inline]] inline void Pix2D::ForEachClippedRow(int64_t x, int64_t y, int32_t width, int32_t height,
                                                            Row&& row)
{
    ClipRect area;
    if (!ClipArea(x, y, width, height, area)) {
        return;
    }
    const uint32_t count = uint32_t(area.right - area.left);
    for (int32_t line = area.top; line < area.bottom; ++line) {
        const uint64_t first = uint64_t(line - y) * uint64_t(width) + uint64_t(area.left - x);
        row(first, m_pData + uint64_t(line) * m_width + area.left, count);
    }
}

void Pix2D::FillArea(const ClipRect& area, uint32_t colour, int32_t alpha)
{
    const uint32_t width = uint32_t(area.right - area.left);
    if (alpha >= 255) {
        const uint32_t value = colour | PIX2D_OPAQUE;
        if (width == uint32_t(m_width)) {
            // Whole rows: one run.
            std::fill_n(m_pData + uint64_t(area.top) * m_width, uint64_t(width) * (area.bottom - area.top), value);
            return;
        }
        for (int32_t row = area.top; row < area.bottom; ++row) {
            std::fill_n(m_pData + uint64_t(row) * m_width + area.left, width, value);
        }
        return;
    }
    if (alpha <= 0) {
        return;
    }
    for (int32_t row = area.top; row < area.bottom; ++row) {
        uint32_t* pPixel = m_pData + uint64_t(row) * m_width + area.left;
        for (uint32_t i = 0; i < width; ++i) {
            pPixel[i] = BlendCompose(pPixel[i], colour, uint32_t(alpha));
        }
    }
}

void Pix2D::FillSpan(int32_t y, int64_t left, int64_t right, uint32_t colour, int32_t alpha)
{
    ClipRect area;
    if (ClipArea(left, y, right - left + 1, 1, area)) {
        FillArea(area, colour, alpha);
    }
}

void Pix2D::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    ClipRect area;
    if (ClipArea(x, y, width, height, area)) {
        FillArea(area, colour, 255);
    }
}

void Pix2D::FillRectAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t alpha)
{
    ClipRect area;
    if (ClipArea(x, y, width, height, area)) {
        FillArea(area, colour, Pix2DClampAlpha(alpha));
    }
}

void Pix2D::FillRectGradientAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t topColour,
                                  uint32_t bottomColour, int32_t alpha)
{
    ClipRect area;
    if (!ClipArea(x, y, width, height, area)) {
        return;
    }
    const int64_t steps = height > 1 ? height - 1 : 1;
    for (int32_t row = area.top; row < area.bottom; ++row) {
        const int64_t i = int64_t(row) - y;
        uint32_t colour = 0;
        for (uint32_t shift = 0; shift < 24; shift += 8) {
            const int64_t top = (topColour >> shift) & 0xFF;
            const int64_t bottom = (bottomColour >> shift) & 0xFF;
            colour |= uint32_t((top * (steps - i) + bottom * i) / steps) << shift;
        }
        FillArea({area.left, row, area.right, row + 1}, colour, Pix2DClampAlpha(alpha));
    }
}

void Pix2D::FillRectGradient(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t topColour,
                             uint32_t bottomColour)
{
    FillRectGradientAlpha(x, y, width, height, topColour, bottomColour, 255);
}

void Pix2D::DrawRectAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour, int32_t alpha)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    alpha = Pix2DClampAlpha(alpha);
    const int64_t right = int64_t(x) + width - 1;
    const int64_t bottom = int64_t(y) + height - 1;
    ClipRect area;
    if (ClipArea(x, y, width, 1, area)) {
        FillArea(area, colour, alpha);
    }
    if (height > 1 && ClipArea(x, bottom, width, 1, area)) {
        FillArea(area, colour, alpha);
    }
    if (height > 2) {
        if (ClipArea(x, int64_t(y) + 1, 1, height - 2, area)) {
            FillArea(area, colour, alpha);
        }
        if (width > 1 && ClipArea(right, int64_t(y) + 1, 1, height - 2, area)) {
            FillArea(area, colour, alpha);
        }
    }
}

void Pix2D::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    DrawRectAlpha(x, y, width, height, colour, 255);
}

void Pix2D::FillRowSpans(int32_t x, int32_t y, uint32_t colour, std::span<const int32_t> starts,
                         std::span<const int32_t> widths)
{
    const uint64_t rows = std::min(starts.size(), widths.size());
    for (uint64_t i = 0; i < rows; ++i) {
        const int64_t row = int64_t(y) + int64_t(i);
        if (row >= m_clipBottom) {
            break;
        }
        ClipRect area;
        if (ClipArea(int64_t(x) + starts[i], row, widths[i], 1, area)) {
            FillArea(area, colour, 255);
        }
    }
}

void Pix2D::FillRectPattern(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour0, uint32_t colour1,
                            std::span<const uint8_t> mask, int32_t n, bool blend)
{
    if (n <= 0 || mask.size() < uint64_t(n) * uint64_t(n)) {
        return;
    }
    ClipRect area;
    if (!ClipArea(x, y, width, height, area)) {
        return;
    }
    for (int32_t row = area.top; row < area.bottom; ++row) {
        const uint8_t* pMaskRow = mask.data() + uint64_t((int64_t(row) - y) % n) * uint64_t(n);
        uint32_t* pPixel = m_pData + uint64_t(row) * m_width;
        int64_t maskColumn = (int64_t(area.left) - x) % n;
        for (int32_t column = area.left; column < area.right; ++column) {
            const uint32_t colour = pMaskRow[maskColumn] != 0 ? colour1 : colour0;
            if (++maskColumn == n) {
                maskColumn = 0;
            }
            if (!blend) {
                pPixel[column] = colour | PIX2D_OPAQUE;
                continue;
            }
            // A clear colour leaves even a 0 pixel: written as it is, its RGB
            // would turn the pixel opaque.
            const uint32_t alpha = colour >> 24;
            if (alpha == 0) {
                continue;
            }
            if (alpha == 255 || pPixel[column] == 0) {
                pPixel[column] = colour;
            } else {
                pPixel[column] = BlendCompose(pPixel[column], colour, alpha);
            }
        }
    }
}

void Pix2D::HLine(int32_t x, int32_t y, int32_t length, uint32_t colour)
{
    FillRect(x, y, length, 1, colour);
}

void Pix2D::VLine(int32_t x, int32_t y, int32_t length, uint32_t colour)
{
    FillRect(x, y, 1, length, colour);
}

void Pix2D::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
{
    DrawLine(x0, y0, x1, y1, colour, 255);
}

void Pix2D::LineAlpha(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t alpha)
{
    DrawLine(x0, y0, x1, y1, colour, Pix2DClampAlpha(alpha));
}

void Pix2D::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t alpha)
{
    if (m_pData == nullptr || alpha <= 0) {
        return;
    }
    const int64_t dx = int64_t(x1) - x0;
    const int64_t dy = int64_t(y1) - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Walk the major axis: a = a0 + sign x t for t = 0..|da|, with the minor
    // coordinate b = b0 + floor((2 t db + |da|) / (2 |da|)).
    const int64_t a0 = xMajor ? x0 : y0;
    const int64_t b0 = xMajor ? y0 : x0;
    const int64_t da = xMajor ? dx : dy;
    const int64_t db = xMajor ? dy : dx;
    const int64_t sign = da < 0 ? -1 : 1;
    const int64_t length = da * sign;
    const int64_t aLow = xMajor ? m_clipLeft : m_clipTop;
    const int64_t aHigh = (xMajor ? m_clipRight : m_clipBottom) - 1;
    const int64_t bLow = xMajor ? m_clipTop : m_clipLeft;
    const int64_t bHigh = (xMajor ? m_clipBottom : m_clipRight) - 1;
    // The t range whose major coordinate lies in the clip.
    int64_t tFirst = 0;
    int64_t tLast = length;
    if (sign > 0) {
        tFirst = std::max(tFirst, aLow - a0);
        tLast = std::min(tLast, aHigh - a0);
    } else {
        tFirst = std::max(tFirst, a0 - aHigh);
        tLast = std::min(tLast, a0 - aLow);
    }
    if (tFirst > tLast) {
        return;
    }
    // The rows between the ends, within the clip.
    NoteRows(std::max<int64_t>(std::min(y0, y1), m_clipTop),
             std::min<int64_t>(int64_t(std::max(y0, y1)) + 1, m_clipBottom));
    if (length == 0) {
        if (b0 >= bLow && b0 <= bHigh) {
            Pix2DPut(m_pData[uint64_t(xMajor ? b0 : a0) * m_width + uint64_t(xMajor ? a0 : b0)], colour, alpha);
        }
        return;
    }
    const int64_t denominator = 2 * length;
    const __int128 start = static_cast<__int128>(2) * tFirst * db + length;
    int64_t quotient = static_cast<int64_t>(Pix2DFloorDiv128(start, denominator));
    int64_t remainder = static_cast<int64_t>(start - static_cast<__int128>(quotient) * denominator);
    const int64_t step = 2 * db;
    for (int64_t t = tFirst; t <= tLast; ++t) {
        const int64_t a = a0 + sign * t;
        const int64_t b = b0 + quotient;
        if (b >= bLow && b <= bHigh) {
            const int64_t px = xMajor ? a : b;
            const int64_t py = xMajor ? b : a;
            Pix2DPut(m_pData[uint64_t(py) * m_width + uint64_t(px)], colour, uint32_t(alpha));
        }
        remainder += step;
        while (remainder >= denominator) {
            remainder -= denominator;
            ++quotient;
        }
        while (remainder < 0) {
            remainder += denominator;
            --quotient;
        }
    }
}

void Pix2D::FillRound(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t start, int32_t sweep,
                      uint32_t colour, int32_t alpha)
{
    if (m_pData == nullptr || radius <= 0 || sweep <= 0 || alpha <= 0) {
        return;
    }
    const bool whole = sweep >= Trig::COUNT;
    start &= Trig::MASK;
    const int64_t outer2 = int64_t(radius) * radius;
    // A ring's hole: the pixels with d^2 <= inner^2. width < 0: no hole.
    const int64_t inner = (width > 0 && width < radius) ? int64_t(radius) - width : -1;
    const int64_t inner2 = inner * inner;
    const int64_t firstRow = std::max<int64_t>(int64_t(y) - radius, m_clipTop);
    const int64_t lastRow = std::min<int64_t>(int64_t(y) + radius, m_clipBottom - 1);
    NoteRows(firstRow, lastRow + 1);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const int64_t dy = row - y;
        const int64_t half = Pix2DIntSqrt(outer2 - dy * dy);
        int64_t holeHalf = -1;
        if (inner >= 0 && dy * dy <= inner2) {
            holeHalf = Pix2DIntSqrt(inner2 - dy * dy);
        }
        const int64_t runs[2][2] = {{int64_t(x) - half, holeHalf >= 0 ? int64_t(x) - holeHalf - 1 : int64_t(x) + half},
                                    {int64_t(x) + holeHalf + 1, int64_t(x) + half}};
        const int32_t runCount = holeHalf >= 0 ? 2 : 1;
        for (int32_t r = 0; r < runCount; ++r) {
            int64_t left = std::max<int64_t>(runs[r][0], m_clipLeft);
            int64_t right = std::min<int64_t>(runs[r][1], m_clipRight - 1);
            if (left > right) {
                continue;
            }
            if (whole) {
                FillSpan(int32_t(row), left, right, colour, alpha);
                continue;
            }
            uint32_t* pRow = m_pData + uint64_t(row) * m_width;
            for (int64_t column = left; column <= right; ++column) {
                double relative = Pix2DDirection(column - x, dy) - start;
                if (relative < 0) {
                    relative += Trig::COUNT;
                }
                if (relative < sweep) {
                    Pix2DPut(pRow[column], colour, uint32_t(alpha));
                }
            }
        }
    }
}

void Pix2D::FillCircle(int32_t x, int32_t y, int32_t radius, uint32_t colour)
{
    FillRound(x, y, radius, -1, 0, Trig::COUNT, colour, 255);
}

void Pix2D::FillCircleAlpha(int32_t x, int32_t y, int32_t radius, uint32_t colour, int32_t alpha)
{
    FillRound(x, y, radius, -1, 0, Trig::COUNT, colour, Pix2DClampAlpha(alpha));
}

void Pix2D::Ring(int32_t x, int32_t y, int32_t radius, int32_t width, uint32_t colour)
{
    if (width > 0) {
        FillRound(x, y, radius, width, 0, Trig::COUNT, colour, 255);
    }
}

void Pix2D::RingAlpha(int32_t x, int32_t y, int32_t radius, int32_t width, uint32_t colour, int32_t alpha)
{
    if (width > 0) {
        FillRound(x, y, radius, width, 0, Trig::COUNT, colour, Pix2DClampAlpha(alpha));
    }
}

void Pix2D::FillPie(int32_t x, int32_t y, int32_t radius, int32_t start, int32_t sweep, uint32_t colour)
{
    FillRound(x, y, radius, -1, start, sweep, colour, 255);
}

void Pix2D::FillPieAlpha(int32_t x, int32_t y, int32_t radius, int32_t start, int32_t sweep, uint32_t colour,
                         int32_t alpha)
{
    FillRound(x, y, radius, -1, start, sweep, colour, Pix2DClampAlpha(alpha));
}

void Pix2D::RingArc(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t start, int32_t sweep,
                    uint32_t colour)
{
    if (width > 0) {
        FillRound(x, y, radius, width, start, sweep, colour, 255);
    }
}

void Pix2D::RingArcAlpha(int32_t x, int32_t y, int32_t radius, int32_t width, int32_t start, int32_t sweep,
                         uint32_t colour, int32_t alpha)
{
    if (width > 0) {
        FillRound(x, y, radius, width, start, sweep, colour, Pix2DClampAlpha(alpha));
    }
}

template <class Row>
[[gnu::always_inline]] inline void Pix2D::ForEachSpriteRow(const Sprite32& sprite, int32_t x, int32_t y, Row&& row)
{
    ForEachClippedRow(int64_t(x) + sprite.GetXOffset(), int64_t(y) + sprite.GetYOffset(), sprite.GetWidth(),
                      sprite.GetHeight(), row);
}

void Pix2D::DrawSpriteOpaque(const Sprite32& sprite, int32_t x, int32_t y)
{
    const uint32_t* pSource = sprite.GetPixels();
    if (pSource == nullptr) {
        return;
    }
    ForEachSpriteRow(sprite, x, y, [pSource](uint64_t first, uint32_t* __restrict pOut, uint32_t count) {
        const uint32_t* __restrict pIn = pSource + first;
        for (uint32_t i = 0; i < count; ++i) {
            pOut[i] = pIn[i] | PIX2D_OPAQUE;
        }
    });
}

void Pix2D::DrawSprite(const Sprite32& sprite, int32_t x, int32_t y)
{
    const uint32_t* pSource = sprite.GetPixels();
    if (pSource == nullptr) {
        return;
    }
    ForEachSpriteRow(sprite, x, y, [pSource](uint64_t first, uint32_t* __restrict pOut, uint32_t count) {
        const uint32_t* __restrict pIn = pSource + first;
        // A select rather than a branch: the loop vectorises, and sprites'
        // holes do not cost a mispredicted branch each.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t pixel = pIn[i];
            pOut[i] = pixel != 0 ? (pixel | PIX2D_OPAQUE) : pOut[i];
        }
    });
}

void Pix2D::DrawSpriteBlended(const Sprite32& sprite, int32_t x, int32_t y, int32_t alpha)
{
    const uint32_t* pSource = sprite.GetPixels();
    if (pSource == nullptr || alpha <= 0) {
        return;
    }
    ForEachSpriteRow(sprite, x, y, [pSource, alpha](uint64_t first, uint32_t* pOut, uint32_t count) {
        const uint32_t* pIn = pSource + first;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t pixel = pIn[i];
            if (pixel != 0) {
                Pix2DPut(pOut[i], pixel & 0xFFFFFF, BlendDiv255(BlendPixelAlpha(pixel) * uint32_t(alpha)));
            }
        }
    });
}

void Pix2D::DrawSpriteAlpha(const Sprite32& sprite, int32_t x, int32_t y, int32_t alpha)
{
    DrawSpriteBlended(sprite, x, y, Pix2DClampAlpha(alpha));
}

void Pix2D::DrawSpriteTinted(const Sprite32& sprite, int32_t x, int32_t y, int32_t alpha, uint32_t colour)
{
    if (alpha >= 255) {
        DrawSpriteBlended(sprite, x, y, 255);
        return;
    }
    alpha = Pix2DClampAlpha(alpha);
    const uint32_t* pSource = sprite.GetPixels();
    if (pSource == nullptr) {
        return;
    }
    const uint32_t inverse = 255 - uint32_t(alpha);
    // The colour's share is the same for every pixel.
    const uint32_t tintRed = (((colour >> 16) & 0xFF) * inverse) >> 8;
    const uint32_t tintGreen = (((colour >> 8) & 0xFF) * inverse) >> 8;
    const uint32_t tintBlue = ((colour & 0xFF) * inverse) >> 8;
    ForEachSpriteRow(sprite, x, y, [&](uint64_t first, uint32_t* pOut, uint32_t count) {
        const uint32_t* pIn = pSource + first;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t pixel = pIn[i];
            if (pixel == 0) {
                continue;
            }
            const uint32_t red = tintRed + ((((pixel >> 16) & 0xFF) * uint32_t(alpha)) >> 8);
            const uint32_t green = tintGreen + ((((pixel >> 8) & 0xFF) * uint32_t(alpha)) >> 8);
            const uint32_t blue = tintBlue + (((pixel & 0xFF) * uint32_t(alpha)) >> 8);
            pOut[i] = PIX2D_OPAQUE | (red << 16) | (green << 8) | blue;
        }
    });
}

void Pix2D::DrawIndexedSprite(const IndexedSprite& sprite, int32_t x, int32_t y)
{
    const uint8_t* pIndexes = sprite.GetIndexes();
    if (pIndexes == nullptr) {
        return;
    }
    const uint32_t* pPalette = sprite.GetPalette();
    const uint8_t* pAlpha = sprite.GetAlpha();
    ForEachClippedRow(int64_t(x) + sprite.GetXOffset(), int64_t(y) + sprite.GetYOffset(), sprite.GetWidth(),
                      sprite.GetHeight(), [&](uint64_t first, uint32_t* pOut, uint32_t count) {
                          for (uint32_t i = 0; i < count; ++i) {
                              const uint8_t index = pIndexes[first + i];
                              if (index != 0) {
                                  Pix2DPut(pOut[i], pPalette[index], pAlpha != nullptr ? pAlpha[first + i] : 255);
                              }
                          }
                      });
}

void Pix2D::DrawScaled(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha)
{
    const uint32_t* pSource = sprite.GetPixels();
    const int64_t frameWidth = sprite.GetFullWidth();
    const int64_t frameHeight = sprite.GetFullHeight();
    ClipRect area;
    if (pSource == nullptr || frameWidth <= 0 || frameHeight <= 0 || alpha <= 0 ||
        !ClipArea(x, y, width, height, area)) {
        return;
    }
    for (int32_t row = area.top; row < area.bottom; ++row) {
        const int64_t v = (int64_t(row) - y) * frameHeight / height - sprite.GetYOffset();
        if (v < 0 || v >= sprite.GetHeight()) {
            continue;
        }
        const uint32_t* pIn = pSource + uint64_t(v) * sprite.GetWidth();
        uint32_t* pOut = m_pData + uint64_t(row) * m_width;
        // u = floor((column - x) x frameWidth / width), kept as quotient and
        // remainder so that each step is exact without a division.
        const int64_t first = int64_t(area.left) - x;
        int64_t quotient = first * frameWidth / width;
        int64_t remainder = first * frameWidth % width;
        const int64_t stepQuotient = frameWidth / width;
        const int64_t stepRemainder = frameWidth % width;
        for (int32_t column = area.left; column < area.right; ++column) {
            const int64_t u = quotient - sprite.GetXOffset();
            if (u >= 0 && u < sprite.GetWidth()) {
                const uint32_t pixel = pIn[u];
                if (pixel != 0) {
                    if (alpha >= 255) {
                        pOut[column] = pixel | PIX2D_OPAQUE;
                    } else {
                        Pix2DPut(pOut[column], pixel & 0xFFFFFF, BlendDiv255(BlendPixelAlpha(pixel) * uint32_t(alpha)));
                    }
                }
            }
            quotient += stepQuotient;
            remainder += stepRemainder;
            if (remainder >= width) {
                remainder -= width;
                ++quotient;
            }
        }
    }
}

void Pix2D::DrawSpriteScaled(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height)
{
    DrawScaled(sprite, x, y, width, height, 255);
}

void Pix2D::DrawSpriteScaledAlpha(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t alpha)
{
    DrawScaled(sprite, x, y, width, height, Pix2DClampAlpha(alpha));
}

void Pix2D::DrawIndexedSpriteScaled(const IndexedSprite& sprite, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const uint8_t* pIndexes = sprite.GetIndexes();
    const int64_t frameWidth = sprite.GetFullWidth();
    const int64_t frameHeight = sprite.GetFullHeight();
    ClipRect area;
    if (pIndexes == nullptr || frameWidth <= 0 || frameHeight <= 0 || !ClipArea(x, y, width, height, area)) {
        return;
    }
    const uint32_t* pPalette = sprite.GetPalette();
    const uint8_t* pAlpha = sprite.GetAlpha();
    for (int32_t row = area.top; row < area.bottom; ++row) {
        const int64_t v = (int64_t(row) - y) * frameHeight / height - sprite.GetYOffset();
        if (v < 0 || v >= sprite.GetHeight()) {
            continue;
        }
        uint32_t* pOut = m_pData + uint64_t(row) * m_width;
        for (int32_t column = area.left; column < area.right; ++column) {
            const int64_t u = (int64_t(column) - x) * frameWidth / width - sprite.GetXOffset();
            if (u < 0 || u >= sprite.GetWidth()) {
                continue;
            }
            const uint64_t source = uint64_t(v) * sprite.GetWidth() + uint64_t(u);
            const uint8_t index = pIndexes[source];
            if (index != 0) {
                Pix2DPut(pOut[column], pPalette[index], pAlpha != nullptr ? pAlpha[source] : 255);
            }
        }
    }
}

void Pix2D::DrawSpriteScaledDown(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const uint32_t* pSource = sprite.GetPixels();
    const int64_t frameWidth = sprite.GetFullWidth();
    const int64_t frameHeight = sprite.GetFullHeight();
    ClipRect area;
    if (pSource == nullptr || frameWidth <= 0 || frameHeight <= 0 || !ClipArea(x, y, width, height, area)) {
        return;
    }
    for (int32_t row = area.top; row < area.bottom; ++row) {
        const int64_t i = int64_t(row) - y;
        const int64_t v0 = std::max<int64_t>(i * frameHeight / height - sprite.GetYOffset(), 0);
        const int64_t v1 = std::min<int64_t>(std::max((i + 1) * frameHeight / height, i * frameHeight / height + 1) -
                                                 sprite.GetYOffset(),
                                             sprite.GetHeight());
        if (v0 >= v1) {
            continue;
        }
        uint32_t* pOut = m_pData + uint64_t(row) * m_width;
        for (int32_t column = area.left; column < area.right; ++column) {
            const int64_t j = int64_t(column) - x;
            const int64_t u0 = std::max<int64_t>(j * frameWidth / width - sprite.GetXOffset(), 0);
            const int64_t u1 = std::min<int64_t>(
                std::max((j + 1) * frameWidth / width, j * frameWidth / width + 1) - sprite.GetXOffset(),
                sprite.GetWidth());
            uint64_t red = 0;
            uint64_t green = 0;
            uint64_t blue = 0;
            uint64_t count = 0;
            for (int64_t v = v0; v < v1; ++v) {
                const uint32_t* pIn = pSource + uint64_t(v) * sprite.GetWidth();
                for (int64_t u = u0; u < u1; ++u) {
                    const uint32_t pixel = pIn[u];
                    if (pixel != 0) {
                        red += (pixel >> 16) & 0xFF;
                        green += (pixel >> 8) & 0xFF;
                        blue += pixel & 0xFF;
                        ++count;
                    }
                }
            }
            if (count != 0) {
                pOut[column] = PIX2D_OPAQUE | uint32_t(red / count) << 16 | uint32_t(green / count) << 8 |
                               uint32_t(blue / count);
            }
        }
    }
}

void Pix2D::DrawMapped(const Sprite32& sprite, const ClipRect& area, int64_t u0, int64_t v0, int64_t dudx,
                       int64_t dvdx, int64_t dudy, int64_t dvdy, int32_t spanX, int32_t spanY,
                       std::span<const int32_t> starts, std::span<const int32_t> widths, bool masked)
{
    const uint32_t* pSource = sprite.GetPixels();
    if (pSource == nullptr) {
        return;
    }
    const uint64_t spanRows = std::min(starts.size(), widths.size());
    for (int32_t row = area.top; row < area.bottom; ++row) {
        int64_t left = area.left;
        int64_t right = area.right;
        if (masked) {
            const int64_t r = int64_t(row) - spanY;
            if (r < 0 || uint64_t(r) >= spanRows) {
                continue;
            }
            left = std::max<int64_t>(left, int64_t(spanX) + starts[r]);
            right = std::min<int64_t>(right, int64_t(spanX) + starts[r] + widths[r]);
        }
        uint32_t* pOut = m_pData + uint64_t(row) * m_width;
        int64_t u = u0 + left * dudx + int64_t(row) * dudy;
        int64_t v = v0 + left * dvdx + int64_t(row) * dvdy;
        for (int64_t column = left; column < right; ++column, u += dudx, v += dvdx) {
            const int64_t su = (u >> 16) - sprite.GetXOffset();
            const int64_t sv = (v >> 16) - sprite.GetYOffset();
            if (su < 0 || sv < 0 || su >= sprite.GetWidth() || sv >= sprite.GetHeight()) {
                continue;
            }
            const uint32_t pixel = pSource[uint64_t(sv) * sprite.GetWidth() + uint64_t(su)];
            if (pixel != 0) {
                pOut[column] = pixel | PIX2D_OPAQUE;
            }
        }
    }
}

void Pix2D::DrawSpriteMasked(const Sprite32& sprite, int32_t x, int32_t y, int32_t originX, int32_t originY,
                             int32_t width, int32_t height, std::span<const int32_t> starts,
                             std::span<const int32_t> widths)
{
    ClipRect area;
    if (!ClipArea(x, y, width, height, area)) {
        return;
    }
    DrawMapped(sprite, area, (int64_t(originX) - x) << 16, (int64_t(originY) - y) << 16, 65536, 0, 0, 65536, x, y,
               starts, widths, true);
}

void Pix2D::DrawSpriteRotatedMasked(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height,
                                    int32_t anchorX, int32_t anchorY, int32_t angle, int32_t zoom,
                                    std::span<const int32_t> starts, std::span<const int32_t> widths)
{
    ClipRect area;
    if (zoom <= 0 || !ClipArea(x, y, width, height, area)) {
        return;
    }
    const int64_t sine = Trig::GetSinTable()[angle & Trig::MASK];
    const int64_t cosine = Trig::GetCosTable()[angle & Trig::MASK];
    const int64_t c = cosine * 256 / zoom;
    const int64_t s = sine * 256 / zoom;
    const int64_t centreX = int64_t(x) + width / 2;
    const int64_t centreY = int64_t(y) + height / 2;
    // u = anchorX + (dx cos + dy sin) / zoom, v = anchorY + (dy cos - dx sin) / zoom.
    const int64_t u0 = (int64_t(anchorX) << 16) - centreX * c - centreY * s;
    const int64_t v0 = (int64_t(anchorY) << 16) + centreX * s - centreY * c;
    DrawMapped(sprite, area, u0, v0, c, -s, s, c, x, y, starts, widths, true);
}

void Pix2D::DrawSpriteRotatedRect(const Sprite32& sprite, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t pivotX, int32_t pivotY, double angle, int32_t zoom)
{
    ClipRect area;
    if (zoom <= 0 || !std::isfinite(angle) || !ClipArea(x, y, width, height, area)) {
        return;
    }
    const int64_t c = Pix2DFixed(std::cos(angle) * 65536.0 * 256.0 / zoom);
    const int64_t s = Pix2DFixed(std::sin(angle) * 65536.0 * 256.0 / zoom);
    const int64_t centreX = int64_t(x) + width / 2;
    const int64_t centreY = int64_t(y) + height / 2;
    const int64_t u0 = (int64_t(pivotX) << 16) - centreX * c - centreY * s;
    const int64_t v0 = (int64_t(pivotY) << 16) + centreX * s - centreY * c;
    DrawMapped(sprite, area, u0, v0, c, -s, s, c, x, y, {}, {}, false);
}

void Pix2D::DrawSpriteRotated(const Sprite32& sprite, int32_t x, int32_t y, int32_t angle, int32_t scale)
{
    if (scale <= 0 || sprite.GetPixels() == nullptr) {
        return;
    }
    const double turn = double(angle & 0xFFFF) * (2.0 * std::numbers::pi / 65536.0);
    const double factor = 65536.0 * 4096.0 / scale;
    const int64_t c = Pix2DFixed(std::cos(turn) * factor);
    const int64_t s = Pix2DFixed(std::sin(turn) * factor);
    const double frameWidth = sprite.GetFullWidth();
    const double frameHeight = sprite.GetFullHeight();
    const double reach = std::sqrt(frameWidth * frameWidth + frameHeight * frameHeight) / 2.0 * scale / 4096.0 + 2.0;
    const int64_t extent = static_cast<int64_t>(std::min(reach, 1.0e9));
    ClipRect area;
    if (!ClipArea(int64_t(x) - extent, int64_t(y) - extent, 2 * extent + 1, 2 * extent + 1, area)) {
        return;
    }
    const int64_t halfWidth = int64_t(sprite.GetFullWidth()) << 15;
    const int64_t halfHeight = int64_t(sprite.GetFullHeight()) << 15;
    const int64_t u0 = halfWidth - int64_t(x) * c - int64_t(y) * s;
    const int64_t v0 = halfHeight + int64_t(x) * s - int64_t(y) * c;
    DrawMapped(sprite, area, u0, v0, c, -s, s, c, 0, 0, {}, {}, false);
}

void Pix2D::DrawSpriteRotatedScaled(const Sprite32& sprite, int32_t pivotX, int32_t pivotY, int32_t x, int32_t y,
                                    int32_t angle, int32_t scale)
{
    if (scale <= 0 || sprite.GetPixels() == nullptr) {
        return;
    }
    const double turn = double(angle & 0xFFFF) * (2.0 * std::numbers::pi / 65536.0);
    // Per sixteenth of a pixel.
    const double factor = 65536.0 * 4096.0 / scale / 16.0;
    const int64_t c = Pix2DFixed(std::cos(turn) * factor);
    const int64_t s = Pix2DFixed(std::sin(turn) * factor);
    // The farthest frame corner from the pivot bounds what can be drawn.
    const double spanX = std::max(std::abs(double(pivotX)), std::abs(double(sprite.GetFullWidth()) - pivotX));
    const double spanY = std::max(std::abs(double(pivotY)), std::abs(double(sprite.GetFullHeight()) - pivotY));
    const double reach = std::sqrt(spanX * spanX + spanY * spanY) * scale / 4096.0 + 2.0;
    const int64_t extent = static_cast<int64_t>(std::min(reach, 1.0e9));
    const int64_t centreX = Pix2DFloorDiv(x, 16);
    const int64_t centreY = Pix2DFloorDiv(y, 16);
    ClipRect area;
    if (!ClipArea(centreX - extent, centreY - extent, 2 * extent + 1, 2 * extent + 1, area)) {
        return;
    }
    // u = pivotX + ((16 px - x) cos + (16 py - y) sin) / scale.
    const int64_t u0 = (int64_t(pivotX) << 16) - int64_t(x) * c - int64_t(y) * s;
    const int64_t v0 = (int64_t(pivotY) << 16) + int64_t(x) * s - int64_t(y) * c;
    DrawMapped(sprite, area, u0, v0, 16 * c, -16 * s, 16 * s, 16 * c, 0, 0, {}, {}, false);
}

namespace {

// A row of mask pixels drawn opaque: full coverage writes, none keeps,
// partial blends. Glyph masks are mostly full or none: that case takes no
// branch that depends on the pixel.
[[gnu::always_inline]] inline void Pix2DCoverageRow(uint32_t* __restrict pOut, const uint8_t* __restrict pIn,
                                                   int64_t count, uint32_t colour)
{
    const uint32_t opaque = colour | PIX2D_OPAQUE;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t coverage = pIn[i];
        if (coverage - 1u < 254u) [[unlikely]] {
            Pix2DPut(pOut[i], colour, BlendDiv255(coverage * 255u));
        } else {
            pOut[i] = coverage != 0 ? opaque : pOut[i];
        }
    }
}

} // namespace

void Pix2D::DrawCoverage(const uint8_t* pCoverage, int32_t maskWidth, int32_t maskHeight, int32_t x, int32_t y,
                         uint32_t colour, int32_t alpha)
{
    alpha = Pix2DClampAlpha(alpha);
    if (pCoverage == nullptr || alpha == 0) {
        return;
    }
    if (alpha == 255) {
        ForEachClippedRow(x, y, maskWidth, maskHeight, [&](uint64_t first, uint32_t* pOut, uint32_t count) {
            Pix2DCoverageRow(pOut, pCoverage + first, count, colour);
        });
        return;
    }
    ForEachClippedRow(x, y, maskWidth, maskHeight, [&](uint64_t first, uint32_t* pOut, uint32_t count) {
        const uint8_t* pIn = pCoverage + first;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t coverage = pIn[i];
            if (coverage != 0) {
                Pix2DPut(pOut[i], colour, BlendDiv255(coverage * uint32_t(alpha)));
            }
        }
    });
}

void Pix2D::DrawCoverageShadowed(const uint8_t* pCoverage, int32_t maskWidth, int32_t maskHeight, int32_t x,
                                 int32_t y, uint32_t colour, uint32_t shadow)
{
    if (pCoverage == nullptr || maskWidth <= 0 || maskHeight <= 0) {
        return;
    }
    // The union of the two placements: one more row and column than the
    // mask. Row r of it has mask row r under the text and r - 1 under the
    // shadow. Each row takes the shadow and then the text, so every pixel
    // sees the two in the order two separate draws would give them.
    ClipRect area;
    if (!ClipArea(x, y, int64_t(maskWidth) + 1, int64_t(maskHeight) + 1, area)) {
        return;
    }
    const int64_t width = maskWidth;
    // Mask columns inside the clip, for the text (c) and the shadow (c - 1).
    const int64_t clipFirst = int64_t(area.left) - x;
    const int64_t clipEnd = int64_t(area.right) - x;
    const int64_t textFirst = std::max<int64_t>(clipFirst, 0);
    const int64_t textEnd = std::min<int64_t>(clipEnd, width);
    const int64_t shadowFirst = std::max<int64_t>(clipFirst, 1);
    const int64_t shadowEnd = std::min<int64_t>(clipEnd, width + 1);
    for (int32_t line = area.top; line < area.bottom; ++line) {
        const int64_t r = int64_t(line) - y;
        uint32_t* pLeft = m_pData + uint64_t(line) * m_width + area.left;
        if (r >= 1 && shadowFirst < shadowEnd) {
            Pix2DCoverageRow(pLeft + (shadowFirst - clipFirst), pCoverage + (r - 1) * width + shadowFirst - 1,
                             shadowEnd - shadowFirst, shadow);
        }
        if (r < maskHeight && textFirst < textEnd) {
            Pix2DCoverageRow(pLeft + (textFirst - clipFirst), pCoverage + r * width + textFirst, textEnd - textFirst,
                             colour);
        }
    }
}

void Pix2D::DrawBitRows(const uint32_t* pRows, int32_t maskWidth, int32_t maskHeight, int32_t x, int32_t y,
                        uint32_t colour, int64_t shadow)
{
    if (pRows == nullptr || maskWidth <= 0 || maskHeight <= 0 || maskWidth > BIT_ROW_WIDTH) {
        return;
    }
    const bool shadowed = shadow >= 0;
    // With a shadow the area is one row and column larger; row r of it has
    // mask row r under the text and r - 1, one column on, under the shadow.
    const int32_t extra = shadowed ? 1 : 0;
    ClipRect area;
    if (!ClipArea(x, y, int64_t(maskWidth) + extra, int64_t(maskHeight) + extra, area)) {
        return;
    }
    // The area's columns inside the clip, as bits (at most 33 of them).
    const int64_t clipFirst = int64_t(area.left) - x;
    const int64_t clipEnd = int64_t(area.right) - x;
    const uint64_t columns = ((uint64_t(1) << clipEnd) - 1) & ~((uint64_t(1) << clipFirst) - 1);
    const uint32_t text = colour | PIX2D_OPAQUE;
    const uint32_t under = uint32_t(shadow) | PIX2D_OPAQUE;
    for (int32_t line = area.top; line < area.bottom; ++line) {
        const int64_t r = int64_t(line) - y;
        const uint64_t textBits = r < maskHeight ? uint64_t(pRows[r]) & columns : 0;
        // Where the text covers it, the shadow under it does not show.
        const uint64_t shadowBits =
            shadowed && r >= 1 ? (uint64_t(pRows[r - 1]) << 1) & columns & ~textBits : 0;
        // Column c of the area is pLeft[c - clipFirst].
        uint32_t* pLeft = m_pData + uint64_t(line) * m_width + area.left;
        for (uint64_t bits = shadowBits; bits != 0; bits &= bits - 1) {
            pLeft[std::countr_zero(bits) - clipFirst] = under;
        }
        for (uint64_t bits = textBits; bits != 0; bits &= bits - 1) {
            pLeft[std::countr_zero(bits) - clipFirst] = text;
        }
    }
}

} // namespace zun::tidemark
