#include "projects/etclient/debug/ConsolePane.h"

#include "libs/tidemark/quorl3/graphics/Pix2D.h"

#include <algorithm>
#include <cmath>

namespace zun {

bool ConsolePane::SetOuter(const ConsoleRect& outer)
{
    if (outer == m_outer) {
        return false;
    }
    m_outer = outer;
    ComputeInner();
    ComputeThumb();
    return true;
}

void ConsolePane::ComputeInner()
{
    const int32_t left = (m_borderLeft ? 1 : 0) + m_padLeft;
    const int32_t top = (m_borderTop ? 1 : 0) + m_padTop;
    const int32_t right = (m_borderRight ? 1 : 0) + m_padRight;
    const int32_t bottom = (m_borderBottom ? 1 : 0) + m_padBottom;
    m_inner.x = m_outer.x + left;
    m_inner.y = m_outer.y + top;
    m_inner.width = std::max(0, m_outer.width - left - right);
    m_inner.height = std::max(0, m_outer.height - top - bottom);
}

void ConsolePane::ComputeThumb()
{
    if (!m_visible) {
        m_thumb = {m_inner.x, m_inner.y, 0, 0};
        return;
    }
    const int32_t length = int32_t(std::lround(double(m_thumbLength) * m_inner.height));
    m_thumb.x = m_inner.x;
    m_thumb.width = m_inner.width;
    m_thumb.height = length;
    m_thumb.y = m_inner.y + int32_t(std::lround(double(m_thumbPosition) * (m_inner.height - length)));
}

void ConsolePane::DrawFrame(tidemark::Pix2D& target, int32_t alpha) const
{
    ConsoleRect box = m_outer;
    if (m_borderLeft && box.width > 0) {
        target.FillRectAlpha(box.x, box.y, 1, box.height, m_borderColour, alpha);
        ++box.x;
        --box.width;
    }
    if (m_borderTop && box.height > 0) {
        target.FillRectAlpha(box.x, box.y, box.width, 1, m_borderColour, alpha);
        ++box.y;
        --box.height;
    }
    if (m_borderRight && box.width > 0) {
        target.FillRectAlpha(box.x + box.width - 1, box.y, 1, box.height, m_borderColour, alpha);
        --box.width;
    }
    if (m_borderBottom && box.height > 0) {
        target.FillRectAlpha(box.x, box.y + box.height - 1, box.width, 1, m_borderColour, alpha);
        --box.height;
    }
    if (m_drawBackground && box.width > 0 && box.height > 0) {
        target.FillRectAlpha(box.x, box.y, box.width, box.height, m_background, alpha);
    }
}

} // namespace zun
