#pragma once
// The OAuth 2 client's errors: a general domain for its own checks and the
// flow's course, and the domain of errors the authorization server named.

#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <string_view>

namespace zun {

constexpr std::string_view OAUTH_GENERAL_ERROR_DOMAIN = "OAuthGeneral";
// Errors the authorization server returned in the redirect ("error"); the
// code is -1 and the server's error text is under OAUTH_ERROR_KEY.
constexpr std::string_view OAUTH_AUTHORIZATION_ERROR_DOMAIN = "OAuthAuthorization";
constexpr std::string_view OAUTH_ERROR_KEY = "OAuthErrorResponseErrorKey";

namespace OAuthErrorCode {
// The discovery document is no usable description of our issuer.
constexpr int64_t INVALID_DISCOVERY_DOCUMENT = -2;
// The person closed the sign-in page.
constexpr int64_t USER_CANCELED = -3;
// The program ended the flow (a newer flow took its place).
constexpr int64_t PROGRAM_CANCELED = -4;
constexpr int64_t NETWORK_ERROR = -5;
// The token endpoint's reply carried no tokens.
constexpr int64_t TOKEN_RESPONSE_ERROR = -8;
// The redirect's state is not the request's: not an answer to it.
constexpr int64_t STATE_MISMATCH = -15;
// No random bytes for the request's secrets.
constexpr int64_t RANDOM_FAILED = -20;
} // namespace OAuthErrorCode

platform::PlatformError MakeOAuthError(int64_t code, std::string_view description);

} // namespace zun
