#include "QuorlMobileLib/signin/AccountCreateBrowserController.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/signin/AccountCreateProcessor.h"
#include "platform/uikit/app/NotificationCenter.h"

#include <utility>

namespace zun {

vmk::shared_ptr<AccountCreateBrowserController> AccountCreateBrowserController::Create()
{
    vmk::shared_ptr<AccountCreateBrowserController> controller(new AccountCreateBrowserController());
    controller->Observe();
    return controller;
}

AccountCreateBrowserController::AccountCreateBrowserController()
    : BrowserPageController(AccountCreateProcessor::NOTIFICATION)
{
}

void AccountCreateBrowserController::displaySafari(platform::ViewController* controller, std::string_view url,
                                                   std::function<void()> onSuccess, Failure onFailure)
{
    Show(controller, url, std::move(onFailure));
    m_onSuccess = std::move(onSuccess);
}

int64_t AccountCreateBrowserController::LoadFailureCode() const
{
    return MobileErrorCode::ACCOUNT_CREATE_LOAD_FAILED;
}

void AccountCreateBrowserController::OnClosed()
{
    MobileAttribution::sharedAttribution().sendEvent("af_account_creation_cancelled");
    MobileAnalytics::sharedAnalytics().sendEvent("af_account_creation_cancelled");
}

void AccountCreateBrowserController::OnReturned(const platform::Notification& notification)
{
    const vmk::string* pId = notification.FindUserInfo(AccountCreateProcessor::ID_KEY);
    MobileAttribution::sharedAttribution().setUserID(pId != nullptr ? *pId : vmk::string());
    MobileAttribution::sharedAttribution().sendEvent("af_account_creation_completed");
    MobileAnalytics::sharedAnalytics().sendEvent("af_account_creation_completed");
}

void AccountCreateBrowserController::ReportSuccess()
{
    const std::function<void()> success = std::move(m_onSuccess);
    m_onSuccess = nullptr;
    if (success) {
        success();
    }
}

} // namespace zun
