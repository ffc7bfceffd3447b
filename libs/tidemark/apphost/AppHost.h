#pragma once
// What the ported client and its render core need of the application that
// hosts them: the window, the main loop's frame-rate caps and the keyboard.
// The application implements it and hands it in (the render core and the
// game shell take it at construction or set-up; the platform services find
// the process-wide one), so this library never sees the application's
// classes.

#include <cstdint>

namespace zun {
class Window;
}

namespace zun::tidemark {

class AppHost {
public:
    // The application's window, or null (main thread).
    virtual Window* GetHostWindow() = 0;
    // Both frame-rate caps of the main loop, in frames per second.
    virtual void SetHostFrameRateCaps(uint32_t active, uint32_t inactive) = 0;
    // Puts the keyboard away on the main thread: at once there, queued for
    // it from any other thread.
    virtual void StopTextInputOnMainThread() = 0;

protected:
    ~AppHost() = default;
};

// The process-wide host: set by the application while it lives and cleared
// before it goes; null while there is none. Any thread may read it.
AppHost* GetAppHost();
void SetAppHost(AppHost* pHost);

} // namespace zun::tidemark
