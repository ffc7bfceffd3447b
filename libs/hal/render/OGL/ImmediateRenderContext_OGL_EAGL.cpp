// The platform half of the immediate context: its GL context, the drawable
// on the GL view's layer, presenting, and rebuilding both after a loss.

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/vmk/Assert.h"
#include "platform/opengles/eagl/GLContext.h"

namespace zun {

bool ImmediateRenderContext::CreateGLContext()
{
    if (m_Desc.m_SecondaryContext) {
        // A worker's context: made on the worker, on a surface of its own.
        RenderContext* renderContext = RenderDevice::Instance().GetRenderThreadRenderContext();
        ZUN_ASSERT(renderContext);
        platform::GLContext* pShareWith = renderContext->GetImmediateContext().GetGLContext();
        ZUN_ASSERT(pShareWith != nullptr);
        m_glContext = platform::GLContext::CreateWorker(*pShareWith);
    } else {
        // The platform makes window contexts on the main thread only, so a
        // main context initialised elsewhere has no way to reach its
        // drawable.
        ZUN_ASSERT_MSG(this_thread::IsMainThread(), "Render contexts are created on the main thread");
        m_glContext = platform::GLContext::Create(platform::GLContext::Api::OPENGLES2);
    }
    if (!m_glContext) {
        return false;
    }
    if (!platform::GLContext::SetCurrent(m_glContext.get())) {
        ZUN_FAIL_NO_MESSAGE();
    }
    InstallGLDebugOutput();
    return m_Desc.m_SecondaryContext || CreateDrawable();
}

bool ImmediateRenderContext::CreateDrawable()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT_MSG(m_Desc.m_OpenGLView.get() != nullptr, "m_data != nullptr");
    platform::GLLayer& layer = m_Desc.m_OpenGLView->GetLayer();
    // The layer's storage is its window's default framebuffer: there is no
    // framebuffer or colour renderbuffer of our own, and the window already
    // has 24-bit depth and 8-bit stencil.
    m_frameBuffer = 0;
    m_colourRenderbuffer = 0;
    const RenderContextDesc& desc = m_Desc;
    if (desc.m_StencilBufferBits != 0) {
        ZUN_ASSERT(desc.m_StencilBufferBits == 8);
    }
    // A view in no window has no layer to draw into.
    return m_glContext->RenderbufferStorageFromDrawable(layer);
}

void ImmediateRenderContext::ReleaseGLContext()
{
    m_glContext = nullptr;
}

void ImmediateRenderContext::Present()
{
    ZUN_ASSERT(IsLocked());
    AssertContextThread();
    if (m_glContext && m_glContext->PresentRenderbuffer()) {
        return;
    }
    // The drawable is gone: rebuild the context from its description. The
    // context draws on the main thread, so the repair runs at once.
    ZUN_ASSERT(this_thread::IsMainThread());
    RenderContext* pRenderContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    if (pRenderContext != nullptr) {
        pRenderContext->Reset(pRenderContext->GetDesc());
    }
}

bool ImmediateRenderContext::KeepsDrawableAfterPresent() const
{
    return m_glContext && m_glContext->KeepsDrawableAfterPresent();
}

bool ImmediateRenderContext::Reset()
{
    AssertContextThread();
    m_StateCache.Reset(true);
    ReleaseGLContext();
    if (!CreateGLContext()) {
        ReleaseGLContext();
        return false;
    }
    const CommonRenderStates& states = CommonRenderStates::Instance();
    SetDepthStencilState(&states.GetDefaultDepthStencilState());
    SetRasterState(&states.GetDefaultRasterState());
    SetBlendState(&states.GetDefaultBlendState());
    SetReadyState(RenderContextReadyState::STATE_READY);
    return true;
}

void ImmediateRenderContext::Shutdown()
{
    AssertContextThread();
    SetReadyState(RenderContextReadyState::STATE_LOST);
    m_StateCache.Reset(true);
    ReleaseGLContext();
}

void ImmediateRenderContext::ReplaceView(const vmk::shared_ptr<OpenGLView>& view)
{
    (void)view;
    ZUN_FAIL_NO_MESSAGE();
}

} // namespace zun
