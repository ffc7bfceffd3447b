#include "QuorlMobileLib/signin/WebSignIn.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/oauth2/OAuthAuthorizationFlow.h"
#include "QuorlMobileLib/oauth2/OAuthAuthorizationRequest.h"
#include "QuorlMobileLib/oauth2/OAuthErrors.h"
#include "QuorlMobileLib/oauth2/OAuthServiceConfiguration.h"
#include "QuorlMobileLib/signin/MobileAuthFlowSession.h"

#include <memory>
#include <utility>

namespace zun {

void WebSignIn::authorize(const MobileAuthConfiguration& config, platform::ViewController* pPresenter,
                          MobileAuthFlowSession& flowSession, Completion completion)
{
    const vmk::string issuer = config.issuer() + vmk::string(OAUTH_ISSUER_PATH);
    auto pConfig = std::make_shared<MobileAuthConfiguration>(config);
    OAuthServiceConfiguration::discoverServiceConfigurationForIssuer(
        issuer, [pConfig, pPresenter, &flowSession, completion = std::move(completion)](
                    const OAuthServiceConfiguration* pService, const platform::PlatformError* pError) {
            if (pService == nullptr) {
                const platform::PlatformError error = MakeMobileError(MobileErrorCode::SIGN_IN_FAILED, *pError);
                completion(nullptr, &error);
                return;
            }
            std::optional<OAuthAuthorizationRequest> request =
                OAuthAuthorizationRequest::Create(*pService, pConfig->clientID(), pConfig->clientSecret(),
                                                  pConfig->scopes(), pConfig->redirectURI(), "code");
            if (!request) {
                const platform::PlatformError error = MakeMobileError(
                    MobileErrorCode::SIGN_IN_FAILED,
                    MakeOAuthError(OAuthErrorCode::RANDOM_FAILED, "No random bytes for the request."));
                completion(nullptr, &error);
                return;
            }
            flowSession.setCurrentAuthorizationFlow(OAuthAuthorizationFlow::present(
                std::move(*request), pPresenter,
                [completion](const OAuthTokenResponse* pTokens, const platform::PlatformError* pFlowError) {
                    if (pTokens != nullptr) {
                        completion(pTokens, nullptr);
                        return;
                    }
                    const bool replaced = pFlowError->GetDomain() == OAUTH_GENERAL_ERROR_DOMAIN &&
                                          pFlowError->GetCode() == OAuthErrorCode::PROGRAM_CANCELED;
                    const platform::PlatformError error = MakeMobileError(
                        replaced ? MobileErrorCode::CANCELLED : MobileErrorCode::SIGN_IN_FAILED, *pFlowError);
                    completion(nullptr, &error);
                }));
        });
}

} // namespace zun
