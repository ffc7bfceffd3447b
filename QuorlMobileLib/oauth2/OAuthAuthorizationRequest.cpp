#include "QuorlMobileLib/oauth2/OAuthAuthorizationRequest.h"

#include "QuorlMobileLib/core/SecretText.h"
#include "libs/codec/Base64.h"
#include "libs/hal/securerandom/SystemRandom.h"
#include "platform/foundation/url/URLComponents.h"

#include <openssl/sha.h>

namespace zun {

OAuthAuthorizationRequest::~OAuthAuthorizationRequest()
{
    SecretText::Wipe(m_clientSecret);
    SecretText::Wipe(m_codeVerifier);
    SecretText::Wipe(m_state);
    SecretText::Wipe(m_nonce);
}

vmk::string OAuthAuthorizationRequest::Base64Url(const uint8_t* pData, size_t size)
{
    vmk::string text;
    Base64::Instance().Encode(text, pData, size);
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}

vmk::string OAuthAuthorizationRequest::CodeChallengeS256(std::string_view verifier)
{
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(verifier.data()), verifier.size(), digest);
    return Base64Url(digest, sizeof digest);
}

std::optional<vmk::string> OAuthAuthorizationRequest::RandomText()
{
    uint8_t bytes[RANDOM_BYTES];
    int error = 0;
    if (!ReadSystemRandom(bytes, sizeof bytes, &error)) {
        return std::nullopt;
    }
    vmk::string text = Base64Url(bytes, sizeof bytes);
    volatile uint8_t* pBytes = bytes;
    for (size_t i = 0; i < sizeof bytes; ++i) {
        pBytes[i] = 0;
    }
    return text;
}

std::optional<OAuthAuthorizationRequest> OAuthAuthorizationRequest::Create(
    const OAuthServiceConfiguration& configuration, std::string_view clientID, std::string_view clientSecret,
    const vmk::vector<vmk::string>& scopes, std::string_view redirectURL, std::string_view responseType)
{
    std::optional<vmk::string> state = RandomText();
    std::optional<vmk::string> nonce = RandomText();
    std::optional<vmk::string> verifier = RandomText();
    if (!state || !nonce || !verifier) {
        return std::nullopt;
    }
    OAuthAuthorizationRequest request;
    request.m_configuration = configuration;
    request.m_clientID = clientID;
    request.m_clientSecret = clientSecret;
    for (const vmk::string& scope : scopes) {
        if (!request.m_scope.empty()) {
            request.m_scope.push_back(' ');
        }
        request.m_scope.append(scope);
    }
    request.m_redirectURL = redirectURL;
    request.m_responseType = responseType;
    request.m_state = std::move(*state);
    request.m_nonce = std::move(*nonce);
    request.m_codeVerifier = std::move(*verifier);
    request.m_codeChallenge = CodeChallengeS256(request.m_codeVerifier);
    return request;
}

vmk::string OAuthAuthorizationRequest::AuthorizationRequestURL() const
{
    const std::pair<const char*, const vmk::string*> parameters[] = {
        {"response_type", &m_responseType}, {"client_id", &m_clientID},
        {"redirect_uri", &m_redirectURL},   {"scope", &m_scope},
        {"state", &m_state},                {"nonce", &m_nonce},
        {"code_challenge", &m_codeChallenge},
    };
    vmk::string url = m_configuration.GetAuthorizationEndpoint();
    url.push_back(url.find('?') == vmk::string::npos ? '?' : '&');
    for (const auto& parameter : parameters) {
        url.append(parameter.first).append("=").append(platform::URLComponents::PercentEncode(*parameter.second));
        url.push_back('&');
    }
    url.append("code_challenge_method=").append(CODE_CHALLENGE_METHOD);
    return url;
}

} // namespace zun
