#pragma once
// What the application tells its delegate, and the delegate's window.
// Every notification runs on the main thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/OpenURLOptions.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace Json {
class Value;
}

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

    // A URL opened into the application; true when it was taken.
    virtual bool ApplicationOpenURL(std::string_view url, const OpenURLOptions& options)
    {
        (void)url;
        (void)options;
        return false;
    }
    // The push service's device token, after a registration.
    virtual void ApplicationDidRegisterForRemoteNotifications(const vmk::vector<uint8_t>& deviceToken)
    {
        (void)deviceToken;
    }
    // A remote notification; the delegate calls `completion` with its fetch
    // result (0: new data) when it is done.
    virtual void ApplicationDidReceiveRemoteNotification(const Json::Value& payload,
                                                         const std::function<void(int32_t)>& completion)
    {
        (void)payload;
        completion(0);
    }

    const vmk::shared_ptr<NativeWindow>& GetWindow() const { return m_window; }
    void SetWindow(const vmk::shared_ptr<NativeWindow>& window) { m_window = window; }

private:
    vmk::shared_ptr<NativeWindow> m_window;
};

} // namespace zun::platform
