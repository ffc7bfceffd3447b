#include "libs/tidemark/sv2lib/worldmap/MapShapeMasks.h"

#include "libs/tidemark/quorl3/graphics/Pix2D.h"

namespace zun::tidemark {

namespace {

// Whether column c of row r (from the top) of an n x n mask takes the
// overlay colour, for a base shape and rotation.
bool MaskCovers(int32_t base, int32_t rotation, int32_t n, int32_t r, int32_t c)
{
    const int32_t h = n / 2;
    switch (base * 4 + rotation) {
    case 0: return c <= r;
    case 1: return c <= n - 1 - r;
    case 2: return c >= r;
    case 3: return c >= n - 1 - r;
    case 4: return c <= (n - 1 - r) / 2;
    case 5: return c >= 2 * r;
    case 6: return c >= n - 1 - r / 2;
    case 7: return c <= 2 * r + 1 - n;
    case 8: return c >= n - 1 - (n - 1 - r) / 2;
    case 9: return c >= 2 * (n - r) - 2;
    case 10: return c <= r / 2;
    case 11: return c <= n - 1 - 2 * r;
    case 12: return c >= (n - 1 - r) / 2;
    case 13: return c <= 2 * r;
    case 14: return c <= n - 1 - r / 2;
    case 15: return c >= 2 * r + 1 - n;
    case 16: return c <= n - 1 - (n - 1 - r) / 2;
    case 17: return c <= 2 * (n - 1 - r);
    case 18: return c >= r / 2;
    case 19: return c >= n - 1 - 2 * r;
    case 20: return c <= h;
    case 21: return r <= h;
    case 22: return c >= h;
    case 23: return r >= h;
    case 24: return c <= r - h;
    case 25: return c <= n - 1 - r - h;
    case 26: return c >= r + h;
    case 27: return c >= n - 1 - r + h;
    case 28: return c >= r - h;
    case 29: return c >= n - 1 - r - h;
    case 30: return c <= r + h;
    case 31: return c <= n - 1 - r + h;
    default: return false;
    }
}

const vmk::vector<uint8_t> g_noMask;

} // namespace

void MapShapeMasks::Build()
{
    if (!m_masks.empty() || m_size <= 0) {
        return;
    }
    m_masks.resize(MASK_COUNT);
    const int32_t n = m_size;
    for (int32_t base = 0; base < 8; ++base) {
        for (int32_t rotation = 0; rotation < 4; ++rotation) {
            vmk::vector<uint8_t>& mask = m_masks[uint64_t(base + 8 * rotation)];
            mask.assign(uint64_t(n) * uint64_t(n), 0);
            for (int32_t r = 0; r < n; ++r) {
                for (int32_t c = 0; c < n; ++c) {
                    if (MaskCovers(base, rotation, n, r, c)) {
                        mask[uint64_t(r) * uint64_t(n) + uint64_t(c)] = 255;
                    }
                }
            }
        }
    }
}

int32_t MapShapeMasks::MaskIndex(int32_t shape, int32_t rotation)
{
    int32_t base = 0;
    int32_t turn = rotation & 3;
    if (shape >= 1 && shape <= 8) {
        base = shape - 1;
    } else if (shape == 9) {
        turn = (rotation + 1) & 3;
    } else if (shape == 10) {
        turn = (rotation - 1) & 3;
    } else if (shape == 11) {
        base = 7;
        turn = (rotation - 1) & 3;
    } else {
        return -1;
    }
    return base + 8 * turn;
}

const vmk::vector<uint8_t>& MapShapeMasks::GetMask(int32_t index) const
{
    if (index < 0 || uint64_t(index) >= m_masks.size()) {
        return g_noMask;
    }
    return m_masks[uint64_t(index)];
}

void MapShapeMasks::Draw(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t colour0,
                         uint32_t colour1, int32_t shape, int32_t rotation, Pix2D& pix) const
{
    if (shape == 0 || m_masks.empty() || m_size <= 0) {
        return;
    }
    const int32_t index = MaskIndex(shape, rotation);
    if (index < 0) {
        return;
    }
    const vmk::vector<uint8_t>& mask = GetMask(index);
    const uint32_t alpha0 = colour0 >> 24;
    // A painted tile: one mask over the whole rectangle, inside the target,
    // the overlay opaque and the colour below either opaque (level 0) or
    // clear (upper levels). Then every pixel takes one of the two colours
    // or keeps its own, as FillRectPattern's blend would give, without its
    // per-pixel tests.
    if (width == m_size && height == m_size && colour1 >> 24 == 255 && (alpha0 == 255 || alpha0 == 0) &&
        left >= pix.GetClipLeft() && top >= pix.GetClipTop() && int64_t(left) + width <= pix.GetClipRight() &&
        int64_t(top) + height <= pix.GetClipBottom() && pix.GetPixels() != nullptr) {
        const uint64_t stride = uint64_t(pix.GetWidth());
        const uint64_t n = uint64_t(m_size);
        for (uint64_t row = 0; row < n; ++row) {
            const uint8_t* __restrict pMask = mask.data() + row * n;
            uint32_t* __restrict pOut = pix.GetPixels() + (uint64_t(top) + row) * stride + uint64_t(left);
            if (alpha0 == 255) {
                for (uint64_t i = 0; i < n; ++i) {
                    pOut[i] = pMask[i] != 0 ? colour1 : colour0;
                }
            } else {
                for (uint64_t i = 0; i < n; ++i) {
                    pOut[i] = pMask[i] != 0 ? colour1 : pOut[i];
                }
            }
        }
        return;
    }
    pix.FillRectPattern(left, top, width, height, colour0, colour1, mask, m_size, true);
}

} // namespace zun::tidemark
