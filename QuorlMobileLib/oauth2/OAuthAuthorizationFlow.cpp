#include "QuorlMobileLib/oauth2/OAuthAuthorizationFlow.h"

#include "QuorlMobileLib/core/MobileClock.h"
#include "QuorlMobileLib/net/FormEncoder.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "QuorlMobileLib/oauth2/OAuthErrors.h"
#include "libs/vmk/StringRoutines.h"
#include "platform/foundation/url/URLComponents.h"

#include <utility>

namespace zun {

namespace {

// The first query item of that name; none when absent.
const std::optional<vmk::string>* QueryValue(const platform::URLComponents& url, std::string_view name)
{
    static const std::optional<vmk::string> s_absent;
    for (const platform::URLQueryItem& item : url.GetQueryItems()) {
        if (item.m_name == name) {
            return &item.m_value;
        }
    }
    return &s_absent;
}

int32_t EffectivePort(const platform::URLComponents& url)
{
    if (url.GetPort() >= 0) {
        return url.GetPort();
    }
    if (EqualsIgnoreCase(url.GetScheme(), "https")) {
        return 443;
    }
    if (EqualsIgnoreCase(url.GetScheme(), "http")) {
        return 80;
    }
    return -1;
}

} // namespace

OAuthAuthorizationFlow::OAuthAuthorizationFlow(OAuthAuthorizationRequest request, Completion completion)
    : m_request(std::move(request)), m_completion(std::move(completion))
{
}

OAuthAuthorizationFlow::~OAuthAuthorizationFlow()
{
    if (m_page) {
        m_page->SetDelegate({});
    }
}

vmk::shared_ptr<OAuthAuthorizationFlow> OAuthAuthorizationFlow::present(OAuthAuthorizationRequest request,
                                                                        platform::ViewController* pPresenter,
                                                                        Completion completion)
{
    vmk::shared_ptr<OAuthAuthorizationFlow> flow(new OAuthAuthorizationFlow(std::move(request), std::move(completion)));
    flow->m_page = platform::BrowserPage::Create(flow->m_request.AuthorizationRequestURL(), false);
    flow->m_page->SetDelegate(vmk::weak_ptr<platform::BrowserPageDelegate>(flow));
    flow->m_page->Present(pPresenter, true);
    return flow;
}

bool OAuthAuthorizationFlow::MatchesRedirect(std::string_view url, std::string_view redirect)
{
    // Only the scheme, host, port and path are compared.
    const auto candidate = platform::URLComponents::Parse(url, platform::URLComponents::QueryItems::SKIP);
    const auto expected = platform::URLComponents::Parse(redirect, platform::URLComponents::QueryItems::SKIP);
    return candidate && expected && EqualsIgnoreCase(candidate->GetScheme(), expected->GetScheme()) &&
           candidate->HasAuthority() == expected->HasAuthority() &&
           EqualsIgnoreCase(candidate->GetHost(), expected->GetHost()) &&
           EffectivePort(*candidate) == EffectivePort(*expected) &&
           candidate->GetPercentEncodedPath() == expected->GetPercentEncodedPath();
}

bool OAuthAuthorizationFlow::resumeExternalUserAgentFlowWithURL(std::string_view url)
{
    if (m_finished || !MatchesRedirect(url, m_request.GetRedirectURL())) {
        return false;
    }
    m_finished = true;
    const vmk::shared_ptr<OAuthAuthorizationFlow> keep = shared_from_this();
    ClosePage();
    const auto parsed = platform::URLComponents::Parse(url);
    const std::optional<vmk::string>& state = *QueryValue(*parsed, "state");
    if (!state || *state != m_request.GetState()) {
        // Not the answer to this request (a forged or replayed redirect):
        // its code is not used.
        Fail(MakeOAuthError(OAuthErrorCode::STATE_MISMATCH, "The state of the redirect is not the request's."));
        return true;
    }
    const std::optional<vmk::string>& errorCode = *QueryValue(*parsed, "error");
    if (errorCode) {
        platform::PlatformError error(OAUTH_AUTHORIZATION_ERROR_DOMAIN, -1);
        // Only a short printable code is carried: the redirect is outside data.
        vmk::string code = errorCode->substr(0, 64);
        for (char& c : code) {
            if (c < 0x20 || c > 0x7E) {
                c = '?';
            }
        }
        error.SetUserInfo(OAUTH_ERROR_KEY, code);
        Fail(error);
        return true;
    }
    const std::optional<vmk::string>& code = *QueryValue(*parsed, "code");
    if (!code || code->empty()) {
        Fail(MakeOAuthError(OAuthErrorCode::TOKEN_RESPONSE_ERROR, "The redirect carries no code."));
        return true;
    }
    ExchangeCode(*code);
    return true;
}

void OAuthAuthorizationFlow::ExchangeCode(std::string_view code)
{
    FormEncoder form;
    form.Add("grant_type", "authorization_code");
    form.Add("code", code);
    form.Add("redirect_uri", m_request.GetRedirectURL());
    form.Add("code_verifier", m_request.GetCodeVerifier());
    MobileHttpRequest request = MobileHttpClient::ClientFormPost(m_request.GetConfiguration().GetTokenEndpoint(),
                                                                 m_request.GetClientID(), m_request.GetClientSecret(),
                                                                 form.Encode());
    // The flow lives until the exchange answers: nobody holds a resumed
    // flow.
    MobileHttpClient::Send(std::move(request), [flow = shared_from_this()](MobileHttpResult& result) {
        if (flow->m_reported) {
            return;
        }
        if (result.m_error) {
            platform::PlatformError error = *result.m_error;
            const vmk::string oauthError = OAuthTokenResponse::ReadOAuthError(result.m_body);
            if (!oauthError.empty()) {
                error.SetUserInfo(OAUTH_ERROR_KEY, oauthError);
            }
            flow->Fail(error);
            return;
        }
        const std::optional<OAuthTokenResponse> tokens = OAuthTokenResponse::FromReply(result.m_json, MobileClock::Now());
        if (!tokens) {
            flow->Fail(MakeOAuthError(OAuthErrorCode::TOKEN_RESPONSE_ERROR, "The token reply carries no tokens."));
            return;
        }
        flow->m_reported = true;
        const Completion completion = std::move(flow->m_completion);
        flow->m_completion = nullptr;
        completion(&*tokens, nullptr);
    });
}

void OAuthAuthorizationFlow::Fail(const platform::PlatformError& error)
{
    m_finished = true;
    if (m_reported) {
        return;
    }
    m_reported = true;
    const Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) {
        completion(nullptr, &error);
    }
}

void OAuthAuthorizationFlow::cancel()
{
    if (m_reported) {
        return;
    }
    const vmk::shared_ptr<OAuthAuthorizationFlow> keep = shared_from_this();
    ClosePage();
    Fail(MakeOAuthError(OAuthErrorCode::PROGRAM_CANCELED, "The authorization flow was cancelled."));
}

void OAuthAuthorizationFlow::ClosePage()
{
    if (m_page) {
        m_page->SetDelegate({});
        m_page->Dismiss(true, {});
    }
}

void OAuthAuthorizationFlow::BrowserPageDidCompleteInitialLoad(platform::BrowserPage&, bool)
{
    // A page that failed to load shows its error until the person closes it.
}

void OAuthAuthorizationFlow::BrowserPageDidFinish(platform::BrowserPage&)
{
    if (m_finished) {
        return;
    }
    Fail(MakeOAuthError(OAuthErrorCode::USER_CANCELED, "The person closed the sign-in page."));
}

} // namespace zun
