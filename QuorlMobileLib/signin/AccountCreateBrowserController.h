#pragma once
// The account-creation page: an in-app browser page for a new account. It
// answers success when it returns (the new account's id becomes the
// attribution user id), 1406 when its first load fails and 1402 when the
// person closes it. Main thread.

#include "QuorlMobileLib/signin/BrowserPageController.h"

#include <functional>
#include <string_view>

namespace zun {

class AccountCreateBrowserController : public BrowserPageController {
public:
    // Observes "AccountCreateCallback" until it goes.
    static vmk::shared_ptr<AccountCreateBrowserController> Create();

    void displaySafari(platform::ViewController* controller, std::string_view url, std::function<void()> onSuccess,
                       Failure onFailure);

protected:
    AccountCreateBrowserController();
    int64_t LoadFailureCode() const override;
    void OnClosed() override;
    void OnReturned(const platform::Notification& notification) override;
    void ReportSuccess() override;
    void DropCallbacks() override { m_onSuccess = nullptr; }

private:
    std::function<void()> m_onSuccess;
};

} // namespace zun
