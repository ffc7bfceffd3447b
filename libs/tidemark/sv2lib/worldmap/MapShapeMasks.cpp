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

// An n x n tile through a pixel-wide mask into rows `stride` pixels apart:
// the overlay colour where the mask is set, elsewhere the colour below
// (level 0) or the pixel as it is (upper levels). A constant size lets the
// compiler unroll and vectorise the rows.
template <int32_t N, bool KEEP_BELOW>
void FillTile(const uint32_t* __restrict pMask, uint32_t* __restrict pOut, uint64_t stride, uint32_t below,
              uint32_t overlay)
{
    for (int32_t row = 0; row < N; ++row) {
        for (int32_t i = 0; i < N; ++i) {
            const uint32_t m = pMask[i];
            pOut[i] = (m & overlay) | (~m & (KEEP_BELOW ? pOut[i] : below));
        }
        pMask += N;
        pOut += stride;
    }
}

template <bool KEEP_BELOW>
void FillTileOfSize(int32_t n, const uint32_t* pMask, uint32_t* pOut, uint64_t stride, uint32_t below,
                    uint32_t overlay)
{
    switch (n) {
    case 1: FillTile<1, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    case 2: FillTile<2, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    case 3: FillTile<3, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    case 4: FillTile<4, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    case 5: FillTile<5, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    case 6: FillTile<6, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    case 7: FillTile<7, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    case 8: FillTile<8, KEEP_BELOW>(pMask, pOut, stride, below, overlay); return;
    default: break;
    }
    for (int32_t row = 0; row < n; ++row) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t m = pMask[i];
            pOut[i] = (m & overlay) | (~m & (KEEP_BELOW ? pOut[i] : below));
        }
        pMask += n;
        pOut += stride;
    }
}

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
    m_pixelMasks.resize(MASK_COUNT);
    for (int32_t index = 0; index < MASK_COUNT; ++index) {
        const vmk::vector<uint8_t>& mask = m_masks[uint64_t(index)];
        vmk::vector<uint32_t>& pixels = m_pixelMasks[uint64_t(index)];
        pixels.resize(mask.size());
        for (uint64_t i = 0; i < mask.size(); ++i) {
            pixels[i] = mask[i] != 0 ? 0xffffffffu : 0u;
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

void MapShapeMasks::FillTile(int32_t index, uint32_t* pOut, uint64_t stride, uint32_t below, uint32_t overlay,
                             bool keepBelow) const
{
    if (index < 0 || uint64_t(index) >= m_pixelMasks.size()) {
        return;
    }
    const uint32_t* pMask = m_pixelMasks[uint64_t(index)].data();
    if (keepBelow) {
        FillTileOfSize<true>(m_size, pMask, pOut, stride, below, overlay);
    } else {
        FillTileOfSize<false>(m_size, pMask, pOut, stride, below, overlay);
    }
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
        FillTile(index, pix.GetPixels() + uint64_t(top) * stride + uint64_t(left), stride, colour0, colour1,
                 alpha0 == 0);
        return;
    }
    pix.FillRectPattern(left, top, width, height, colour0, colour1, mask, m_size, true);
}

} // namespace zun::tidemark
