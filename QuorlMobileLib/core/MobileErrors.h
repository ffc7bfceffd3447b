#pragma once
// The mobile services library's errors: the domain "QuorlMobileSDK" and its
// codes. An error raised because an underlying service failed (the HTTP
// client, the sign-in frameworks) carries that error's user information;
// errors of the library's own checks carry none. The library has no texts
// of its own for these codes.

#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <string_view>

namespace zun {

constexpr std::string_view MOBILE_ERROR_DOMAIN = "QuorlMobileSDK";

namespace MobileErrorCode {
// Accompanies a game token delivered normally.
constexpr int64_t NONE = 0;
// The refresh-token request failed.
constexpr int64_t REFRESH_FAILED = 1401;
// The person cancelled (the account sheet, a page's close button), or a
// newer request of the same kind took the place of this one.
constexpr int64_t CANCELLED = 1402;
// A sign-in request failed.
constexpr int64_t SIGN_IN_FAILED = 1403;
// A refresh was needed but no refresh token is held.
constexpr int64_t NO_REFRESH_TOKEN = 1404;
// The same code when the catalogue request fails.
constexpr int64_t SHOP_FAILED = 1404;
constexpr int64_t REVOKE_FAILED = 1405;
constexpr int64_t ACCOUNT_CREATE_LOAD_FAILED = 1406;
constexpr int64_t PENDING_TRANSACTIONS = 1407;
constexpr int64_t NO_PRODUCTS = 1408;
constexpr int64_t ACCOUNT_LINK_LOAD_FAILED = 1410;
constexpr int64_t UNDER_AGE = 1601;
constexpr int64_t NOT_AUTHENTICATED = 1602;
constexpr int64_t SIGNATURE_FAILED = 1604;
constexpr int64_t PURCHASE_FAILED = 1605;
constexpr int64_t PRODUCT_NOT_FOUND = 1606;
} // namespace MobileErrorCode

// The user-information key under which a failed token request carries the
// service's OAuth error code ("invalid_grant" and the like).
constexpr std::string_view MOBILE_OAUTH_ERROR_KEY = "oauth_error";

platform::PlatformError MakeMobileError(int64_t code);
platform::PlatformError MakeMobileError(int64_t code, const platform::PlatformError& underlying);

} // namespace zun
