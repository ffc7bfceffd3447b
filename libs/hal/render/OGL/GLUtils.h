#pragma once
// How the backend calls OpenGL ES.
//
// Every GL call goes through ZUN_GL and is followed by CheckGLCall with a
// label:
//
//     ZUN_GL(glViewport(x, y, width, height));
//     CheckGLCall("glViewport");
//
// ZUN_GL is a thin wrapper: it evaluates the call as written and, when a
// GLCallObserver is installed (tests), first shows it the call's text. That
// is how tests count the calls the state cache makes.
//
// CheckGLCall never reads glGetError (that would stall the driver). GL
// errors are caught by the driver's debug output instead: with a
// GLDebugMessageHandler installed (test builds), every context the backend
// makes reports GL errors to it synchronously. Probes that expect errors
// hold a GLExpectedErrorScope.

#include "libs/vmk/Containers.h"

#include <atomic>
#include <cstdint>

namespace zun {

class GLCallObserver {
public:
    // `callText` is the call as written in the source, "glViewport(x, y, ...)".
    virtual void OnGLCall(const char* callText) = 0;

protected:
    ~GLCallObserver() = default;
};

namespace gl_detail {
extern std::atomic<GLCallObserver*> g_pCallObserver;
inline void NoteCall(const char* callText)
{
    if (GLCallObserver* pObserver = g_pCallObserver.load(std::memory_order_relaxed)) [[unlikely]] {
        pObserver->OnGLCall(callText);
    }
}
} // namespace gl_detail

// Null removes the observer. Install and remove it on the render thread.
void SetGLCallObserver(GLCallObserver* pObserver);

// The check after every GL call: GL work must not reach a deferred
// render-thread context while it is lost, outside a device reset (the
// platform kills applications that draw in the background). Contexts here
// are immediate, for which the check has nothing to do; labels beginning
// with "glIs" are always allowed.
void CheckGLCall(const char* label);

// glGetString copied into `text`; left unchanged when GL answers null.
void GetGLString(uint32_t name, vmk::string& text);

// Receives the message of every GL error the driver reports.
using GLDebugMessageHandler = void (*)(const char* message);
// Installed before contexts are made; null removes it.
void SetGLDebugMessageHandler(GLDebugMessageHandler handler);
GLDebugMessageHandler GetGLDebugMessageHandler();
// Called by the backend right after it makes a new GL context current:
// with a handler installed and the context offering GL_KHR_debug, routes
// the context's error messages to the handler, synchronously.
void InstallGLDebugOutput();

// While one exists on a thread, GL errors of that thread are expected (the
// capability probes) and not handed to the handler.
class GLExpectedErrorScope {
public:
    GLExpectedErrorScope();
    ~GLExpectedErrorScope();
    GLExpectedErrorScope(const GLExpectedErrorScope&) = delete;
    GLExpectedErrorScope& operator=(const GLExpectedErrorScope&) = delete;
};

} // namespace zun

#define ZUN_GL(call) (::zun::gl_detail::NoteCall(#call), call)
