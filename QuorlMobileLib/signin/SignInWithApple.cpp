#include "QuorlMobileLib/signin/SignInWithApple.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "QuorlMobileLib/oauth2/OAuthAuthorizationRequest.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/foundation/url/URLComponents.h"
#include "platform/uikit/app/Application.h"

#include <utility>

namespace zun {

namespace {

vmk::string& CurrentAddress()
{
    static vmk::string s_address;
    return s_address;
}

vmk::string& CurrentAccountHint()
{
    static vmk::string s_hint;
    return s_hint;
}

// Analytics first, then attribution.
void SendToBoth(const char* pEvent)
{
    MobileAnalytics::sharedAnalytics().sendEvent(pEvent);
    MobileAttribution::sharedAttribution().sendEvent(pEvent);
}

std::string StdText(std::string_view text)
{
    return std::string(text.data(), text.size());
}

} // namespace

vmk::shared_ptr<SignInWithApple> SignInWithApple::Create()
{
    return vmk::shared_ptr<SignInWithApple>(new SignInWithApple());
}

SignInWithApple::~SignInWithApple() = default;

vmk::string SignInWithApple::GetCurrentAddress()
{
    return CurrentAddress();
}

vmk::string SignInWithApple::GetCurrentAccountHint()
{
    return CurrentAccountHint();
}

vmk::string SignInWithApple::SilentLoginURL(std::string_view issuer)
{
    return vmk::string(issuer) + vmk::string(SILENT_LOGIN_PATH);
}

vmk::string SignInWithApple::AccountLinkPageURL(std::string_view issuer, std::string_view socialChallengeToken,
                                                std::string_view webHost)
{
    vmk::string returnAddress(LINK_RETURN_SCHEME);
    returnAddress.append(webHost).append(LINK_RETURN_PATH);
    vmk::string url(issuer);
    url.append(LINK_PAGE_PATH)
        .append("?socialChallengeToken=")
        .append(platform::URLComponents::PercentEncode(socialChallengeToken))
        .append("&redirectUri=")
        .append(platform::URLComponents::PercentEncode(returnAddress));
    return url;
}

uint64_t SignInWithApple::Begin(Success onSuccess, Unlinked onUnlinked, Failure onFailure)
{
    if (m_running) {
        m_running = false;
        const Failure superseded = std::move(signInWithAppleOnFailure);
        signInWithAppleOnSuccess = nullptr;
        signInWithAppleOnUnlinked = nullptr;
        signInWithAppleOnFailure = nullptr;
        if (superseded) {
            superseded(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
        }
    }
    signInWithAppleOnSuccess = std::move(onSuccess);
    signInWithAppleOnUnlinked = std::move(onUnlinked);
    signInWithAppleOnFailure = std::move(onFailure);
    m_running = true;
    return ++m_request;
}

void SignInWithApple::Fail(uint64_t request, const platform::PlatformError& error)
{
    if (!IsCurrent(request)) {
        return;
    }
    m_running = false;
    const Failure failure = std::move(signInWithAppleOnFailure);
    signInWithAppleOnSuccess = nullptr;
    signInWithAppleOnUnlinked = nullptr;
    signInWithAppleOnFailure = nullptr;
    if (failure) {
        failure(error);
    }
}

void SignInWithApple::performSignInWithApple(std::string_view url, std::string_view accountHint, Success onSuccess,
                                             Unlinked onUnlinked, Failure onFailure)
{
    CurrentAddress() = url;
    CurrentAccountHint() = accountHint;
    const uint64_t request = Begin(std::move(onSuccess), std::move(onUnlinked), std::move(onFailure));
    platform::AccountIdRequest idRequest;
    std::optional<vmk::string> nonce = OAuthAuthorizationRequest::RandomText();
    if (!nonce) {
        Fail(request, MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
        return;
    }
    idRequest.m_nonce = std::move(*nonce);
    m_controller = platform::AuthorizationController::Create({std::move(idRequest)});
    m_controller->SetDelegate(vmk::weak_ptr<platform::AuthorizationControllerDelegate>(shared_from_this()));
    m_controller->SetPresentationContextProvider(
        vmk::weak_ptr<platform::AuthorizationPresentationContextProvider>(shared_from_this()));
    SendToBoth("csa1Ja");
    m_controller->PerformRequests();
}

void SignInWithApple::AuthorizationControllerDidCompleteWithError(platform::AuthorizationController& controller,
                                                                  const platform::PlatformError& error)
{
    if (&controller != m_controller.get() || !m_running) {
        return;
    }
    const uint64_t request = m_request;
    if (error.GetCode() == platform::AuthorizationController::ERROR_CANCELED) {
        SendToBoth("sacA8L");
        Fail(request, MakeMobileError(MobileErrorCode::CANCELLED, error));
        return;
    }
    SendToBoth("sau2M0");
    Fail(request, MakeMobileError(MobileErrorCode::SIGN_IN_FAILED, error));
}

void SignInWithApple::AuthorizationControllerDidCompleteWithAuthorization(platform::AuthorizationController& controller,
                                                                          const platform::Authorization& authorization)
{
    if (&controller != m_controller.get() || !m_running) {
        return;
    }
    const uint64_t request = m_request;
    if (authorization.m_kind != platform::Authorization::Kind::ACCOUNT_ID || !authorization.m_authorizationCode ||
        !authorization.m_identityToken) {
        // Another credential, or one that cannot fill the request.
        SendToBoth("sau2M0");
        Fail(request, MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
        return;
    }
    SendSilentLogin(request, *authorization.m_authorizationCode, *authorization.m_identityToken);
}

void SignInWithApple::SendSilentLogin(uint64_t request, const vmk::vector<uint8_t>& code,
                                      const vmk::vector<uint8_t>& token)
{
    Json::Value body(Json::objectValue);
    body["serverAuthCode"] = std::string(code.begin(), code.end());
    body["identityToken"] = std::string(token.begin(), token.end());
    body["bundleId"] = StdText(platform::GetBundleIdentifier());
    body["socialHint"] = StdText(CurrentAccountHint());
    Post(request, CurrentAddress(), body, false);
}

void SignInWithApple::Post(uint64_t request, std::string_view url, const Json::Value& body, bool creating)
{
    const vmk::weak_ptr<SignInWithApple> weakSelf = shared_from_this();
    MobileHttpClient::Send(MobileHttpClient::JsonPost(url, body), [weakSelf, request, creating](MobileHttpResult& result) {
        const vmk::shared_ptr<SignInWithApple> self = weakSelf.lock();
        if (!self || !self->IsCurrent(request)) {
            return;
        }
        if (result.m_error) {
            SendToBoth("sau2M0");
            self->Fail(request, MakeMobileError(MobileErrorCode::SIGN_IN_FAILED, *result.m_error));
            return;
        }
        self->TakeReply(request, result.m_json, creating);
    });
}

void SignInWithApple::TakeReply(uint64_t request, const Json::Value& reply, bool creating)
{
    const SignInWithAppleResponse response = SignInWithAppleResponse::initSignInWithAppleResponseFromDictionary(reply);
    if (!creating && reply.isObject() && response.isUnlinked()) {
        if (!response.socialChallengeToken() || response.socialChallengeToken()->empty()) {
            SendToBoth("sau2M0");
            Fail(request, MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
            return;
        }
        m_running = false;
        const Unlinked unlinked = std::move(signInWithAppleOnUnlinked);
        signInWithAppleOnSuccess = nullptr;
        signInWithAppleOnUnlinked = nullptr;
        signInWithAppleOnFailure = nullptr;
        if (unlinked) {
            unlinked(*response.socialChallengeToken());
        }
        SendToBoth("sa8H2c");
        return;
    }
    if (!reply.isObject() || !response.oneTimeLoginToken() || response.oneTimeLoginToken()->empty()) {
        // No object, or no token to sign in with: a failed request.
        SendToBoth("sau2M0");
        Fail(request, MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
        return;
    }
    MobileAttribution::sharedAttribution().setUserID(response.accountId() ? *response.accountId() : vmk::string());
    SendToBoth(creating ? "sat0lK" : "csa1Ja");
    m_running = false;
    const Success success = std::move(signInWithAppleOnSuccess);
    signInWithAppleOnSuccess = nullptr;
    signInWithAppleOnUnlinked = nullptr;
    signInWithAppleOnFailure = nullptr;
    if (success) {
        success(*response.oneTimeLoginToken());
    }
}

void SignInWithApple::performSignInWithApple(std::string_view url, std::string_view socialChallengeToken,
                                             Success onSuccess, Failure onFailure)
{
    CurrentAddress() = url;
    const uint64_t request = Begin(std::move(onSuccess), nullptr, std::move(onFailure));
    Json::Value body(Json::objectValue);
    body["bundleId"] = StdText(platform::GetBundleIdentifier());
    body["socialChallengeToken"] = StdText(socialChallengeToken);
    body["socialHint"] = StdText(HINT_CREATE);
    Post(request, url, body, true);
}

platform::NativeWindow* SignInWithApple::PresentationAnchorForAuthorizationController(platform::AuthorizationController&)
{
    return platform::Application::Shared().GetKeyWindow();
}

} // namespace zun
