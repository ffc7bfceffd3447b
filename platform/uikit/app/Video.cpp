#include "platform/uikit/app/Video.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zun::platform {

namespace {

enum class VideoState { NotTried, Started, Failed };

VideoState g_videoState = VideoState::NotTried;

bool IsSet(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0';
}

void SetContextAttributes()
{
    // OpenGL ES 3.0 runs every ES 2 program as well; the drawable is RGBA8
    // with depth and stencil.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

} // namespace

bool StartVideo()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (g_videoState != VideoState::NotTried) {
        return g_videoState == VideoState::Started;
    }
    g_videoState = VideoState::Failed;
    // Signals keep their usual meaning; the engine's crash handler owns the
    // fatal ones.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches and the mouse are told apart by the application, which turns
    // the mouse into a touch itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A closed window asks the application (its quit event) instead of
    // ending the run at once.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "video: cannot start the window system: %s\n", SDL_GetError());
        return false;
    }
    // Never unloaded: the driver keeps process-wide state that must not be
    // torn down under live windows or contexts.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        fprintf(stderr, "video: cannot load the OpenGL ES library: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SetContextAttributes();
    // Text arrives as text events alongside the key events, whichever view
    // has the keys.
    SDL_StartTextInput();
    g_videoState = VideoState::Started;
    return true;
}

bool IsVideoStarted()
{
    return g_videoState == VideoState::Started;
}

const char* GetVideoDriverName()
{
    if (!IsVideoStarted()) {
        return "";
    }
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "";
}

bool HasDesktop()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
        return false;
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

} // namespace zun::platform
