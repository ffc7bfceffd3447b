#pragma once
// Puts made-up system events in the window system's queue, as a device or
// the desktop would: the next run-loop turn delivers them through the same
// routing as real ones. For tests and the input probe; needs the video
// layer (a window existing means it runs).

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::platform {

class NativeWindow;

namespace synthetic {

// Normalised coordinates over the window (0 to 1).
void FingerDown(const NativeWindow& window, int64_t fingerId, float x, float y);
void FingerMove(const NativeWindow& window, int64_t fingerId, float x, float y);
void FingerUp(const NativeWindow& window, int64_t fingerId, float x, float y);
// Coordinates in the system window's own units; button 1 is the left one.
void MouseButton(const NativeWindow& window, bool down, int32_t x, int32_t y, int32_t button = 1);
void MouseMove(const NativeWindow& window, int32_t x, int32_t y, bool leftHeld);
// A key by its SDL scancode (the USB HID usage). Typed text is a Text event
// right after the key-down.
void Key(const NativeWindow& window, int32_t scancode, bool down, bool repeat = false);
void Text(const NativeWindow& window, const char* utf8);
// A key-down with its text and the key-up.
void TypeKey(const NativeWindow& window, int32_t scancode, const char* utf8);

enum class WindowEventKind { CLOSE, FOCUS_LOST, FOCUS_GAINED, MINIMIZED, RESTORED };
void WindowEvent(const NativeWindow& window, WindowEventKind kind);
// The user resized the system window to this many pixels.
void Resize(NativeWindow& window, int32_t width, int32_t height);
// Another program copied `utf8` to the system clipboard (the change event
// follows).
void SystemClipboardCopy(const char* utf8);
// What the system clipboard holds now.
vmk::string SystemClipboardText();

} // namespace synthetic
} // namespace zun::platform
