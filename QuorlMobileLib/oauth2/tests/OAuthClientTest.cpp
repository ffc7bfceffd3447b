#include "QuorlMobileLib/oauth2/OAuthAuthorizationFlow.h"
#include "QuorlMobileLib/oauth2/OAuthAuthorizationRequest.h"
#include "QuorlMobileLib/oauth2/OAuthServiceConfiguration.h"
#include "QuorlMobileLib/oauth2/OAuthTokenResponse.h"

#include "QuorlMobileLib/core/MobileJson.h"
#include "tests/support/accountservice/PeerCodecs.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <set>
#include <string>
#include <vector>

namespace {

using zun::OAuthAuthorizationFlow;
using zun::OAuthAuthorizationRequest;
using zun::OAuthServiceConfiguration;
using zun::OAuthTokenResponse;

Json::Value Document(const std::string& text)
{
    Json::Value document;
    EXPECT_TRUE(zun::MobileJson::Parse(text.data(), text.size(), document)) << text;
    return document;
}

// RFC 7636 appendix B: both the client's S256 and the test service's.
TEST(OAuthClientTest, TheCodeChallengeIsThePublishedS256)
{
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    EXPECT_EQ(OAuthAuthorizationRequest::CodeChallengeS256(verifier), challenge.c_str());
    EXPECT_EQ(zun::testing_support::PeerCodeChallenge(verifier), challenge);
    // FIPS 180-4's "abc".
    const auto digest = zun::testing_support::PeerSha256("abc");
    EXPECT_EQ(zun::testing_support::PeerBase64Url(digest), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
}

TEST(OAuthClientTest, EachRequestCarriesFreshSecretsAndNoClientSecret)
{
    zun::platform::PlatformError error;
    const auto service = OAuthServiceConfiguration::FromDocument(
        Document("{\"issuer\":\"https://a.quorl.example/shield\","
                 "\"authorization_endpoint\":\"https://a.quorl.example/shield/oauth/authorize?tenant=1\","
                 "\"token_endpoint\":\"https://a.quorl.example/shield/oauth/token\"}"),
        "https://a.quorl.example/shield", error);
    ASSERT_TRUE(service.has_value());
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        const auto request = OAuthAuthorizationRequest::Create(*service, "client id", "client-secret-xyz",
                                                               {"openid", "offline"}, "quorl-jav://oauth/callback", "code");
        ASSERT_TRUE(request.has_value());
        for (const vmk::string* pSecret : {&request->GetState(), &request->GetNonce(), &request->GetCodeVerifier()}) {
            EXPECT_EQ(pSecret->size(), 43u);
            EXPECT_EQ(pSecret->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                      vmk::string::npos);
            EXPECT_TRUE(seen.insert(pSecret->c_str()).second) << "no secret repeats";
        }
        EXPECT_EQ(request->GetCodeChallenge(), OAuthAuthorizationRequest::CodeChallengeS256(request->GetCodeVerifier()));
        const std::string url = request->AuthorizationRequestURL().c_str();
        EXPECT_EQ(url.rfind("https://a.quorl.example/shield/oauth/authorize?tenant=1&response_type=code&client_id=client%20id&"
                            "redirect_uri=quorl-jav%3A%2F%2Foauth%2Fcallback&scope=openid%20offline&state=",
                            0),
                  0u)
            << url;
        EXPECT_NE(url.find("&code_challenge=" + std::string(request->GetCodeChallenge().c_str())), std::string::npos);
        EXPECT_NE(url.find("&code_challenge_method=S256"), std::string::npos);
        EXPECT_EQ(url.find("client-secret-xyz"), std::string::npos);
        EXPECT_EQ(url.find(request->GetCodeVerifier().c_str()), std::string::npos);
    }
}

TEST(OAuthClientTest, ADiscoveryDocumentIsTrustedOnlyForItsOwnIssuerWithHttpsEndpoints)
{
    struct Case {
        const char* m_document;
        bool m_trusted;
    };
    const std::vector<Case> cases = {
        {"{\"issuer\":\"https://a.quorl.example/shield\",\"authorization_endpoint\":\"https://a.quorl.example/x\","
         "\"token_endpoint\":\"https://b.quorl.example/t\"}",
         true},
        {"{\"issuer\":\"https://a.quorl.example/shield/\",\"authorization_endpoint\":\"https://a.quorl.example/x\","
         "\"token_endpoint\":\"https://a.quorl.example/t\"}",
         false},
        {"{\"issuer\":\"HTTPS://A.QUORL.EXAMPLE/shield\",\"authorization_endpoint\":\"https://a.quorl.example/x\","
         "\"token_endpoint\":\"https://a.quorl.example/t\"}",
         false},
        {"{\"authorization_endpoint\":\"https://a.quorl.example/x\",\"token_endpoint\":\"https://a.quorl.example/t\"}",
         false},
        {"{\"issuer\":\"https://a.quorl.example/shield\",\"authorization_endpoint\":\"http://a.quorl.example/x\","
         "\"token_endpoint\":\"https://a.quorl.example/t\"}",
         false},
        {"{\"issuer\":\"https://a.quorl.example/shield\",\"authorization_endpoint\":\"https://a.quorl.example/x\","
         "\"token_endpoint\":\"javascript:alert(1)\"}",
         false},
        {"{\"issuer\":\"https://a.quorl.example/shield\",\"authorization_endpoint\":[\"https://a.quorl.example/x\"],"
         "\"token_endpoint\":\"https://a.quorl.example/t\"}",
         false},
        {"[\"https://a.quorl.example/shield\"]", false},
    };
    for (const Case& c : cases) {
        zun::platform::PlatformError error;
        const auto service = OAuthServiceConfiguration::FromDocument(Document(c.m_document),
                                                                     "https://a.quorl.example/shield", error);
        EXPECT_EQ(service.has_value(), c.m_trusted) << c.m_document;
    }
}

TEST(OAuthClientTest, OnlyTheRedirectUriItselfResumesAFlow)
{
    struct Case {
        const char* m_url;
        bool m_matches;
    };
    const std::vector<Case> cases = {
        {"quorl-jav://oauth/callback?code=1&state=2", true},
        {"QUORL-JAV://OAUTH/callback?code=1", true},
        {"quorl-jav://oauth/callback", true},
        {"quorl-jav://oauth/callback/?code=1", false},
        {"quorl-jav://oauth/Callback?code=1", false},
        {"quorl-jav://oauth.evil/callback?code=1", false},
        {"quorl-jav://oauth:77/callback?code=1", false},
        {"quorl-other://oauth/callback?code=1", false},
        {"quorl-jav:/oauth/callback?code=1", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OAuthAuthorizationFlow::MatchesRedirect(c.m_url, "quorl-jav://oauth/callback"), c.m_matches)
            << c.m_url;
    }
    EXPECT_TRUE(OAuthAuthorizationFlow::MatchesRedirect("https://h.example:443/cb?x", "https://h.example/cb"));
}

TEST(OAuthClientTest, AGrantNeedsAnAccessTokenAndItsLifetimeIsTakenWithCare)
{
    struct Case {
        const char* m_reply;
        bool m_granted;
        int64_t m_expiry;
        bool m_refresh;
    };
    const double now = 1000.75;
    const std::vector<Case> cases = {
        {"{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_in\":60}", true, 1060, true},
        {"{\"access_token\":\"a\",\"expires_in\":\"60\"}", true, 1060, false},
        {"{\"access_token\":\"a\",\"refresh_token\":\"\",\"expires_in\":-1}", true, 1000, false},
        {"{\"access_token\":\"a\",\"expires_in\":true}", true, 1000, false},
        {"{\"access_token\":\"a\",\"expires_in\":1e300}", true, 1000, false},
        {"{\"access_token\":\"\",\"expires_in\":60}", false, 0, false},
        {"{\"access_token\":7}", false, 0, false},
        {"[{\"access_token\":\"a\"}]", false, 0, false},
    };
    for (const Case& c : cases) {
        const auto grant = OAuthTokenResponse::FromReply(Document(c.m_reply), now);
        ASSERT_EQ(grant.has_value(), c.m_granted) << c.m_reply;
        if (grant) {
            EXPECT_EQ(grant->GetAccessTokenExpiration(), c.m_expiry) << c.m_reply;
            EXPECT_EQ(grant->GetRefreshToken().has_value(), c.m_refresh) << c.m_reply;
        }
    }
}

} // namespace
