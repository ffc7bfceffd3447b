#include "QuorlMobileLib/oauth2/OAuthServiceConfiguration.h"

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "QuorlMobileLib/oauth2/OAuthErrors.h"

#include <utility>

namespace zun {

namespace {

// An https endpoint's text, else none.
std::optional<vmk::string> Endpoint(const Json::Value& document, const char* pName)
{
    const Json::Value* pValue = MobileJson::StringMember(document, pName);
    if (pValue == nullptr) {
        return std::nullopt;
    }
    vmk::string url = MobileAuthConfiguration::HttpsUrlOrEmpty(pValue->asString());
    if (url.empty()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

std::optional<OAuthServiceConfiguration> OAuthServiceConfiguration::FromDocument(const Json::Value& document,
                                                                                 std::string_view issuer,
                                                                                 platform::PlatformError& error)
{
    const Json::Value* pIssuer = MobileJson::StringMember(document, "issuer");
    if (pIssuer == nullptr || pIssuer->asString() != issuer) {
        error = MakeOAuthError(OAuthErrorCode::INVALID_DISCOVERY_DOCUMENT,
                               "The discovery document describes another issuer.");
        return std::nullopt;
    }
    std::optional<vmk::string> authorization = Endpoint(document, "authorization_endpoint");
    std::optional<vmk::string> token = Endpoint(document, "token_endpoint");
    if (!authorization || !token) {
        error = MakeOAuthError(OAuthErrorCode::INVALID_DISCOVERY_DOCUMENT,
                               "The discovery document names no https endpoints.");
        return std::nullopt;
    }
    OAuthServiceConfiguration configuration;
    configuration.m_issuer = issuer;
    configuration.m_authorizationEndpoint = std::move(*authorization);
    configuration.m_tokenEndpoint = std::move(*token);
    return configuration;
}

void OAuthServiceConfiguration::discoverServiceConfigurationForIssuer(std::string_view issuer, Completion completion)
{
    MobileHttpRequest request;
    request.m_url = vmk::string(issuer) + vmk::string(DISCOVERY_PATH);
    request.m_headers.emplace_back("Accept", "application/json");
    request.m_reply = MobileHttpReply::JSON_ANY_TYPE;
    MobileHttpClient::Send(std::move(request), [issuer = vmk::string(issuer),
                                                completion = std::move(completion)](MobileHttpResult& result) {
        if (result.m_error) {
            completion(nullptr, &*result.m_error);
            return;
        }
        platform::PlatformError error;
        const std::optional<OAuthServiceConfiguration> configuration = FromDocument(result.m_json, issuer, error);
        if (!configuration) {
            completion(nullptr, &error);
            return;
        }
        completion(&*configuration, nullptr);
    });
}

} // namespace zun
