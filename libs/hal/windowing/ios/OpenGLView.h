#pragma once
// The view the game draws into and touches: its backing view is the root
// view of the application's window, and the backing view's GL layer is the
// drawable of the render context (the window's default framebuffer). The
// view's frame is in the window's units; times the content scale factor it
// gives the drawable's pixels. Made with vmk::make_shared, so that it can
// hand out shared pointers to itself. Main thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace platform {
class GLLayer;
}

class InputHAL;
class OpenGLViewBacking;
class Window;

class OpenGLView : public vmk::enable_shared_from_this<OpenGLView> {
public:
    // Touches and keys go to `pInput` (none: they are ignored). The backing
    // view takes the window's content scale factor.
    OpenGLView(Window* pWindow, InputHAL* pInput, float x, float y, float width, float height);
    virtual ~OpenGLView();

    OpenGLView(const OpenGLView&) = delete;
    OpenGLView& operator=(const OpenGLView&) = delete;

    // The backing view's frame size.
    void GetSize(float* pWidth, float* pHeight) const;

    // The drawable's pixel size, from the frame and the content scale factor
    // (a float multiply, truncated), and this view go into a render context
    // description; false when the description already had both.
    bool UpdateDrawableSize(uint32_t& width, uint32_t& height, vmk::shared_ptr<OpenGLView>& view);
    // The same on a description with the fields m_Width, m_Height and
    // m_OpenGLView.
    template <class Desc>
    bool UpdateDrawableSize(Desc& desc)
    {
        return UpdateDrawableSize(desc.m_Width, desc.m_Height, desc.m_OpenGLView);
    }

    Window* GetWindow() const { return m_pWindow; }
    InputHAL* GetInput() const { return m_pInput; }
    const vmk::shared_ptr<OpenGLViewBacking>& GetBacking() const { return m_backing; }
    // The drawable's layer: a GL context's RenderbufferStorageFromDrawable
    // takes it.
    platform::GLLayer& GetLayer() const;

private:
    Window* m_pWindow;
    InputHAL* m_pInput;
    vmk::shared_ptr<OpenGLViewBacking> m_backing;
};

} // namespace zun
