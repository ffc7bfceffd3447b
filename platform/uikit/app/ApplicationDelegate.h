#pragma once
// What the application tells its delegate, and the delegate's window.
// Every notification runs on the main thread.

#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::platform {

class NativeWindow;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // False ends the run at once (after ApplicationWillTerminate).
    virtual bool ApplicationDidFinishLaunching() = 0;
    // The application stops (or starts again) receiving input: the window
    // lost (or got back) the focus, or was minimised (or restored).
    virtual void ApplicationWillResignActive() {}
    virtual void ApplicationDidBecomeActive() {}
    // Minimised and restored.
    virtual void ApplicationDidEnterBackground() {}
    virtual void ApplicationWillEnterForeground() {}
    virtual void ApplicationWillTerminate() {}

    const vmk::shared_ptr<NativeWindow>& GetWindow() const { return m_window; }
    void SetWindow(const vmk::shared_ptr<NativeWindow>& window) { m_window = window; }

private:
    vmk::shared_ptr<NativeWindow> m_window;
};

} // namespace zun::platform
