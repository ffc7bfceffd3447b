// The redraw marks of the screen-rectangle table.

#include "projects/etclient/Client.h"

namespace zun {

namespace {

bool ScreenRectsOverlap(int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by, int32_t bw,
                        int32_t bh)
{
    return int64_t(ax) < int64_t(bx) + bw && int64_t(bx) < int64_t(ax) + aw && int64_t(ay) < int64_t(by) + bh &&
           int64_t(by) < int64_t(ay) + ah;
}

} // namespace

void Client::InvalidateScreenRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ScreenRects& rects = m_drawing.GetScreenRects();
    for (int32_t i = 0; i < rects.m_count && i < MAX_SCREEN_RECTS; ++i) {
        if (ScreenRectsOverlap(x, y, width, height, rects.m_x[i], rects.m_y[i], rects.m_width[i], rects.m_height[i])) {
            rects.m_redrawRequested[i] = 1;
        }
    }
}

void Client::MarkScreenRectDrawn(int32_t x, int32_t y, int32_t width, int32_t height)
{
    ScreenRects& rects = m_drawing.GetScreenRects();
    for (int32_t i = 0; i < rects.m_count && i < MAX_SCREEN_RECTS; ++i) {
        if (ScreenRectsOverlap(x, y, width, height, rects.m_x[i], rects.m_y[i], rects.m_width[i], rects.m_height[i])) {
            rects.m_drawnThisFrame[i] = 1;
        }
    }
}

} // namespace zun
