#pragma once
// Screen-space results of projecting bounds: a circle in pixels, and the
// vertical axis of a box with its half width.

#include <cstdint>

namespace zun {

struct ScreenCircle {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_radius = 0;
    bool m_valid = false;

    void Reset() { *this = ScreenCircle(); }
    // (x - cx)^2 + (y - cy)^2 <= (radius + margin)^2.
    bool Contains(int32_t x, int32_t y, int32_t margin) const
    {
        const int64_t dx = int64_t{x} - m_x;
        const int64_t dy = int64_t{y} - m_y;
        const int64_t reach = int64_t{m_radius} + margin;
        return dx * dx + dy * dy <= reach * reach;
    }
};

// Screen points of the centres of a box's bottom and top faces, and the half
// width that the box covers at the deeper of the two.
struct ScreenBoxAxis {
    float m_bottomX = 0.0f;
    float m_bottomY = 0.0f;
    float m_topX = 0.0f;
    float m_topY = 0.0f;
    float m_halfWidth = 0.0f;
    bool m_valid = false;

    void Reset() { *this = ScreenBoxAxis(); }
};

} // namespace zun
