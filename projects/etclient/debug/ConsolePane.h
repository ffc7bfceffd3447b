#pragma once
// One of the developer console's three panes (output, input box, scroll
// bar): colours, borders and paddings, an outer rectangle and the inner one
// left inside the enabled borders and paddings; the scroll bar's thumb.
// The console lays the panes out and draws their content.

#include <cstdint>

namespace zun {

namespace tidemark {
class Pix2D;
} // namespace tidemark

struct ConsoleRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ConsoleRect&) const = default;
    bool Contains(int32_t px, int32_t py) const { return px >= x && py >= y && px <= x + width && py <= y + height; }
};

class ConsolePane {
public:
    uint32_t m_background = 0;
    uint32_t m_borderColour = 0;
    uint32_t m_foreground = 0;
    bool m_drawBackground = true;
    bool m_borderLeft = false;
    bool m_borderTop = false;
    bool m_borderRight = false;
    bool m_borderBottom = false;
    int32_t m_padLeft = 0;
    int32_t m_padTop = 0;
    int32_t m_padRight = 0;
    int32_t m_padBottom = 0;
    ConsoleRect m_outer;
    ConsoleRect m_inner;

    // The scroll bar's.
    bool m_visible = false;
    float m_thumbPosition = 0.0f;
    float m_thumbLength = 0.0f;
    ConsoleRect m_thumb;

    // Sets the outer rectangle; true when it changed (the inner one and the
    // thumb are then recomputed).
    bool SetOuter(const ConsoleRect& outer);
    void ComputeInner();
    // The thumb from its position and length (empty at the inner origin
    // while hidden).
    void ComputeThumb();
    // Borders (left, top, right, bottom, each narrowing the box by one
    // pixel) and the background, with `alpha`.
    void DrawFrame(tidemark::Pix2D& target, int32_t alpha) const;
};

} // namespace zun
