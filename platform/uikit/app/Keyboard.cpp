#include "platform/uikit/app/Keyboard.h"

#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/NotificationCenter.h"
#include "platform/uikit/app/Screen.h"

namespace zun::platform {

const char* const KEYBOARD_DID_SHOW_NOTIFICATION = "KeyboardDidShow";
const char* const KEYBOARD_DID_HIDE_NOTIFICATION = "KeyboardDidHide";

Keyboard& Keyboard::Shared()
{
    static Keyboard s_keyboard;
    return s_keyboard;
}

void Keyboard::FieldBecameFirstResponder()
{
    if (m_responders++ == 0) {
        PostNextTurn(KEYBOARD_DID_SHOW_NOTIFICATION);
    }
}

void Keyboard::FieldResigned()
{
    if (m_responders > 0 && --m_responders == 0) {
        PostNextTurn(KEYBOARD_DID_HIDE_NOTIFICATION);
    }
}

void Keyboard::PostNextTurn(const char* name)
{
    const Rect screen = Screen::Main().GetBounds();
    const bool shown = name == KEYBOARD_DID_SHOW_NOTIFICATION;
    // Shown, the keyboard sits at the bottom of the screen; hidden, just
    // below it.
    Notification notification;
    notification.m_name = name;
    notification.m_hasKeyboardFrameEnd = true;
    notification.m_keyboardFrameEnd =
        Rect{Point{0.0, screen.size.height - (shown ? m_height : 0.0)}, Size{screen.size.width, m_height}};
    Application::Shared().PerformOnNextTurn(
        [notification] { NotificationCenter::Default().Post(notification); });
}

} // namespace zun::platform
