#pragma once
// Stand-in for the platform's application object and its main run loop over
// SDL. Run is the process's application main: it starts the window system,
// lets the delegate launch, and turns the run loop until something asks to
// terminate. Each turn waits for system events (no longer than until the
// next display link is due; without a window server, on a watch of the
// event queue that any pushed event ends, in place of SDL's millisecond
// polling), delivers them, runs the work deferred to this
// turn, delivers network reachability changes, reconciles the pasteboard
// with the system clipboard and fires the display links that are due.
//
// Delivery: fingers (normalised window coordinates times the window's
// frame) and the mouse with its left button held become touches of the
// window's root view; key presses carry the SDL scancode, which is the USB
// HID usage, and the text that the key typed (the text event that follows
// its key event). While a text field is first responder it takes typed text
// and its editing keys (Backspace, Delete, Return, the arrows, Home, End);
// other keys go to the root view. Focus loss or minimising resigns active
// (touches are cancelled, held keys forgotten); focus or restore makes
// active again. Main thread only.

#include "libs/vmk/Containers.h"
#include "platform/uikit/app/OpenURLOptions.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace Json {
class Value;
}

namespace zun::platform {

class ApplicationDelegate;
class DisplayLink;
class NativeWindow;

class Application {
public:
    static Application& Shared();
    // Steady clock in nanoseconds, the time base of the display links.
    static int64_t NowNs();

    // Returns the process's exit status: 0 after a termination, 1 when the
    // window system cannot start or the delegate's launch fails.
    int Run(ApplicationDelegate& delegate);
    // One run-loop turn, waiting at most `maxWaitMs` for events.
    void RunOnce(int32_t maxWaitMs);
    // Ends Run after the current turn.
    void TerminateWithSuccess() { m_terminating = true; }
    bool IsTerminating() const { return m_terminating; }

    ApplicationDelegate* GetDelegate() const { return m_pDelegate; }
    void SetDelegate(ApplicationDelegate* pDelegate) { m_pDelegate = pDelegate; }
    bool IsActive() const { return m_active; }

    // Keeps the screen saver away while set.
    void SetIdleTimerDisabled(bool disabled);
    bool IsIdleTimerDisabled() const { return m_idleTimerDisabled; }

    // Runs the task on the next run-loop turn.
    void PerformOnNextTurn(std::function<void()> task);

    NativeWindow* GetKeyWindow() const { return m_pKeyWindow; }

    // The system hands the application a URL that was opened into it (a
    // page's redirect to the application's scheme); the delegate answers
    // whether it took it. False without a delegate.
    bool OpenURLFromSystem(std::string_view url, const OpenURLOptions& options);

    // Registration with the push service. The system answers with the
    // device token it was given (SetDeviceToken), at once; without one it
    // answers nothing, as on a device that cannot reach the service.
    void RegisterForRemoteNotifications();
    uint32_t GetRemoteNotificationRegistrationCount() const { return m_remoteNotificationRegistrations; }
    void SetDeviceToken(vmk::vector<uint8_t> token);
    // A remote notification reaches the running application.
    void ReceiveRemoteNotification(const Json::Value& payload);

    // Bookkeeping of windows and display links, which call these.
    void SetKeyWindow(NativeWindow* pWindow) { m_pKeyWindow = pWindow; }
    void RegisterWindow(NativeWindow& window);
    void UnregisterWindow(NativeWindow& window);
    void AddDisplayLink(DisplayLink& link);
    void RemoveDisplayLink(DisplayLink& link);

private:
    struct EventState;

    Application();
    ~Application();

    void DispatchEvents(int64_t waitNs);
    void RunDeferred();
    void FireDisplayLinks();
    void SetActive(bool active, bool background);

    ApplicationDelegate* m_pDelegate = nullptr;
    NativeWindow* m_pKeyWindow = nullptr;
    vmk::vector<NativeWindow*> m_windows;
    vmk::vector<DisplayLink*> m_displayLinks;
    vmk::vector<std::function<void()>> m_deferred;
    EventState* m_pEvents;
    bool m_terminating = false;
    bool m_active = true;
    bool m_background = false;
    bool m_idleTimerDisabled = false;
    uint32_t m_remoteNotificationRegistrations = 0;
    vmk::vector<uint8_t> m_deviceToken;
};

} // namespace zun::platform
