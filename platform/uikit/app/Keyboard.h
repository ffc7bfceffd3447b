#pragma once
// Stand-in for the on-screen keyboard. It comes up when a text field becomes
// first responder and goes when none is left; the did-show and did-hide
// notifications follow on the next run-loop turn with the keyboard's end
// frame. A desktop types on a hardware keyboard, so the on-screen keyboard
// is 0 points high unless a test or probe says otherwise. Main thread only.

namespace zun::platform {

// Notification names.
extern const char* const KEYBOARD_DID_SHOW_NOTIFICATION;
extern const char* const KEYBOARD_DID_HIDE_NOTIFICATION;

class Keyboard {
public:
    static Keyboard& Shared();

    double GetScreenKeyboardHeight() const { return m_height; }
    void SetScreenKeyboardHeight(double points) { m_height = points > 0.0 ? points : 0.0; }
    bool IsShown() const { return m_responders > 0; }

    // Called by text fields.
    void FieldBecameFirstResponder();
    void FieldResigned();

private:
    void PostNextTurn(const char* name);

    double m_height = 0.0;
    int m_responders = 0;
};

} // namespace zun::platform
