#pragma once
// The application delegate: the native shell around the engine. It creates
// the one application object, fills the start-up record, starts the
// application, and then drives it: one call of the application's frame per
// display refresh from a display link, the activation changes, and
// termination in order (running flag cleared, MainShutdown,
// MainWindowShutdown, the object destroyed). It also keeps what the sign-in
// and notification bridges share with the mobile services library: the
// handler of URLs opened into the application, the web sign-in's flow
// session, and the answer of the scheduled-notification query. Main thread
// only, except the termination request, which a signal handler may make,
// and the query's answer, which arrives on the notification centre's queue.

#include "QuorlMobileLib/signin/MobileAuthFlowSession.h"
#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/vmk/Containers.h"
#include "platform/uikit/app/ApplicationDelegate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace zun {

class ClientApp;
class MobileAuth;
namespace platform {
class DisplayLink;
}

class AppDelegate final : public platform::ApplicationDelegate {
public:
    // Copies of the process's arguments (argv[0] first).
    AppDelegate(int32_t argumentCount, const char* const* pArguments);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    bool ApplicationDidFinishLaunching() override { return Launch(nullptr); }
    // Launched to open `pLaunchUrl` (null: none): the argument list is then
    // the first process argument and the URL.
    bool Launch(const char* pLaunchUrl);
    // One display refresh: up to ten frames while the application keeps
    // asking for extra ones; only the first is the display-link frame.
    void DisplayLinkRenderCallback();
    void ApplicationWillResignActive() override;
    void ApplicationDidBecomeActive() override;
    void ApplicationWillTerminate() override { Shutdown(); }
    // Runs once; later calls find no application object.
    void Shutdown();

    // Async-signal-safe: the next display refresh asks the application to
    // quit (SIGTERM).
    static void RequestTermination();

    // URLs opened into the application go to this handler (the sign-in
    // bridge sets it); without one they are not taken.
    using OpenURLCallback = std::function<bool(std::string_view url, const platform::OpenURLOptions& options)>;
    void setOpenURLCallback(OpenURLCallback callback) { m_doOpenURL = std::move(callback); }
    bool ApplicationOpenURL(std::string_view url, const platform::OpenURLOptions& options) override;
    void ApplicationDidRegisterForRemoteNotifications(const vmk::vector<uint8_t>& deviceToken) override;
    void ApplicationDidReceiveRemoteNotification(const Json::Value& payload,
                                                 const std::function<void(int32_t)>& completion) override;

    MobileAuthFlowSession& mobileAuthFlowSession() { return m_mobileAuthFlowSession; }

    // What the sign-in and store bridge keeps: the facade (null until the
    // bridge is configured), the token of the last sign-in or game-token
    // answer (a secret: wiped when taken or replaced, never logged), the
    // result code and the two store flags. Answers may be written from any
    // thread; the game polls them.
    MobileAuth* mobileAuth() const { return m_mobileAuth.get(); }
    void setMobileAuth(std::unique_ptr<MobileAuth> mobileAuth);
    void setSsoToken(std::string_view token);
    // A copy of the token, which is then wiped.
    vmk::string takeSsoToken();
    int32_t resultCode() const { return m_resultCode.load(std::memory_order_acquire); }
    void setResultCode(int32_t code) { m_resultCode.store(code, std::memory_order_release); }
    bool getShopDataStatus() const { return m_getShopDataStatus.load(std::memory_order_acquire); }
    void setGetShopDataStatus(bool done) { m_getShopDataStatus.store(done, std::memory_order_release); }
    bool getPurchaseItemStatus() const { return m_getPurchaseItemStatus.load(std::memory_order_acquire); }
    void setGetPurchaseItemStatus(bool done) { m_getPurchaseItemStatus.store(done, std::memory_order_release); }

    // The scheduled-notification query: 0 no answer yet, 1 scheduled, 2 not.
    static constexpr int32_t NOTIFICATION_QUERY_PENDING = 0;
    static constexpr int32_t NOTIFICATION_QUERY_SCHEDULED = 1;
    static constexpr int32_t NOTIFICATION_QUERY_NOT_SCHEDULED = 2;
    int32_t getLocalNotificationScheduled() const;
    // Starts a query: the value becomes 0, and the returned answer (any
    // thread, any time) sets it, unless a newer query started since.
    std::function<void(bool scheduled)> BeginLocalNotificationQuery();

    ClientApp* GetApplication() const { return m_pApplication; }
    const AppInitParams& GetInitParams() const { return m_initParams; }
    const vmk::vector<vmk::string>& GetLaunchArguments() const { return m_launchArguments; }
    uint32_t GetFramesRun() const { return m_framesRun; }

private:
    vmk::vector<vmk::string> m_processArguments;
    vmk::vector<vmk::string> m_launchArguments;
    ClientApp* m_pApplication = nullptr;
    AppInitParams m_initParams;
    std::unique_ptr<platform::DisplayLink> m_displayLink;
    int64_t m_currentFrameNs;
    int64_t m_previousFrameNs;
    uint32_t m_framesRun = 0;
    OpenURLCallback m_doOpenURL;
    MobileAuthFlowSession m_mobileAuthFlowSession;
    std::unique_ptr<MobileAuth> m_mobileAuth;
    std::mutex m_ssoTokenMutex;
    vmk::string m_ssoToken;
    std::atomic<int32_t> m_resultCode{-2};
    std::atomic<bool> m_getShopDataStatus{false};
    std::atomic<bool> m_getPurchaseItemStatus{false};
    // The query's generation in the high half, its answer in the low half:
    // one word, so that an answer lands only on the query it belongs to.
    // Shared with the answers, which may outlive the delegate.
    std::shared_ptr<std::atomic<uint64_t>> m_localNotificationQuery = std::make_shared<std::atomic<uint64_t>>(0);
};

} // namespace zun
