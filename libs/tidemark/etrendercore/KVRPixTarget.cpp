#include "libs/tidemark/etrendercore/KVRPixTarget.h"

#include "libs/vmk/Assert.h"
#include "libs/vmk/DebugChecks.h"

#include <algorithm>
#include <cstring>

namespace zun::tidemark {

void KVRPixTarget::SetCanvasSize(int32_t width, int32_t height)
{
    m_canvasWidth = std::max(width, 0);
    m_canvasHeight = std::max(height, 0);
    const uint64_t count = uint64_t(m_canvasWidth) * uint64_t(m_canvasHeight);
    m_targets[0] = MakeSharedPixels(count);
    m_targets[1] = MakeSharedPixels(count);
    // New targets are all 0.
    const size_t bands = size_t((int64_t(m_canvasHeight) + BAND_HEIGHT - 1) / BAND_HEIGHT);
    m_zeroBands[0].assign(bands, uint8_t(1));
    m_zeroBands[1].assign(bands, uint8_t(1));
    m_current = 0;
    m_shownHandedOver = false;
}

void KVRPixTarget::SetScreenSize(int32_t width, int32_t height)
{
    m_screenWidth = std::max(width, 0);
    m_screenHeight = std::max(height, 0);
}

void KVRPixTarget::SetCanvasOffset(int32_t x, int32_t y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void KVRPixTarget::Flip(const std::vector<ETCanvasRect>* pChanges)
{
    const SharedPixels& shown = m_targets[m_current];
    const uint32_t shownIndex = m_current;
    m_current ^= 1u;
    SharedPixels& next = m_targets[m_current];
    // The next target becomes a copy of the one handed over, or, without
    // one, holds what nothing tells.
    m_zeroBands[m_current] = m_zeroBands[shownIndex];
    if (!shown || !next || next->size() != shown->size()) {
        std::fill(m_zeroBands[m_current].begin(), m_zeroBands[m_current].end(), uint8_t(0));
    }
    if (shown && next && next->size() == shown->size()) {
        if (pChanges == nullptr || !m_shownHandedOver) {
            std::memcpy(next->data(), shown->data(), shown->size() * sizeof(uint32_t));
        } else {
            // The next target holds the frame before: it differs only there.
            const size_t width = size_t(m_canvasWidth);
            for (const ETCanvasRect& rect : *pChanges) {
                const size_t bytes = size_t(rect.m_right - rect.m_left) * sizeof(uint32_t);
                for (int32_t y = rect.m_top; y < rect.m_bottom; ++y) {
                    const size_t at = size_t(y) * width + size_t(rect.m_left);
                    std::memcpy(next->data() + at, shown->data() + at, bytes);
                }
            }
        }
    }
    m_shownHandedOver = true;
}

namespace {

// Whether `count` pixels are all 0: sixteen at a time, leaving at the first
// group with a pixel set (a band with anything drawn in it ends early).
bool KVRAllZero(const uint32_t* pPixels, size_t count)
{
    constexpr size_t GROUP = 16;
    size_t i = 0;
    for (; i + GROUP <= count; i += GROUP) {
        uint32_t any = 0;
        for (size_t j = 0; j < GROUP; ++j) {
            any |= pPixels[i + j];
        }
        if (any != 0) {
            return false;
        }
    }
    for (; i < count; ++i) {
        if (pPixels[i] != 0) {
            return false;
        }
    }
    return true;
}

// Debug checks of the bands FindChanges trusts the 2D surface's write record
// for (rows [top, bottom) of a canvas `width` pixels wide): a band it takes
// as all 0 must be, and one it does not compare must equal the target handed
// over. Either failing means something wrote the canvas past the record (a
// pointer kept from an earlier frame), and its change would never be shown.
// Each first compares the band whole with memcmp, which the sanitizer builds
// run at full speed (a loop over the pixels cost them about 8 ns a pixel),
// and walks the pixels only to name the one that differs.
[[maybe_unused]] void KVRCheckBandZero(const uint32_t* pPixels, size_t width, size_t top, size_t bottom)
{
    // All 0 when the first pixel is and each equals the next.
    const uint32_t* pBand = pPixels + top * width;
    const size_t count = (bottom - top) * width;
    if (count == 0 || (pBand[0] == 0 && std::memcmp(pBand, pBand + 1, (count - 1) * sizeof(uint32_t)) == 0)) {
        return;
    }
    for (size_t i = top * width; i < bottom * width; ++i) {
        ZUN_ASSERT_MSG(pPixels[i] == 0,
                       "canvas band at rows %zu-%zu taken as all 0 without a look, but pixel (%zu, %zu) is "
                       "0x%08X: written past the 2D surface's write record (a pointer kept from an earlier frame?)",
                       top, bottom - 1, i % width, i / width, pPixels[i]);
    }
}

[[maybe_unused]] void KVRCheckBandSame(const uint32_t* pCurrent, const uint32_t* pShown, size_t width, size_t top,
                                       size_t bottom)
{
    const size_t first = top * width;
    if (std::memcmp(pCurrent + first, pShown + first, (bottom - top) * width * sizeof(uint32_t)) == 0) {
        return;
    }
    for (size_t i = first; i < bottom * width; ++i) {
        ZUN_ASSERT_MSG(pCurrent[i] == pShown[i],
                       "canvas band at rows %zu-%zu not compared (the write record says unchanged), but pixel "
                       "(%zu, %zu) is 0x%08X, was 0x%08X: written past the 2D surface's write record (a pointer "
                       "kept from an earlier frame?)",
                       top, bottom - 1, i % width, i / width, pCurrent[i], pShown[i]);
    }
}

} // namespace

bool KVRPixTarget::FindChanges(std::vector<ETCanvasRect>& changes, std::span<const uint8_t> record)
{
    changes.clear();
    const SharedPixels& current = m_targets[m_current];
    const SharedPixels& shown = m_targets[m_current ^ 1u];
    const size_t width = size_t(m_canvasWidth);
    const size_t height = size_t(m_canvasHeight);
    const size_t bandCount = (height + BAND_HEIGHT - 1) / BAND_HEIGHT;
    std::vector<uint8_t>& currentZero = m_zeroBands[m_current];
    const std::vector<uint8_t>& shownZero = m_zeroBands[m_current ^ 1u];
    const bool recorded = record.size() == bandCount && currentZero.size() == bandCount &&
                          shownZero.size() == bandCount;
    const auto stateOf = [&](size_t band) { return recorded ? record[band] : uint8_t(Pix2D::BAND_WRITTEN); };
    // Which bands of the current target are all 0: a kept band is as it
    // was, a cleared one is, a written one is looked at.
    const bool readable = current && current->size() >= width * height;
    currentZero.resize(bandCount, uint8_t(0));
    for (size_t band = 0; band < bandCount; ++band) {
        const uint8_t state = stateOf(band);
        if (state == Pix2D::BAND_CLEARED) {
            currentZero[band] = 1;
        } else if (state == Pix2D::BAND_WRITTEN) {
            const size_t top = band * BAND_HEIGHT;
            const size_t rows = std::min<size_t>(BAND_HEIGHT, height - top);
            currentZero[band] = readable && KVRAllZero(current->data() + top * width, rows * width) ? 1 : 0;
        }
        if constexpr (ZUN_DEBUG_CHECKS) {
            if (state != Pix2D::BAND_WRITTEN && readable && currentZero[band] != 0) {
                KVRCheckBandZero(current->data(), width, band * BAND_HEIGHT,
                                 std::min<size_t>((band + 1) * BAND_HEIGHT, height));
            }
        }
    }
    if (!m_shownHandedOver || !current || !shown || current->size() != shown->size() ||
        current->size() < width * height) {
        return false;
    }
    const uint32_t* pCurrent = current->data();
    const uint32_t* pShown = shown->data();
    const size_t blocks = (width + BLOCK_WIDTH - 1) / BLOCK_WIDTH;
    m_bandMarks.resize(blocks);
    // Past MAX_CHANGES rectangles only their bounds are kept.
    ETCanvasRect bounds{int32_t(width), int32_t(height), 0, 0};
    bool overflow = false;
    for (size_t top = 0; top < height; top += BAND_HEIGHT) {
        const size_t bottom = std::min(top + BAND_HEIGHT, height);
        // The current target was bound as a copy of the one handed over: a
        // band kept since is the same, and one only cleared is the same
        // where that one is all 0.
        const size_t band = top / BAND_HEIGHT;
        const uint8_t state = stateOf(band);
        if (state == Pix2D::BAND_KEPT || (state == Pix2D::BAND_CLEARED && shownZero[band] != 0)) {
            if constexpr (ZUN_DEBUG_CHECKS) {
                KVRCheckBandSame(pCurrent, pShown, width, top, bottom);
            }
            continue;
        }
        std::fill(m_bandMarks.begin(), m_bandMarks.end(), uint8_t(0));
        bool any = false;
        for (size_t y = top; y < bottom; ++y) {
            const size_t row = y * width;
            for (size_t block = 0; block < blocks; ++block) {
                if (m_bandMarks[block] != 0) {
                    continue;
                }
                const size_t left = block * BLOCK_WIDTH;
                const size_t count = std::min<size_t>(BLOCK_WIDTH, width - left);
                if (std::memcmp(pCurrent + row + left, pShown + row + left, count * sizeof(uint32_t)) != 0) {
                    m_bandMarks[block] = 1;
                    any = true;
                }
            }
        }
        for (size_t block = 0; any && block < blocks;) {
            if (m_bandMarks[block] == 0) {
                ++block;
                continue;
            }
            size_t end = block + 1;
            while (end < blocks && m_bandMarks[end] != 0) {
                ++end;
            }
            const ETCanvasRect run{int32_t(block * BLOCK_WIDTH), int32_t(top), int32_t(std::min(end * BLOCK_WIDTH, width)),
                                   int32_t(bottom)};
            block = end;
            bounds.m_left = std::min(bounds.m_left, run.m_left);
            bounds.m_top = std::min(bounds.m_top, run.m_top);
            bounds.m_right = std::max(bounds.m_right, run.m_right);
            bounds.m_bottom = std::max(bounds.m_bottom, run.m_bottom);
            if (overflow) {
                continue;
            }
            // A run that overlaps a rectangle reaching down to this band
            // extends it (one run a band: an extended one ends lower); any
            // other starts a rectangle.
            bool extended = false;
            for (ETCanvasRect& rect : changes) {
                if (rect.m_bottom == run.m_top && rect.m_left < run.m_right && run.m_left < rect.m_right) {
                    rect.m_left = std::min(rect.m_left, run.m_left);
                    rect.m_right = std::max(rect.m_right, run.m_right);
                    rect.m_bottom = run.m_bottom;
                    extended = true;
                    break;
                }
            }
            if (!extended) {
                changes.push_back(run);
                overflow = changes.size() > MAX_CHANGES;
            }
        }
    }
    if (overflow) {
        changes.assign(1, bounds);
    }
    return true;
}

int32_t KVRPixTarget::ScaleRounded(int64_t value, int64_t numerator, int64_t denominator)
{
    if (denominator <= 0 || numerator <= 0) {
        return 0;
    }
    // In 128 bits: a 33-bit offset difference times a 32-bit size, doubled,
    // does not fit in 64.
    const __int128 product = static_cast<__int128>(value) * numerator;
    const __int128 magnitude = product < 0 ? -product : product;
    const __int128 rounded = (2 * magnitude + denominator) / (2 * static_cast<__int128>(denominator));
    const __int128 result = product < 0 ? -rounded : rounded;
    return static_cast<int32_t>(std::clamp<__int128>(result, INT32_MIN, INT32_MAX));
}

void KVRPixTarget::ScreenToCanvas(int32_t screenX, int32_t screenY, int32_t& canvasX, int32_t& canvasY) const
{
    // A side with no screen size yet (nothing told the target its window)
    // maps one to one rather than every point to 0.
    canvasX = ScaleRounded(int64_t(screenX) - m_offsetX, m_canvasWidth, m_screenWidth > 0 ? m_screenWidth : m_canvasWidth);
    canvasY =
        ScaleRounded(int64_t(screenY) - m_offsetY, m_canvasHeight, m_screenHeight > 0 ? m_screenHeight : m_canvasHeight);
}

void KVRPixTarget::CanvasSizeToScreen(int32_t canvasX, int32_t canvasY, int32_t& screenX, int32_t& screenY) const
{
    screenX = ScaleRounded(canvasX, m_screenWidth > 0 ? m_screenWidth : m_canvasWidth, m_canvasWidth);
    screenY = ScaleRounded(canvasY, m_screenHeight > 0 ? m_screenHeight : m_canvasHeight, m_canvasHeight);
}

} // namespace zun::tidemark
