#pragma once
// The owner of the signed-in user's tokens. Its state is process-wide and
// shared by every instance (each construction replaces it): the
// configuration, the keychain writer, the current record (loaded from the
// keychain when constructed) and the comms. Every change of the record is
// saved at once.
//
// An access token is fresh when its expiry, in whole seconds, lies more than
// 60 seconds ahead. A stale one is refreshed before use; requests that need
// a fresh token while a refresh runs wait for that refresh instead of
// sending the refresh token a second time (a service that rotates refresh
// tokens would refuse the second). A refresh that the service refuses with
// "invalid_grant" signs the user out; any other failure (no connection, a
// server error) keeps the tokens for the next try. Logging out forgets the
// tokens whether or not the service confirmed the revocation.
//
// Results arrive on the main queue, where the callers live; nothing locks.

#include "QuorlMobileLib/auth/MobileAuthComms.h"
#include "QuorlMobileLib/auth/MobileAuthState.h"
#include "QuorlMobileLib/auth/MobileAuthStateWriter.h"
#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"

#include <functional>
#include <string_view>

namespace zun {

class MobileAuthStateManager {
public:
    using FreshTokenCallback = std::function<void(const vmk::string& accessToken, const platform::PlatformError* pError)>;
    using Failure = MobileAuthComms::Failure;

    static constexpr std::string_view TOKEN_PATH = "/shield/oauth/token";
    static constexpr std::string_view REVOKE_PATH = "/shield/oauth/revoke";
    static constexpr std::string_view GAME_TOKEN_PATH = "/public/v1/games/";
    static constexpr std::string_view GAME_TOKEN_SUFFIX = "/play";
    static constexpr int64_t FRESHNESS_MARGIN_SECONDS = 60;

    // initWithMobileAuthStateWriter:config:authComms:
    MobileAuthStateManager(vmk::shared_ptr<MobileAuthStateWriter> writer,
                           vmk::shared_ptr<const MobileAuthConfiguration> config,
                           vmk::shared_ptr<const MobileAuthComms> comms);

    bool isAuthStateFresh() const;
    // An access token is held, whatever its expiry.
    bool isUserAuthenticated() const;
    void storeTokens(const MobileAuthState& state);
    void clearAuthState();

    // The access token, refreshed first when it is not fresh; the callback
    // gets the token and no error, or no token and the error (1404 without
    // a refresh token, 1401 when the refresh failed).
    void performActionWithFreshTokens(FreshTokenCallback callback);
    // Revokes the refresh token and forgets the tokens. Without a refresh
    // token it only forgets them and calls neither callback.
    void logout(std::function<void()> onSuccess, Failure onFailure);
    // The game token for the current access token, without a freshness test.
    void requestGameToken(std::function<void(const vmk::string& gameToken)> onSuccess, Failure onFailure);
    // Exchanges a one-time login token for tokens, stores them and sends
    // "af_login"; a failure hands on the HTTP client's error and leaves the
    // stored tokens.
    void requestOAuth2Tokens(std::string_view grantType, std::string_view oneTimeLoginToken, std::string_view redirTo,
                             std::string_view sig, std::function<void()> onSuccess, Failure onFailure);

    // The current record (a copy).
    static MobileAuthState GetCurrentState();

    // Whether a record is fresh at `now` (seconds since 1970).
    static bool IsFreshAt(const MobileAuthState& state, double now);
};

} // namespace zun
