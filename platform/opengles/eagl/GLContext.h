#pragma once
// Stand-in for the platform's GL context object over SDL and EGL: an OpenGL
// ES 3.0 context from the system's driver (Mesa here), whatever API is asked
// for, since ES 3 runs every ES 2 program.
//
// The drawable: where the phone gives a renderbuffer the storage of a layer,
// here the layer's storage is its window's default framebuffer (GL name 0).
// RenderbufferStorageFromDrawable attaches the context to that window, so
// that while the context is current, framebuffer 0 is the window, and
// PresentRenderbuffer swaps the window's buffers. Without a drawable a
// context is made current on a hidden helper window of the process, which
// one thread at a time may use: contexts of other threads need a drawable of
// their own (this window system offers no surfaceless contexts everywhere).
//
// Contexts are created on the main thread (the window system's rule);
// SetCurrent works on any thread for a context not current elsewhere.
//
// Worker contexts (CreateWorker) are the exception: a shared context with a
// 1 x 1 EGL pbuffer surface of its own, made straight through EGL on the
// display and configuration of the context it shares with, so that it can be
// created, made current and destroyed on any thread while the main context
// draws. They exist only where the window system's contexts are EGL
// contexts (the headless driver, and the desktop drivers where they use
// EGL); CreateWorker answers null elsewhere.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <string>

namespace zun::platform {

class GLLayer;
class View;

class GLContext {
public:
    enum class Api : int32_t { OPENGLES2 = 2, OPENGLES3 = 3 };

    // Null when the driver refuses (no video layer, no ES 3 context). With
    // `pShareWith` the two contexts share their objects.
    static vmk::shared_ptr<GLContext> Create(Api api, GLContext* pShareWith = nullptr);
    // Any thread: a context sharing `shareWith`'s objects on a pbuffer
    // surface of its own. Null when the shared context is no EGL context or
    // EGL refuses; the reason is printed.
    static vmk::shared_ptr<GLContext> CreateWorker(GLContext& shareWith);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    Api GetApi() const { return m_api; }

    // Makes the context current on the calling thread, on its drawable when
    // it has one. Null leaves the thread without a context.
    static bool SetCurrent(GLContext* pContext);
    static GLContext* GetCurrent();

    // Attaches the layer's window as the drawable and, when this context is
    // current on the calling thread, draws there from now on. False when
    // the layer's view is in no window.
    bool RenderbufferStorageFromDrawable(GLLayer& layer);
    // Swaps the drawable's buffers; the context must be current. False
    // without a drawable.
    bool PresentRenderbuffer();
    // Whether the drawable still holds its pixels after PresentRenderbuffer
    // (the phone's retained backing), so that a frame may redraw only what
    // changed: the headless driver's drawable is a pbuffer, which a present
    // leaves alone; a window's only when EGL says its swaps preserve it.
    // Learnt when the drawable is attached; false without one.
    bool KeepsDrawableAfterPresent() const { return m_keepsDrawable && HasDrawable(); }
    // The drawable's pixel size; false without one.
    bool GetDrawableSize(int32_t& width, int32_t& height) const;
    bool HasDrawable() const;
    bool IsWorker() const { return m_pSurface != nullptr; }

    // For probes and tests that draw without the render device, on the
    // calling thread's current context: the driver's "renderer / version";
    // the whole drawable (framebuffer 0) cleared to a colour; one RGBA
    // pixel of the drawable (rows counted from the bottom); and whether GL
    // reported no error since the last such question.
    static std::string GetDriverDescription();
    static void ClearDrawable(int32_t width, int32_t height, float red, float green, float blue, float alpha);
    static std::array<uint8_t, 4> ReadDrawablePixel(int32_t x, int32_t y);
    static bool NoErrorSinceLastCheck();

private:
    GLContext(Api api, void* pNative) : m_api(api), m_pNative(pNative) {}

    GLLayer* GetDrawableLayer() const;

    Api m_api;
    void* m_pNative;
    // The EGL display of an EGL context (null otherwise), and a worker
    // context's pbuffer surface.
    void* m_pDisplay = nullptr;
    void* m_pSurface = nullptr;
    // The drawable's view, kept weakly: the view owns the layer.
    vmk::weak_ptr<View> m_drawableView;
    bool m_keepsDrawable = false;
};

} // namespace zun::platform
