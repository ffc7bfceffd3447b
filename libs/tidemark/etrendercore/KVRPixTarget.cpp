#include "libs/tidemark/etrendercore/KVRPixTarget.h"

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

void KVRPixTarget::Flip()
{
    const SharedPixels& shown = m_targets[m_current];
    m_current ^= 1u;
    SharedPixels& next = m_targets[m_current];
    if (shown && next && next->size() == shown->size()) {
        std::memcpy(next->data(), shown->data(), shown->size() * sizeof(uint32_t));
    }
    m_shownHandedOver = true;
}

bool KVRPixTarget::IsCurrentAsShown() const
{
    const SharedPixels& current = m_targets[m_current];
    const SharedPixels& shown = m_targets[m_current ^ 1u];
    if (!m_shownHandedOver || !current || !shown || current->size() != shown->size()) {
        return false;
    }
    return std::memcmp(current->data(), shown->data(), current->size() * sizeof(uint32_t)) == 0;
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
