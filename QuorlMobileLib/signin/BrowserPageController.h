#pragma once
// An in-app browser page that a sign-in step shows (account creation,
// account link) and the single answer it gives its caller: success when the
// page returns through its return URL, a load failure when its first load
// fails, 1402 when the person closes it or a newer page takes its place.
//
// The return URL comes back as a notification that any application could
// cause by opening the URL, so a return is taken only while this
// controller's page is showing, and only once; a forged return at any other
// time does nothing (login cross-site request forgery). Each page answers
// once: the callbacks are dropped when used. Main thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/browserservices/page/BrowserPage.h"
#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

namespace platform {
struct Notification;
class ViewController;
} // namespace platform

class BrowserPageController : public platform::BrowserPageDelegate,
                              public vmk::enable_shared_from_this<BrowserPageController> {
public:
    using Failure = std::function<void(const platform::PlatformError& error)>;

    // The page's settings: no reader mode, a grey bar.
    static constexpr platform::BrowserBarTint BAR_TINT = {0.2f, 0.2f, 0.2f, 1.0f};

    ~BrowserPageController() override;

    // The kept view controller dismisses the page; then an unanswered caller
    // hears success.
    void dismissSafari(bool animated, const std::function<void()>& completion);
    // The return notification.
    void safariCallback(const platform::Notification& notification);

    void BrowserPageDidCompleteInitialLoad(platform::BrowserPage& page, bool loaded) override;
    void BrowserPageDidFinish(platform::BrowserPage& page) override;

    const vmk::shared_ptr<platform::BrowserPage>& GetPage() const { return m_page; }

protected:
    explicit BrowserPageController(std::string_view notification);
    // Starts observing the return notification; called once the controller
    // is owned.
    void Observe();
    // Shows a page for `url` from `controller`; an earlier page that has not
    // answered hears 1402 and goes.
    void Show(platform::ViewController* controller, std::string_view url, Failure onFailure);

    virtual int64_t LoadFailureCode() const = 0;
    // The person closed the page.
    virtual void OnClosed() = 0;
    // The page returned with this notification.
    virtual void OnReturned(const platform::Notification& notification) = 0;
    virtual void ReportSuccess() = 0;
    virtual void DropCallbacks() = 0;

    platform::ViewController* m_controller = nullptr;
    Failure m_onFailure;

private:
    void Answer(const platform::PlatformError* pError);
    bool IsShowing(const platform::BrowserPage& page) const;

    std::string_view m_notification;
    vmk::shared_ptr<platform::BrowserPage> m_page;
    bool m_answered = true;
    bool m_returned = false;
};

} // namespace zun
