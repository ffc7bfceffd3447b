#pragma once
// An authorization-code request (RFC 6749 section 4.1) with PKCE (RFC 7636,
// method S256): its state, nonce and code verifier are 32 random bytes each
// from the system's secure source, written in base64url. The client secret
// is kept for the code exchange and never put into the authorization URL,
// which passes through the browser. Wipes its secrets when it goes.

#include "QuorlMobileLib/oauth2/OAuthServiceConfiguration.h"
#include "libs/vmk/Containers.h"

#include <optional>
#include <string_view>

namespace zun {

class OAuthAuthorizationRequest {
public:
    static constexpr size_t RANDOM_BYTES = 32;
    static constexpr std::string_view CODE_CHALLENGE_METHOD = "S256";

    // None when no random bytes could be had.
    static std::optional<OAuthAuthorizationRequest> Create(const OAuthServiceConfiguration& configuration,
                                                           std::string_view clientID, std::string_view clientSecret,
                                                           const vmk::vector<vmk::string>& scopes,
                                                           std::string_view redirectURL, std::string_view responseType);
    OAuthAuthorizationRequest(const OAuthAuthorizationRequest& other) = default;
    OAuthAuthorizationRequest(OAuthAuthorizationRequest&& other) = default;
    ~OAuthAuthorizationRequest();

    // The authorization endpoint with the request's query.
    vmk::string AuthorizationRequestURL() const;

    const OAuthServiceConfiguration& GetConfiguration() const { return m_configuration; }
    const vmk::string& GetClientID() const { return m_clientID; }
    const vmk::string& GetClientSecret() const { return m_clientSecret; }
    const vmk::string& GetRedirectURL() const { return m_redirectURL; }
    const vmk::string& GetState() const { return m_state; }
    const vmk::string& GetNonce() const { return m_nonce; }
    const vmk::string& GetCodeVerifier() const { return m_codeVerifier; }
    const vmk::string& GetCodeChallenge() const { return m_codeChallenge; }

    // BASE64URL(SHA256(verifier)) without padding.
    static vmk::string CodeChallengeS256(std::string_view verifier);
    static vmk::string Base64Url(const uint8_t* pData, size_t size);
    // `RANDOM_BYTES` secure random bytes in base64url; none on failure.
    static std::optional<vmk::string> RandomText();

private:
    OAuthAuthorizationRequest() = default;

    OAuthServiceConfiguration m_configuration;
    vmk::string m_clientID;
    vmk::string m_clientSecret;
    vmk::string m_scope;
    vmk::string m_redirectURL;
    vmk::string m_responseType;
    vmk::string m_state;
    vmk::string m_nonce;
    vmk::string m_codeVerifier;
    vmk::string m_codeChallenge;
};

} // namespace zun
