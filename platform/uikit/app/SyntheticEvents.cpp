#include "platform/uikit/app/SyntheticEvents.h"

#include "libs/vmk/Assert.h"
#include "platform/uikit/app/NativeWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace zun::platform::synthetic {

namespace {

// One device for every made-up finger.
constexpr SDL_TouchID SYNTHETIC_TOUCH_DEVICE = 0x5157;

void Push(SDL_Event& event)
{
    event.common.timestamp = SDL_GetTicks();
    ZUN_ASSERT_MSG(SDL_PushEvent(&event) == 1, "Cannot queue a synthetic event: %s", SDL_GetError());
}

void Finger(const NativeWindow& window, uint32_t type, int64_t fingerId, float x, float y)
{
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = SYNTHETIC_TOUCH_DEVICE;
    event.tfinger.fingerId = fingerId;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
    event.tfinger.windowID = window.GetSystemWindowId();
    Push(event);
}

} // namespace

void FingerDown(const NativeWindow& window, int64_t fingerId, float x, float y)
{
    Finger(window, SDL_FINGERDOWN, fingerId, x, y);
}

void FingerMove(const NativeWindow& window, int64_t fingerId, float x, float y)
{
    Finger(window, SDL_FINGERMOTION, fingerId, x, y);
}

void FingerUp(const NativeWindow& window, int64_t fingerId, float x, float y)
{
    Finger(window, SDL_FINGERUP, fingerId, x, y);
}

void MouseButton(const NativeWindow& window, bool down, int32_t x, int32_t y, int32_t button)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window.GetSystemWindowId();
    event.button.which = 0;
    event.button.button = static_cast<uint8_t>(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

void MouseMove(const NativeWindow& window, int32_t x, int32_t y, bool leftHeld)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window.GetSystemWindowId();
    event.motion.which = 0;
    event.motion.state = leftHeld ? SDL_BUTTON_LMASK : 0;
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void Key(const NativeWindow& window, int32_t scancode, bool down, bool repeat)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window.GetSystemWindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    Push(event);
}

void Text(const NativeWindow& window, const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window.GetSystemWindowId();
    const size_t length = std::min(strlen(utf8), sizeof(event.text.text) - 1);
    memcpy(event.text.text, utf8, length);
    Push(event);
}

void TypeKey(const NativeWindow& window, int32_t scancode, const char* utf8)
{
    Key(window, scancode, true);
    if (utf8 != nullptr && utf8[0] != '\0') {
        Text(window, utf8);
    }
    Key(window, scancode, false);
}

void WindowEvent(const NativeWindow& window, WindowEventKind kind)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window.GetSystemWindowId();
    switch (kind) {
    case WindowEventKind::CLOSE:
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    case WindowEventKind::FOCUS_LOST:
        event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        break;
    case WindowEventKind::FOCUS_GAINED:
        event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        break;
    case WindowEventKind::MINIMIZED:
        event.window.event = SDL_WINDOWEVENT_MINIMIZED;
        break;
    case WindowEventKind::RESTORED:
        event.window.event = SDL_WINDOWEVENT_RESTORED;
        break;
    }
    Push(event);
}

void Resize(NativeWindow& window, int32_t width, int32_t height)
{
    // The size change itself happens in the system; its event follows.
    SDL_SetWindowSize(window.GetSystemWindow(), width, height);
}

void SystemClipboardCopy(const char* utf8)
{
    SDL_SetClipboardText(utf8);
    SDL_Event event{};
    event.type = SDL_CLIPBOARDUPDATE;
    Push(event);
}

vmk::string SystemClipboardText()
{
    vmk::string text;
    if (char* pText = SDL_GetClipboardText()) {
        text.assign(pText);
        SDL_free(pText);
    }
    return text;
}

} // namespace zun::platform::synthetic
