#include "QuorlMobileLib/signin/SIWAAccountLinkBrowserController.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/signin/SignInWithAppleAccountLinkProcessor.h"
#include "platform/uikit/app/NotificationCenter.h"

#include <utility>

namespace zun {

vmk::shared_ptr<SIWAAccountLinkBrowserController> SIWAAccountLinkBrowserController::Create()
{
    vmk::shared_ptr<SIWAAccountLinkBrowserController> controller(new SIWAAccountLinkBrowserController());
    controller->Observe();
    return controller;
}

SIWAAccountLinkBrowserController::SIWAAccountLinkBrowserController()
    : BrowserPageController(SignInWithAppleAccountLinkProcessor::NOTIFICATION)
{
}

SIWAAccountLinkBrowserController::~SIWAAccountLinkBrowserController()
{
    SecretText::Wipe(m_oneTimeLoginToken);
}

void SIWAAccountLinkBrowserController::displaySafari(platform::ViewController* controller, std::string_view url,
                                                     std::function<void(const vmk::string&)> onSuccess,
                                                     Failure onFailure)
{
    Show(controller, url, std::move(onFailure));
    SecretText::Wipe(m_oneTimeLoginToken);
    m_onSuccess = std::move(onSuccess);
}

int64_t SIWAAccountLinkBrowserController::LoadFailureCode() const
{
    return MobileErrorCode::ACCOUNT_LINK_LOAD_FAILED;
}

void SIWAAccountLinkBrowserController::OnClosed()
{
    MobileAttribution::sharedAttribution().sendEvent("sa37sJ");
    MobileAnalytics::sharedAnalytics().sendEvent("sa37sJ");
}

void SIWAAccountLinkBrowserController::OnReturned(const platform::Notification& notification)
{
    const vmk::string* pToken = notification.FindUserInfo(SignInWithAppleAccountLinkProcessor::TOKEN_KEY);
    m_oneTimeLoginToken = pToken != nullptr ? *pToken : vmk::string();
    MobileAttribution::sharedAttribution().sendEvent("sat0lK");
    MobileAnalytics::sharedAnalytics().sendEvent("sat0lK");
    MobileAnalytics::sharedAnalytics().sendEvent("csa1Ja");
    MobileAttribution::sharedAttribution().sendEvent("csa1Ja");
}

void SIWAAccountLinkBrowserController::ReportSuccess()
{
    const std::function<void(const vmk::string&)> success = std::move(m_onSuccess);
    m_onSuccess = nullptr;
    if (success) {
        success(m_oneTimeLoginToken);
    }
    SecretText::Wipe(m_oneTimeLoginToken);
}

} // namespace zun
