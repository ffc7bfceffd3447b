#pragma once
// One authorization-code flow through an external user agent (RFC 8252):
// the authorization URL is shown in a browser page; the service answers by
// redirecting to the client's redirect URI, which the application is opened
// with and hands to resumeExternalUserAgentFlowWithURL; the code is then
// exchanged at the token endpoint with the PKCE verifier and the client's
// credentials (HTTP Basic).
//
// Only a URL that matches the redirect URI exactly (scheme, host, port and
// path) belongs to the flow; it ends the flow, which completes only when
// its "state" is the request's, exactly (RFC 6749 section 10.12). The flow
// completes once: with tokens, or with an error (the person closed the
// page, the service refused, the program cancelled it). Main thread.

#include "QuorlMobileLib/oauth2/OAuthAuthorizationRequest.h"
#include "QuorlMobileLib/oauth2/OAuthTokenResponse.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/browserservices/page/BrowserPage.h"
#include "platform/foundation/error/PlatformError.h"

#include <functional>
#include <string_view>

namespace zun {

namespace platform {
class ViewController;
}

class OAuthAuthorizationFlow : public platform::BrowserPageDelegate,
                               public vmk::enable_shared_from_this<OAuthAuthorizationFlow> {
public:
    using Completion =
        std::function<void(const OAuthTokenResponse* pTokens, const platform::PlatformError* pError)>;

    // Shows the request's page from `pPresenter` and returns the running
    // flow.
    static vmk::shared_ptr<OAuthAuthorizationFlow> present(OAuthAuthorizationRequest request,
                                                           platform::ViewController* pPresenter,
                                                           Completion completion);
    ~OAuthAuthorizationFlow() override;

    // True when the URL is this flow's redirect: the flow then ends with
    // what the URL says. False for any other URL, and once the flow ended.
    bool resumeExternalUserAgentFlowWithURL(std::string_view url);
    // Ends a running flow with PROGRAM_CANCELED.
    void cancel();
    bool IsFinished() const { return m_finished; }
    const vmk::shared_ptr<platform::BrowserPage>& GetPage() const { return m_page; }

    void BrowserPageDidCompleteInitialLoad(platform::BrowserPage& page, bool loaded) override;
    void BrowserPageDidFinish(platform::BrowserPage& page) override;

    // Whether `url` is the redirect URI `redirect` (its query aside).
    static bool MatchesRedirect(std::string_view url, std::string_view redirect);

private:
    OAuthAuthorizationFlow(OAuthAuthorizationRequest request, Completion completion);
    void Fail(const platform::PlatformError& error);
    void ExchangeCode(std::string_view code);
    void ClosePage();

    OAuthAuthorizationRequest m_request;
    Completion m_completion;
    vmk::shared_ptr<platform::BrowserPage> m_page;
    // No more redirect is taken.
    bool m_finished = false;
    // The completion has run (or is dropped).
    bool m_reported = false;
};

} // namespace zun
