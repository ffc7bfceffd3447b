#include "QuorlMobileLib/signin/WebSignIn.h"

#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/oauth2/OAuthErrors.h"
#include "QuorlMobileLib/signin/tests/SignInTestDelegate.h"
#include "platform/browserservices/page/BrowserPage.h"
#include "platform/uikit/app/ViewController.h"
#include "tests/support/accountservice/MobileServiceHarness.h"
#include "tests/support/accountservice/PeerCodecs.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using zun::OAuthTokenResponse;
using zun::WebSignIn;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::LoopbackAccountService;
using zun::testing_support::MobileServiceHarness;
using zun::testing_support::SignInTestDelegate;
using Endpoint = LoopbackAccountService::Endpoint;
namespace MobileErrorCode = zun::MobileErrorCode;
namespace platform = zun::platform;

struct SignInOutcome {
    bool m_done = false;
    int m_calls = 0;
    std::string m_accessToken;
    std::string m_refreshToken;
    int64_t m_expiry = 0;
    std::optional<int64_t> m_code;
    std::string m_underlyingOAuthError;
};

class WebSignInTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_harness.IsStarted()); }
    void TearDown() override
    {
        m_delegate.FlowSession().setCurrentAuthorizationFlow(nullptr);
        for (const auto& page : platform::BrowserPage::GetPresentedPages()) {
            page->Dismiss(false, {});
        }
    }

    std::shared_ptr<SignInOutcome> Start(const std::string& issuer = {})
    {
        auto pOutcome = std::make_shared<SignInOutcome>();
        WebSignIn::authorize(m_harness.Configuration(issuer), &m_presenter, m_delegate.FlowSession(),
                             [pOutcome](const OAuthTokenResponse* pTokens, const platform::PlatformError* pError) {
                                 pOutcome->m_done = true;
                                 ++pOutcome->m_calls;
                                 if (pTokens != nullptr) {
                                     pOutcome->m_accessToken = pTokens->GetAccessToken().c_str();
                                     pOutcome->m_refreshToken = pTokens->GetRefreshToken()->c_str();
                                     pOutcome->m_expiry = pTokens->GetAccessTokenExpiration();
                                 } else {
                                     pOutcome->m_code = pError->GetCode();
                                     if (const vmk::string* pOAuth = pError->FindUserInfo(zun::OAUTH_ERROR_KEY)) {
                                         pOutcome->m_underlyingOAuthError = pOAuth->c_str();
                                     }
                                 }
                             });
        return pOutcome;
    }

    static void WaitFor(const std::shared_ptr<SignInOutcome>& pOutcome)
    {
        EXPECT_TRUE(MobileServiceHarness::Pump([&] { return pOutcome->m_done; }));
    }

    LoopbackAccountService& Service() { return m_harness.Service(); }

    MobileServiceHarness m_harness;
    SignInTestDelegate m_delegate;
    platform::ViewController m_presenter;
};

TEST_F(WebSignInTest, TheCodeComesBackThroughTheRedirectAndIsExchangedWithItsVerifier)
{
    const auto pOutcome = Start();
    WaitFor(pOutcome);
    ASSERT_FALSE(pOutcome->m_code.has_value());
    EXPECT_EQ(pOutcome->m_calls, 1);
    EXPECT_FALSE(pOutcome->m_accessToken.empty());
    EXPECT_FALSE(pOutcome->m_refreshToken.empty());
    EXPECT_EQ(pOutcome->m_expiry, static_cast<int64_t>(MobileServiceHarness::GetNow()) + 3600);

    const auto authorizations = Service().Requests(Endpoint::AUTHORIZE);
    ASSERT_EQ(authorizations.size(), 1u);
    const HttpTestRequest& authorize = authorizations[0];
    EXPECT_EQ(authorize.QueryValue("client_id"), MobileServiceHarness::CLIENT_ID);
    EXPECT_EQ(authorize.QueryValue("redirect_uri"), MobileServiceHarness::REDIRECT_URI);
    EXPECT_EQ(authorize.QueryValue("scope"), "openid offline");
    EXPECT_EQ(authorize.QueryValue("code_challenge_method"), "S256");
    EXPECT_EQ(authorize.QueryValue("state").size(), 43u);
    EXPECT_EQ(authorize.QueryValue("nonce").size(), 43u);
    EXPECT_EQ(authorize.m_target.find(MobileServiceHarness::CLIENT_SECRET), std::string::npos)
        << "the client secret never passes through the browser";

    const auto tokens = Service().Requests(Endpoint::TOKEN);
    ASSERT_EQ(tokens.size(), 1u);
    const auto form = zun::testing_support::PeerParseForm(tokens[0].m_body);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(zun::testing_support::PeerCodeChallenge(zun::testing_support::PeerFormValue(*form, "code_verifier")),
              authorize.QueryValue("code_challenge"));
    ASSERT_EQ(m_delegate.OpenedUrls().size(), 1u);
    EXPECT_TRUE(m_delegate.OpenedUrls()[0].m_taken);
    EXPECT_EQ(m_delegate.FlowSession().currentAuthorizationFlow(), nullptr) << "a resumed flow is let go";
    EXPECT_TRUE(platform::BrowserPage::GetPresentedPages().empty());
    m_harness.ExpectNothingSecretLogged();
}

TEST_F(WebSignInTest, ARedirectThatIsNotTheAnswerToTheRequestSignsNobodyIn)
{
    struct Case {
        const char* m_name;
        LoopbackAccountService::AuthorizeScript m_script;
        bool m_taken;
        std::string m_oauthError;
    };
    LoopbackAccountService::AuthorizeScript wrongState;
    wrongState.m_state = "forged-state";
    LoopbackAccountService::AuthorizeScript otherHost;
    otherHost.m_redirectBase = "quorl-jav://elsewhere/callback";
    LoopbackAccountService::AuthorizeScript otherPath;
    otherPath.m_redirectBase = "quorl-jav://oauth/callback/extra";
    LoopbackAccountService::AuthorizeScript otherScheme;
    otherScheme.m_redirectBase = "quorl-other://oauth/callback";
    LoopbackAccountService::AuthorizeScript tamperedChallenge;
    tamperedChallenge.m_replaceChallenge = true;
    LoopbackAccountService::AuthorizeScript denied;
    denied.m_error = "access_denied";
    const std::vector<Case> cases = {
        {"state", wrongState, true, ""},
        {"redirect host", otherHost, false, ""},
        {"redirect path", otherPath, false, ""},
        {"redirect scheme", otherScheme, false, ""},
        {"verifier", tamperedChallenge, true, "invalid_grant"},
        {"refused", denied, true, "access_denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        Service().SetAuthorizeScript(c.m_script);
        const size_t tokenRequests = Service().RequestCount(Endpoint::TOKEN);
        const size_t opened = m_delegate.OpenedUrls().size();
        const auto pOutcome = Start();
        if (!c.m_taken) {
            // The foreign redirect is left alone; the flow waits until the
            // person gives up.
            ASSERT_TRUE(MobileServiceHarness::Pump([&] { return m_delegate.OpenedUrls().size() > opened; }));
            EXPECT_FALSE(m_delegate.OpenedUrls().back().m_taken);
            ASSERT_NE(m_delegate.FlowSession().currentAuthorizationFlow(), nullptr);
            EXPECT_FALSE(pOutcome->m_done);
            const auto pages = platform::BrowserPage::GetPresentedPages();
            ASSERT_EQ(pages.size(), 1u);
            pages[0]->Close();
        }
        WaitFor(pOutcome);
        EXPECT_EQ(pOutcome->m_calls, 1);
        EXPECT_EQ(pOutcome->m_code, MobileErrorCode::SIGN_IN_FAILED);
        EXPECT_EQ(pOutcome->m_underlyingOAuthError, c.m_oauthError);
        const bool exchanged = c.m_script.m_replaceChallenge;
        EXPECT_EQ(Service().RequestCount(Endpoint::TOKEN) - tokenRequests, exchanged ? 1u : 0u);
        EXPECT_TRUE(platform::BrowserPage::GetPresentedPages().empty());
        m_delegate.FlowSession().setCurrentAuthorizationFlow(nullptr);
    }
}

TEST_F(WebSignInTest, ADiscoveryDocumentOfAnotherIssuerOrWithPlainEndpointsIsNotTrusted)
{
    struct Case {
        const char* m_member;
        std::string m_value;
    };
    const std::string issuer = Service().Issuer() + "/shield";
    const std::vector<Case> cases = {
        {"issuer", "\"https://elsewhere.example/shield\""},
        {"issuer", "\"" + issuer + "/\""},
        {"issuer", "7"},
        {"authorization_endpoint", "\"http://127.0.0.1:1/shield/oauth/authorize\""},
        {"token_endpoint", "\"http://127.0.0.1:1/shield/oauth/token\""},
        {"token_endpoint", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_member + std::string("=") + c.m_value);
        Service().ClearDiscoveryMembers();
        Service().SetDiscoveryMember(c.m_member, c.m_value);
        const auto pOutcome = Start();
        WaitFor(pOutcome);
        EXPECT_EQ(pOutcome->m_code, MobileErrorCode::SIGN_IN_FAILED);
        EXPECT_TRUE(platform::BrowserPage::GetPresentedPages().empty()) << "no page is shown";
    }
    Service().ClearDiscoveryMembers();
    EXPECT_EQ(Service().RequestCount(Endpoint::AUTHORIZE), 0u);

    LoopbackAccountService::Fault unavailable;
    unavailable.m_status = 503;
    Service().SetFault(Endpoint::DISCOVERY, unavailable);
    const auto pOutcome = Start();
    WaitFor(pOutcome);
    EXPECT_EQ(pOutcome->m_code, MobileErrorCode::SIGN_IN_FAILED);
}

TEST_F(WebSignInTest, ClosingThePageFailsTheSignInAndANewerSignInCancelsTheOlder)
{
    // The authorization page stalls, so the person is still looking at it.
    LoopbackAccountService::Fault slow;
    slow.m_status = 200;
    slow.m_contentType = "text/html";
    slow.m_body = "<html></html>";
    Service().SetFault(Endpoint::AUTHORIZE, slow);

    const auto pFirst = Start();
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return m_delegate.FlowSession().currentAuthorizationFlow() != nullptr; }));
    const auto pSecond = Start();
    ASSERT_TRUE(MobileServiceHarness::Pump([&] { return pFirst->m_done; }));
    EXPECT_EQ(pFirst->m_code, MobileErrorCode::CANCELLED) << "a replaced flow is told so";
    EXPECT_FALSE(pSecond->m_done);

    ASSERT_TRUE(MobileServiceHarness::Pump([] { return platform::BrowserPage::GetPresentedPages().size() == 1; }));
    platform::BrowserPage::GetPresentedPages()[0]->Close();
    WaitFor(pSecond);
    EXPECT_EQ(pSecond->m_code, MobileErrorCode::SIGN_IN_FAILED) << "closing the sheet is a failed sign-in";
    EXPECT_EQ(pFirst->m_calls, 1);
    EXPECT_EQ(pSecond->m_calls, 1);
}

} // namespace
