#pragma once
// Sign-in with the platform's account ID: the platform's authorization
// controller yields an account-ID credential, which goes to the account
// service's silent login with an account hint ("CREATE" or "CHECK"). A
// linked account answers a one-time login token; an unlinked one a social
// challenge token, with which the engine either creates an account (the
// account-creating request) or opens the account-link page.
//
// One request at a time: a request that a newer one replaces hears 1403 at
// once, and whatever it would still have yielded is dropped, so no caller
// hears twice or hears another's outcome. The request's nonce is 32 secure
// random bytes. Outcomes arrive on the main thread.

#include "QuorlMobileLib/signin/SignInWithAppleResponse.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/authenticationservices/authorization/AuthorizationController.h"
#include "platform/foundation/error/PlatformError.h"
#include "platform/uikit/app/ViewController.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class SignInWithApple : public platform::ViewController,
                        public platform::AuthorizationControllerDelegate,
                        public platform::AuthorizationPresentationContextProvider,
                        public vmk::enable_shared_from_this<SignInWithApple> {
public:
    static constexpr std::string_view SILENT_LOGIN_PATH = "/apple/v1/login/silent";
    static constexpr std::string_view LINK_PAGE_PATH = "/apple/v1/social/silentLinkAccount";
    static constexpr std::string_view LINK_RETURN_SCHEME = "sv-launch://";
    static constexpr std::string_view LINK_RETURN_PATH = "/social/link";
    static constexpr std::string_view HINT_CREATE = "CREATE";
    static constexpr std::string_view HINT_CHECK = "CHECK";

    using Success = std::function<void(const vmk::string& oneTimeLoginToken)>;
    using Unlinked = std::function<void(const vmk::string& socialChallengeToken)>;
    using Failure = std::function<void(const platform::PlatformError& error)>;

    static vmk::shared_ptr<SignInWithApple> Create();
    ~SignInWithApple() override;

    // The account-ID authorization, then the silent login with the hint.
    void performSignInWithApple(std::string_view url, std::string_view accountHint, Success onSuccess,
                                Unlinked onUnlinked, Failure onFailure);
    // The account-creating request for a social challenge token.
    void performSignInWithApple(std::string_view url, std::string_view socialChallengeToken, Success onSuccess,
                                Failure onFailure);

    void AuthorizationControllerDidCompleteWithAuthorization(platform::AuthorizationController& controller,
                                                             const platform::Authorization& authorization) override;
    void AuthorizationControllerDidCompleteWithError(platform::AuthorizationController& controller,
                                                     const platform::PlatformError& error) override;
    // The controller is never shown itself: the application's key window
    // anchors the sheet.
    platform::NativeWindow* PresentationAnchorForAuthorizationController(
        platform::AuthorizationController& controller) override;
    bool prefersStatusBarHidden() const { return true; }

    // The silent login's address at an issuer.
    static vmk::string SilentLoginURL(std::string_view issuer);
    // The account-link page's address: the challenge token and the return
    // address ("sv-launch://", the web site's host, "/social/link") as
    // percent-encoded query values.
    static vmk::string AccountLinkPageURL(std::string_view issuer, std::string_view socialChallengeToken,
                                          std::string_view webHost);

    // The address and hint of the last request, process-wide.
    static vmk::string GetCurrentAddress();
    static vmk::string GetCurrentAccountHint();

private:
    SignInWithApple() = default;
    // Ends the running request (if any) with 1403, and starts a new one.
    uint64_t Begin(Success onSuccess, Unlinked onUnlinked, Failure onFailure);
    void Fail(uint64_t request, const platform::PlatformError& error);
    void SendSilentLogin(uint64_t request, const vmk::vector<uint8_t>& code, const vmk::vector<uint8_t>& token);
    // Posts a request's JSON; its reply or failure ends the request.
    void Post(uint64_t request, std::string_view url, const Json::Value& body, bool creating);
    void TakeReply(uint64_t request, const Json::Value& reply, bool creating);
    bool IsCurrent(uint64_t request) const { return request == m_request && m_running; }

    Success signInWithAppleOnSuccess;
    Unlinked signInWithAppleOnUnlinked;
    Failure signInWithAppleOnFailure;
    vmk::shared_ptr<platform::AuthorizationController> m_controller;
    uint64_t m_request = 0;
    bool m_running = false;
};

} // namespace zun
