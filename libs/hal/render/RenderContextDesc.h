#pragma once
// The description a render context is created and reset from. The GL view
// writes the drawable size and itself into it (OpenGLView::UpdateDrawableSize).

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class OpenGLView;

struct RenderContextDesc {
    // Drawable size in pixels.
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    // Forwarded to the context's option word; no effect on this backend.
    int32_t m_Option = 0;
    // On this platform the drawable is the window's default framebuffer,
    // which always has a 24-bit depth and an 8-bit stencil buffer; the two
    // fields are still checked (stencil 0 or 8).
    bool m_DepthBuffer = false;
    uint8_t m_StencilBufferBits = 8;
    // A worker context sharing the main context's objects, without drawable.
    bool m_SecondaryContext = false;
    // A context that records work of other threads for a render thread.
    // Deferred contexts are not built: the application clears this flag
    // before creating its contexts, and RenderDevice::CreateRenderContexts
    // refuses a description that still has it.
    bool m_DeferredContext = true;
    vmk::shared_ptr<OpenGLView> m_OpenGLView;
};

} // namespace zun
