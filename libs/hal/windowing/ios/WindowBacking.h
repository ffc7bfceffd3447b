#pragma once
// The root view controller of the application's platform window: it tells
// the window when the safe area changed.

#include "platform/uikit/app/ViewController.h"

namespace zun {

class Window;

class WindowBacking final : public platform::ViewController {
public:
    explicit WindowBacking(Window* pWindow) : m_window(pWindow) {}

    // Calls the window's safe-area callback; a controller without its
    // window is fatal.
    void ViewSafeAreaInsetsDidChange() override;

    Window* GetOwnerWindow() const { return m_window; }
    // The window is going away.
    void ForgetWindow() { m_window = nullptr; }

private:
    Window* m_window;
};

} // namespace zun
