#include "libs/hal/render/OGL/GLUtils.h"

#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/hal/render/RenderDriverMessages.h"
#include "libs/vmk/Assert.h"

#include <cstring>

namespace zun {

namespace gl_detail {
std::atomic<GLCallObserver*> g_pCallObserver{nullptr};
} // namespace gl_detail

namespace {

std::atomic<GLDebugMessageHandler> g_debugMessageHandler{nullptr};
thread_local int t_expectedErrorScopes = 0;

void GL_APIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                const GLchar* message, const void* user)
{
    (void)source;
    (void)id;
    (void)severity;
    (void)length;
    (void)user;
    if (type != GL_DEBUG_TYPE_ERROR || t_expectedErrorScopes > 0) {
        return;
    }
    if (GLDebugMessageHandler handler = g_debugMessageHandler.load(std::memory_order_acquire)) {
        handler(message != nullptr ? message : "");
    }
}

} // namespace

void SetGLCallObserver(GLCallObserver* pObserver)
{
    gl_detail::g_pCallObserver.store(pObserver, std::memory_order_relaxed);
}

void CheckGLCall(const char* label)
{
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    const RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    if (pContext == nullptr || !pContext->IsDeferred() ||
        pContext->GetReadyState() != RenderContextReadyState::STATE_LOST || pContext->IsDeviceResetInProgress() ||
        strncmp(label, "glIs", 4) == 0) {
        return;
    }
    ZUN_FAIL("GL calls are being submitted while ReadyState is STATE_LOST - this will crash when backgrounding the "
             "app on iOS");
}

void GetGLString(uint32_t name, vmk::string& text)
{
    const GLubyte* pText = ZUN_GL(glGetString(name));
    CheckGLCall("glGetString");
    if (pText != nullptr) {
        text = reinterpret_cast<const char*>(pText);
    }
}

void SetGLDebugMessageHandler(GLDebugMessageHandler handler)
{
    g_debugMessageHandler.store(handler, std::memory_order_release);
}

void SetRenderDriverErrorHandler(RenderDriverErrorHandler handler)
{
    SetGLDebugMessageHandler(handler);
}

GLDebugMessageHandler GetGLDebugMessageHandler()
{
    return g_debugMessageHandler.load(std::memory_order_acquire);
}

void InstallGLDebugOutput()
{
    if (GetGLDebugMessageHandler() == nullptr || !HasGLExtension("GL_KHR_debug")) {
        return;
    }
    ZUN_GL(glDebugMessageCallback(OnDebugMessage, nullptr));
    CheckGLCall("glDebugMessageCallback");
    ZUN_GL(glEnable(GL_DEBUG_OUTPUT));
    CheckGLCall("glEnable GL_DEBUG_OUTPUT");
    ZUN_GL(glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS));
    CheckGLCall("glEnable GL_DEBUG_OUTPUT_SYNCHRONOUS");
}

GLExpectedErrorScope::GLExpectedErrorScope()
{
    ++t_expectedErrorScopes;
}

GLExpectedErrorScope::~GLExpectedErrorScope()
{
    --t_expectedErrorScopes;
}

} // namespace zun
