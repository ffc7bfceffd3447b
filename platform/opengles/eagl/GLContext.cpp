#include "platform/opengles/eagl/GLContext.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "platform/opengles/eagl/GLLayer.h"
#include "platform/uikit/app/Video.h"
#include "platform/uikit/app/View.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace zun::platform {

namespace {

thread_local GLContext* t_pCurrent = nullptr;
// Created on first use on the main thread and kept for the process.
SDL_Window* g_pHelperWindow = nullptr;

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
    // Creation made the new context current; the thread keeps what it had.
    SDL_GL_MakeCurrent(pPrevious != nullptr ? pPreviousWindow : pHelper, pPrevious);
    if (pNative == nullptr) {
        return nullptr;
    }
    return vmk::shared_ptr<GLContext>(new GLContext(api, pNative));
}

GLContext::~GLContext()
{
    if (t_pCurrent == this) {
        SetCurrent(nullptr);
    }
    SDL_GL_DeleteContext(m_pNative);
}

bool GLContext::SetCurrent(GLContext* pContext)
{
    if (pContext == nullptr) {
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
        t_pCurrent = nullptr;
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
