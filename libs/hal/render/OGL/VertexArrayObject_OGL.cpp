#include "libs/hal/render/VertexArrayObject.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

namespace zun::render {

void VertexArrayObject::Create(ImmediateRenderContext& immediateContext)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    ZUN_ASSERT(immediateContext.IsContextThread());
    GLuint name = 0;
    ZUN_GL(glGenVertexArrays(1, &name));
    CheckGLCall("glGenVertexArrays");
    m_name = name;
    ZUN_GL(glBindVertexArray(m_name));
    CheckGLCall("glBindVertexArray");
    m_contextResetId.Update();
    Bind(immediateContext);
}

void VertexArrayObject::Bind(ImmediateRenderContext& immediateContext)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    ZUN_ASSERT(immediateContext.IsContextThread());
    ZUN_ASSERT(IsValid());
    m_lastUsedTime = FrameClock::Get().GetElapsedSeconds();
    immediateContext.BindVertexArray(m_name);
}

void VertexArrayObject::Destroy()
{
    if (m_name == 0) {
        return;
    }
    RenderDevice& device = RenderDevice::Instance();
    ZUN_ASSERT(device.IsRenderThread());
    const bool isVertexArray = ZUN_GL(glIsVertexArray(m_name)) == GL_TRUE;
    CheckGLCall("glIsVertexArray");
    if (isVertexArray) {
        RenderContext* pContext = device.GetCurrentThreadRenderContext();
        ZUN_ASSERT(pContext != nullptr && pContext->IsContextThread());
        ImmediateRenderContext& immediate = pContext->GetImmediateContext();
        // The default object (name 1) is what others fall back to.
        if (immediate.GetStateCache().m_VAO == m_name && m_name != 1) {
            immediate.BindVertexArray(immediate.GetDefaultVAO().GetNativeVAO());
        }
    }
    const GLuint name = m_name;
    ZUN_GL(glDeleteVertexArrays(1, &name));
    CheckGLCall("glDeleteVertexArrays");
    m_name = 0;
}

} // namespace zun::render
