#include "platform/opengles/eagl/GLContext.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "platform/opengles/eagl/GLLayer.h"
#include "platform/uikit/app/Video.h"
#include "platform/uikit/app/View.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace zun::platform {

namespace {

thread_local GLContext* t_pCurrent = nullptr;
// Created on first use on the main thread and kept for the process.
SDL_Window* g_pHelperWindow = nullptr;
// Serialises the EGL calls that make, bind and free worker contexts. They
// run a few times per worker, but at once on every worker, and the driver
// guards its own state with locks that thread checkers cannot see.
std::mutex g_workerMutex;

SDL_Window* HelperWindow()
{
    if (g_pHelperWindow == nullptr && this_thread::IsMainThread() && StartVideo()) {
        g_pHelperWindow = SDL_CreateWindow("gl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                           SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (g_pHelperWindow == nullptr) {
            fprintf(stderr, "gl: cannot create the helper window: %s\n", SDL_GetError());
        }
    }
    return g_pHelperWindow;
}

} // namespace

vmk::shared_ptr<GLContext> GLContext::Create(Api api, GLContext* pShareWith)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    SDL_Window* pHelper = HelperWindow();
    if (pHelper == nullptr) {
        return nullptr;
    }
    SDL_Window* pPreviousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext pPrevious = SDL_GL_GetCurrentContext();
    if (pShareWith != nullptr) {
        // Sharing is with whatever context is current at creation.
        SDL_GL_MakeCurrent(pHelper, pShareWith->m_pNative);
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, pShareWith != nullptr ? 1 : 0);
    SDL_GLContext pNative = SDL_GL_CreateContext(pHelper);
    if (pNative == nullptr) {
        fprintf(stderr, "gl: cannot create an OpenGL ES 3 context: %s\n", SDL_GetError());
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creation made the new context current: when the window system's
    // contexts are EGL contexts, this is where their display is learnt.
    EGLDisplay display = EGL_NO_DISPLAY;
    if (pNative != nullptr && eglGetCurrentContext() == static_cast<EGLContext>(pNative)) {
        display = eglGetCurrentDisplay();
    }
    // The thread keeps what it had.
    SDL_GL_MakeCurrent(pPrevious != nullptr ? pPreviousWindow : pHelper, pPrevious);
    if (pNative == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<GLContext> context(new GLContext(api, pNative));
    context->m_pDisplay = display != EGL_NO_DISPLAY ? display : nullptr;
    return context;
}

vmk::shared_ptr<GLContext> GLContext::CreateWorker(GLContext& shareWith)
{
    std::lock_guard<std::mutex> lock(g_workerMutex);
    EGLDisplay display = shareWith.m_pDisplay;
    if (display == nullptr) {
        fprintf(stderr, "gl: no worker contexts: the window system's contexts are not EGL contexts\n");
        return nullptr;
    }
    // The shared context's own configuration when it has pbuffers, else an
    // RGBA8 ES 3 pbuffer configuration of the same display.
    EGLint configId = 0;
    EGLConfig config = nullptr;
    EGLint count = 0;
    EGLint surfaceTypes = 0;
    if (eglQueryContext(display, static_cast<EGLContext>(shareWith.m_pNative), EGL_CONFIG_ID, &configId)) {
        const EGLint byId[] = {EGL_CONFIG_ID, configId, EGL_NONE};
        if (!eglChooseConfig(display, byId, &config, 1, &count) || count != 1 ||
            !eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &surfaceTypes) ||
            (surfaceTypes & EGL_PBUFFER_BIT) == 0) {
            config = nullptr;
        }
    }
    if (config == nullptr) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                 EGL_NONE};
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count != 1) {
            fprintf(stderr, "gl: no pbuffer configuration for a worker context (EGL error 0x%x)\n", eglGetError());
            return nullptr;
        }
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        fprintf(stderr, "gl: no OpenGL ES API for a worker context (EGL error 0x%x)\n", eglGetError());
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext native =
        eglCreateContext(display, config, static_cast<EGLContext>(shareWith.m_pNative), contextAttributes);
    if (native == EGL_NO_CONTEXT) {
        fprintf(stderr, "gl: cannot create a worker context (EGL error 0x%x)\n", eglGetError());
        return nullptr;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        fprintf(stderr, "gl: cannot create a worker context's pbuffer (EGL error 0x%x)\n", eglGetError());
        eglDestroyContext(display, native);
        return nullptr;
    }
    vmk::shared_ptr<GLContext> context(new GLContext(shareWith.m_api, native));
    context->m_pDisplay = display;
    context->m_pSurface = surface;
    return context;
}

GLContext::~GLContext()
{
    if (t_pCurrent == this) {
        SetCurrent(nullptr);
    }
    if (IsWorker()) {
        // EGL frees a context still current on another thread when that
        // thread lets it go.
        std::lock_guard<std::mutex> lock(g_workerMutex);
        eglDestroySurface(m_pDisplay, m_pSurface);
        eglDestroyContext(m_pDisplay, static_cast<EGLContext>(m_pNative));
        return;
    }
    SDL_GL_DeleteContext(m_pNative);
}

bool GLContext::SetCurrent(GLContext* pContext)
{
    // A worker context is made current past the window system, which must
    // not believe one of its own contexts is still current on this thread.
    if (t_pCurrent != nullptr && t_pCurrent->IsWorker()) {
        std::lock_guard<std::mutex> lock(g_workerMutex);
        eglMakeCurrent(t_pCurrent->m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_pCurrent = nullptr;
    }
    if (pContext == nullptr) {
        if (SDL_GL_GetCurrentContext() != nullptr) {
            SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        }
        t_pCurrent = nullptr;
        return true;
    }
    if (pContext->IsWorker()) {
        if (SDL_GL_GetCurrentContext() != nullptr) {
            SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        }
        std::lock_guard<std::mutex> lock(g_workerMutex);
        if (!eglBindAPI(EGL_OPENGL_ES_API) ||
            !eglMakeCurrent(pContext->m_pDisplay, pContext->m_pSurface, pContext->m_pSurface,
                            static_cast<EGLContext>(pContext->m_pNative))) {
            fprintf(stderr, "gl: cannot make the worker context current (EGL error 0x%x)\n", eglGetError());
            return false;
        }
        t_pCurrent = pContext;
        return true;
    }
    const GLLayer* pLayer = pContext->GetDrawableLayer();
    SDL_Window* pWindow = pLayer != nullptr ? pLayer->GetSystemWindow() : nullptr;
    if (pWindow == nullptr) {
        pWindow = HelperWindow();
    }
    if (pWindow == nullptr || SDL_GL_MakeCurrent(pWindow, pContext->m_pNative) != 0) {
        fprintf(stderr, "gl: cannot make the context current: %s\n", SDL_GetError());
        return false;
    }
    t_pCurrent = pContext;
    return true;
}

GLContext* GLContext::GetCurrent()
{
    return t_pCurrent;
}

bool GLContext::RenderbufferStorageFromDrawable(GLLayer& layer)
{
    SDL_Window* pWindow = layer.GetSystemWindow();
    if (pWindow == nullptr) {
        return false;
    }
    m_drawableView = layer.GetView().weak_from_this();
    if (t_pCurrent == this) {
        if (SDL_GL_MakeCurrent(pWindow, m_pNative) != 0) {
            fprintf(stderr, "gl: cannot draw to the window: %s\n", SDL_GetError());
            return false;
        }
        // Frames follow the display where a desktop shows them; headless
        // nothing waits.
        SDL_GL_SetSwapInterval(HasDesktop() ? 1 : 0);
        // The headless driver draws into a pbuffer, which a swap leaves
        // alone; a window's surface keeps its pixels only when EGL says so.
        EGLint behaviour = 0;
        const EGLDisplay display = eglGetCurrentDisplay();
        const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        m_keepsDrawable = std::strcmp(GetVideoDriverName(), "offscreen") == 0 ||
                          (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE &&
                           eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) == EGL_TRUE &&
                           behaviour == EGL_BUFFER_PRESERVED);
    }
    return true;
}

bool GLContext::PresentRenderbuffer()
{
    const GLLayer* pLayer = GetDrawableLayer();
    SDL_Window* pWindow = pLayer != nullptr ? pLayer->GetSystemWindow() : nullptr;
    if (pWindow == nullptr || t_pCurrent != this) {
        return false;
    }
    SDL_GL_SwapWindow(pWindow);
    return true;
}

bool GLContext::GetDrawableSize(int32_t& width, int32_t& height) const
{
    const GLLayer* pLayer = GetDrawableLayer();
    if (pLayer == nullptr) {
        width = 0;
        height = 0;
        return false;
    }
    return pLayer->GetDrawableSize(width, height);
}

std::string GLContext::GetDriverDescription()
{
    const auto text = [](GLenum name) {
        const GLubyte* pText = glGetString(name);
        return pText != nullptr ? std::string(reinterpret_cast<const char*>(pText)) : std::string();
    };
    return text(GL_RENDERER) + " / " + text(GL_VERSION);
}

void GLContext::ClearDrawable(int32_t width, int32_t height, float red, float green, float blue, float alpha)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::array<uint8_t, 4> GLContext::ReadDrawablePixel(int32_t x, int32_t y)
{
    std::array<uint8_t, 4> rgba{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

bool GLContext::NoErrorSinceLastCheck()
{
    return glGetError() == GL_NO_ERROR;
}

bool GLContext::HasDrawable() const
{
    return GetDrawableLayer() != nullptr;
}

GLLayer* GLContext::GetDrawableLayer() const
{
    const vmk::shared_ptr<View> view = m_drawableView.lock();
    if (!view) {
        return nullptr;
    }
    // The view's layer class made a GL layer: only such a layer was
    // attached.
    return static_cast<GLLayer*>(&view->GetLayer());
}

} // namespace zun::platform
