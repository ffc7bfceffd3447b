#pragma once
// The tokens of a token endpoint's reply (RFC 6749 section 5.1): a JSON
// object with a string "access_token", an optional "refresh_token" and an
// "expires_in" read as whole seconds. A lifetime that is no number (or no
// decimal text), negative or beyond ten years makes the access token
// expire at once. The tokens are secrets: wiped when the object goes.

#include "libs/vmk/Containers.h"

#include <json/value.h>

#include <cstdint>
#include <optional>

namespace zun {

class OAuthTokenResponse {
public:
    static constexpr int64_t MAX_EXPIRES_IN_SECONDS = 10ll * 365 * 24 * 3600;

    OAuthTokenResponse() = default;
    OAuthTokenResponse(const OAuthTokenResponse& other) = default;
    OAuthTokenResponse& operator=(const OAuthTokenResponse& other) = default;
    ~OAuthTokenResponse();

    // The tokens a reply gives when handled at `now` (seconds since 1970);
    // none when it is no object or has no access token.
    static std::optional<OAuthTokenResponse> FromReply(const Json::Value& reply, double now);
    // The "error" code of a refusal's body when it is a short printable
    // text, else empty.
    static vmk::string ReadOAuthError(const vmk::vector<uint8_t>& body);

    const vmk::string& GetAccessToken() const { return m_accessToken; }
    // None when the reply carried none.
    const std::optional<vmk::string>& GetRefreshToken() const { return m_refreshToken; }
    // Whole seconds since 1970: the reply's time plus its lifetime,
    // truncated toward zero.
    int64_t GetAccessTokenExpiration() const { return m_expiry; }

private:
    vmk::string m_accessToken;
    std::optional<vmk::string> m_refreshToken;
    int64_t m_expiry = 0;
};

} // namespace zun
