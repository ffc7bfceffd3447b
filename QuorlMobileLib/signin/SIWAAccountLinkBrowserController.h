#pragma once
// The account-link page: links an account-ID sign-in to an existing account
// in an in-app browser page. It answers the one-time login token the page
// returns with, 1410 when its first load fails and 1402 when the person
// closes it. Main thread.

#include "QuorlMobileLib/signin/BrowserPageController.h"

#include <functional>
#include <string_view>

namespace zun {

class SIWAAccountLinkBrowserController : public BrowserPageController {
public:
    // Observes "AccountLinkCallback" until it goes.
    static vmk::shared_ptr<SIWAAccountLinkBrowserController> Create();
    ~SIWAAccountLinkBrowserController() override;

    void displaySafari(platform::ViewController* controller, std::string_view url,
                       std::function<void(const vmk::string& oneTimeLoginToken)> onSuccess, Failure onFailure);

protected:
    SIWAAccountLinkBrowserController();
    int64_t LoadFailureCode() const override;
    void OnClosed() override;
    void OnReturned(const platform::Notification& notification) override;
    void ReportSuccess() override;
    void DropCallbacks() override { m_onSuccess = nullptr; }

private:
    vmk::string m_oneTimeLoginToken;
    std::function<void(const vmk::string&)> m_onSuccess;
};

} // namespace zun
