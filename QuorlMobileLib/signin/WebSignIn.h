#pragma once
// The web sign-in's steps up to the tokens, which the facade's sign-in
// runs before it stores them: the OAuth issuer (the account service's
// address and "/shield") is discovered, an authorization-code request with
// PKCE is shown in a browser page from the caller's view controller and
// held by the flow session until the redirect resumes it, and the code is
// exchanged. Failures are library errors: 1403 carrying the underlying
// error's information (discovery, the flow, the person closing the page),
// and 1402 when a newer sign-in took this one's place. Main thread.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "QuorlMobileLib/oauth2/OAuthTokenResponse.h"
#include "platform/foundation/error/PlatformError.h"

#include <functional>
#include <string_view>

namespace zun {

namespace platform {
class ViewController;
}

class MobileAuthFlowSession;

class WebSignIn {
public:
    static constexpr std::string_view OAUTH_ISSUER_PATH = "/shield";

    using Completion =
        std::function<void(const OAuthTokenResponse* pTokens, const platform::PlatformError* pError)>;

    // The completion runs once; `flowSession` must outlive the sign-in.
    static void authorize(const MobileAuthConfiguration& config, platform::ViewController* pPresenter,
                          MobileAuthFlowSession& flowSession, Completion completion);
};

} // namespace zun
