#pragma once
// The window system underneath the platform stand-ins: SDL's video
// subsystem with the OpenGL ES library. SDL_VIDEODRIVER picks the driver
// ("x11", "wayland", "offscreen" for headless runs).

namespace zun::platform {

// Starts the video subsystem once per process, on the main thread, and
// loads the GL library, which stays loaded for the life of the process (the
// window system lives as long as the application). False when no driver can
// start; the reason goes to standard error. Later calls return the first
// call's result.
bool StartVideo();
bool IsVideoStarted();
// The driver's name, empty before a successful start.
const char* GetVideoDriverName();
// True when windows appear on a desktop a user sees: a display is named in
// the environment and the driver is neither "offscreen" nor "dummy". Known
// without starting the video subsystem.
bool HasDesktop();

} // namespace zun::platform
