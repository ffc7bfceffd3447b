// The account service's replies, any bytes with any status and content
// type: the HTTP client's judgement, then each reader of a JSON reply (token
// grants, refusals, the discovery document, the account-ID login's reply).
// The first byte picks the status class and whether JSON must be typed.

#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "QuorlMobileLib/oauth2/OAuthServiceConfiguration.h"
#include "QuorlMobileLib/oauth2/OAuthTokenResponse.h"
#include "QuorlMobileLib/signin/SignInWithAppleResponse.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = pData[0];
    static const long STATUSES[] = {200, 204, 299, 302, 400, 401, 500, 0};
    const long status = STATUSES[selector & 7];
    const zun::MobileHttpReply reply = (selector & 8) != 0 ? zun::MobileHttpReply::JSON : zun::MobileHttpReply::JSON_ANY_TYPE;
    vmk::vector<uint8_t> body(pData + 1, pData + size);
    zun::MobileHttpResult result = zun::MobileHttpClient::Finish(reply, status, 0, false, body,
                                                                 (selector & 16) != 0 ? "application/json" : "text/html",
                                                                 false);
    zun::fuzz::Check(result.m_error.has_value() || (status >= 200 && status <= 299));
    zun::fuzz::Check(result.m_json.isNull() || result.m_json.isObject() || result.m_json.isArray());

    const auto grant = zun::OAuthTokenResponse::FromReply(result.m_json, 1700000000.5);
    if (grant) {
        zun::fuzz::Check(!grant->GetAccessToken().empty());
        zun::fuzz::Check(grant->GetAccessTokenExpiration() >= 1700000000);
        zun::fuzz::Check(grant->GetAccessTokenExpiration() <=
                         1700000001 + zun::OAuthTokenResponse::MAX_EXPIRES_IN_SECONDS);
    }
    const vmk::string oauthError = zun::OAuthTokenResponse::ReadOAuthError(result.m_body);
    zun::fuzz::Check(oauthError.size() <= 64);
    for (const char c : oauthError) {
        zun::fuzz::Check(c >= 0x20 && c <= 0x7E);
    }
    zun::platform::PlatformError error;
    const auto service =
        zun::OAuthServiceConfiguration::FromDocument(result.m_json, "https://account.quorl.example/shield", error);
    if (service) {
        zun::fuzz::Check(service->GetTokenEndpoint().rfind("https://", 0) == 0 ||
                         service->GetTokenEndpoint().rfind("HTTPS://", 0) == 0 || !service->GetTokenEndpoint().empty());
    }
    const auto response = zun::SignInWithAppleResponse::initSignInWithAppleResponseFromDictionary(result.m_json);
    zun::fuzz::Check(!(response.isLinked() && response.isUnlinked()));
    return 0;
}
