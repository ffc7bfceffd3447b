#pragma once
// The account service's four calls that the library makes itself: the
// refresh-token grant (RFC 6749 section 6), token revocation (RFC 7009), the
// game-token request and the one-time-token grant. Addresses are given whole
// by the caller. The token calls authenticate the client with HTTP Basic
// (client id and secret); the game-token call carries the access token as a
// bearer token. Results arrive on the main queue, each request reporting
// once.
//
// A grant reply is read by OAuthTokenResponse; its "refresh_token" may be
// missing (RFC 6749 section 6 lets the service keep the old one), and an
// absurd lifetime leaves the access token expired at once, so the next use
// refreshes it. A grant the
// service refused (status 400 or 401) carries the OAuth error code its body
// names ("invalid_grant"...) under MOBILE_OAUTH_ERROR_KEY.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace zun {

class MobileAuthComms {
public:
    using TokenSuccess =
        std::function<void(const vmk::string& accessToken, const vmk::string& refreshToken, int64_t expiry)>;
    using Failure = std::function<void(const platform::PlatformError& error)>;

    // "Basic " and the base64 of "client id:client secret".
    static vmk::string basicAuthParam(std::string_view clientID, std::string_view clientSecret);

    // 1404 at once without a refresh token; 1401 when the call fails. A
    // reply without a new refresh token gives back the one sent.
    void refreshTokens(std::string_view url, const MobileAuthConfiguration& config, std::string_view refreshToken,
                       TokenSuccess onSuccess, Failure onFailure) const;
    // 1405 when the call fails.
    void performLogout(std::string_view url, const MobileAuthConfiguration& config, std::string_view refreshToken,
                       std::function<void()> onSuccess, Failure onFailure) const;
    // The reply's body is the game token; 1403 when the call fails or the
    // body is not UTF-8.
    void requestGameToken(std::string_view url, std::string_view accessToken,
                          std::function<void(const vmk::string& gameToken)> onSuccess, Failure onFailure) const;
    // The HTTP client's own error when the call fails (not a library error).
    void requestOAuth2Tokens(std::string_view url, const MobileAuthConfiguration& config, std::string_view grantType,
                             std::string_view oneTimeLoginToken, std::string_view redirTo, std::string_view sig,
                             TokenSuccess onSuccess, Failure onFailure) const;
};

} // namespace zun
