#pragma once
// Stand-in for the layer whose storage a GL context draws into: here the
// default framebuffer (GL name 0) of the system window that shows the
// layer's view. The drawable properties are recorded; the window system
// fixes the real format (RGBA8 with depth and stencil, not retained).

#include "platform/uikit/app/Layer.h"

#include <cstdint>

struct SDL_Window;

namespace zun::platform {

enum class DrawableColorFormat : int32_t { RGBA8 = 0, RGB565 = 1 };

class GLLayer : public Layer {
public:
    explicit GLLayer(View& view) : Layer(view) {}

    void SetDrawableProperties(bool retainedBacking, DrawableColorFormat colorFormat)
    {
        m_retainedBacking = retainedBacking;
        m_colorFormat = colorFormat;
    }
    bool IsRetainedBacking() const { return m_retainedBacking; }
    DrawableColorFormat GetColorFormat() const { return m_colorFormat; }

    // The system window behind the layer: that of the window whose root view
    // is (or holds) the layer's view; null outside a window.
    SDL_Window* GetSystemWindow() const;
    // The drawable's size in pixels; false, with 0 x 0, outside a window.
    bool GetDrawableSize(int32_t& width, int32_t& height) const;

private:
    bool m_retainedBacking = false;
    DrawableColorFormat m_colorFormat = DrawableColorFormat::RGBA8;
};

} // namespace zun::platform
