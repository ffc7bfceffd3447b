#include "shell/BridgeAuthLibWrapper.h"

#include "QuorlMobileLib/core/MobileServicesSettings.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "shell/AuthBridge.h"
#include "shell/NotificationBridge.h"

#include <array>
#include <memory>
#include <string>

namespace zun {

namespace {

void RefreshAuthenticated(const std::shared_ptr<std::atomic<bool>>& flag)
{
    platform::DispatchToMain([flag] { flag->store(AuthIsUserAuthenticated(), std::memory_order_release); });
}

} // namespace

BridgeAuthLibWrapper::BridgeAuthLibWrapper()
{
    // The settings belong to the main thread: read there.
    platform::DispatchToMain([flag = m_authenticated] {
        const MobileServicesSettings& s = MobileServicesSettings::Current();
        AuthConfigure(s.m_clientId.c_str(), s.m_scopes.c_str(), s.m_redirectUri.c_str(), s.m_issuer.c_str(),
                      s.m_shopId.c_str(), s.m_paymentUri.c_str(), "", s.m_clientSecret.c_str());
        flag->store(AuthIsUserAuthenticated(), std::memory_order_release);
    });
}

BridgeAuthLibWrapper::~BridgeAuthLibWrapper() = default;

vmk::unique_ptr<tidemark::AuthLibWrapper> BridgeAuthLibWrapper::Create(tidemark::PlatformServices&, std::string_view,
                                                                       std::string_view, std::string_view)
{
    return vmk::make_unique<BridgeAuthLibWrapper>();
}

void BridgeAuthLibWrapper::RequestReview()
{
    platform::DispatchToMain([] { StoreRequestReview(); });
}

bool BridgeAuthLibWrapper::IsAuthenticated()
{
    RefreshAuthenticated(m_authenticated);
    return m_authenticated->load(std::memory_order_acquire);
}

void BridgeAuthLibWrapper::LogOut()
{
    WipeToken();
    m_authenticated->store(false, std::memory_order_release);
    platform::DispatchToMain([] { AuthLogout(); });
}

int32_t BridgeAuthLibWrapper::GetStateCode() const
{
    return AuthGetResultCode();
}

void BridgeAuthLibWrapper::RequestSignIn(SignInRoute route, int32_t, int32_t)
{
    m_signInIssued->store(false, std::memory_order_release);
    platform::DispatchToMain([route, issued = m_signInIssued] {
        vmk::string stale = AuthTakeSsoToken();
        SecretText::Wipe(stale);
        if (route == SignInRoute::GAME_TOKEN) {
            AuthRequestGameToken();
        } else if (route == SignInRoute::WEB) {
            AuthAuthenticate(AuthBridge::PROVIDER_WEB, 0);
        } else {
            // The platform sign-in's first form.
            AuthAuthenticate(AuthBridge::PROVIDER_SIGN_IN_WITH_APPLE, 100);
        }
        issued->store(true, std::memory_order_release);
    });
}

bool BridgeAuthLibWrapper::TakeSignInResult(vmk::string& text, int32_t& code)
{
    if (!m_signInIssued->load(std::memory_order_acquire)) {
        return false;
    }
    code = AuthGetResultCode();
    if (code == AuthBridge::RESULT_NONE) {
        return false;
    }
    text = AuthTakeSsoToken();
    if (!text.empty() && (code == AuthBridge::RESULT_SUCCESS || code == AuthBridge::RESULT_PENDING_TRANSACTIONS)) {
        m_authenticated->store(true, std::memory_order_release);
    }
    return true;
}

int32_t BridgeAuthLibWrapper::PeekResultCode() const
{
    return AuthGetResultCode();
}

void BridgeAuthLibWrapper::RequestApplyTransactions()
{
    m_applyIssued->store(false, std::memory_order_release);
    platform::DispatchToMain([issued = m_applyIssued] {
        AuthApplyPendingTransactions();
        issued->store(true, std::memory_order_release);
    });
}

int32_t BridgeAuthLibWrapper::GetApplyStatus()
{
    if (!m_applyIssued->load(std::memory_order_acquire)) {
        return APPLY_RUNNING;
    }
    return AuthGetPendingTransactionsStatus();
}

void BridgeAuthLibWrapper::ExchangeOneTimeToken(const vmk::string (&texts)[TOKEN_REQUEST_TEXTS])
{
    auto pTexts = std::make_shared<std::array<vmk::string, TOKEN_REQUEST_TEXTS>>();
    for (int32_t i = 0; i < TOKEN_REQUEST_TEXTS; ++i) {
        (*pTexts)[static_cast<size_t>(i)] = texts[i];
    }
    platform::DispatchToMain([pTexts, flag = m_authenticated] {
        auto& t = *pTexts;
        AuthRequestOAuth2Tokens(t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str());
        for (vmk::string& text : t) {
            SecretText::Wipe(text);
        }
        RefreshAuthenticated(flag);
    });
}

void BridgeAuthLibWrapper::SetUserId(uint64_t userId)
{
    platform::DispatchToMain([userId] { AttributionSetUserId(userId); });
}

void BridgeAuthLibWrapper::RegisterForAnalytics()
{
    platform::DispatchToMain([] { AnalyticsRegister(); });
}

void BridgeAuthLibWrapper::RequestAttributionConsent()
{
    platform::DispatchToMain([] { AttributionInit(); });
}

void BridgeAuthLibWrapper::RegisterForNotifications()
{
    platform::DispatchToMain([] { zun::RegisterForNotifications(); });
}

bool BridgeAuthLibWrapper::StartDeviceTokenCopy()
{
    platform::DispatchToMain([] { zun::RetrieveDeviceToken(); });
    return true;
}

} // namespace zun
