#pragma once
// Errors the graphics driver reports about the device's work. Test builds
// install a handler before contexts are made, so that any such error fails
// the test; the backend routes the driver's error messages to it (on GL,
// through the debug output).

namespace zun {

using RenderDriverErrorHandler = void (*)(const char* message);
// Null removes the handler.
void SetRenderDriverErrorHandler(RenderDriverErrorHandler handler);

} // namespace zun
