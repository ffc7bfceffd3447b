#pragma once
// Sign-in through the platform's game identity: the local player is
// authenticated by the game-identity framework, which then signs an
// identity-verification request; the signature and the player's ids go to
// the account service's login, which answers a one-time login token and the
// account id. One process-wide object.
//
// The framework's authentication handler stays installed for the process
// and may be called again whenever the player's state changes; only the
// first outcome reaches a caller through it, later calls are answered from
// the ids it stored. A failed authentication forgets every id, so no later
// call goes on with a player that is no longer signed in; a call that a
// newer one replaces before the handler answered hears 1403. Nothing here
// logs a player's ids or the signature. Main thread.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

namespace platform {
class ViewController;
}

class GameCentreLogin {
public:
    static constexpr std::string_view LOGIN_PATH = "/gamecenter/v3/login";

    using Failure = std::function<void(const platform::PlatformError& error)>;
    using TokenSuccess = std::function<void(const vmk::string& oneTimeLoginToken, const vmk::string& accountId)>;

    // Created on first use; creating it runs setup.
    static GameCentreLogin& sharedGameCentreLogin();
    void setup();
    bool isAuthenticated() const { return m_isAuthenticated; }

    void enableGameCenter(platform::ViewController* pViewController, std::function<void()> onSuccess,
                          Failure onFailure);
    // 1602 when the player is not authenticated, 1601 when under age, 1604
    // when the signature fails, 1403 when the login request fails.
    void getOneTimeLoginToken(std::string_view url, TokenSuccess onSuccess, Failure onFailure);
    void getOneTimeLoginTokenRequest(std::string_view url, std::string_view publicKeyURL,
                                     const vmk::vector<uint8_t>& signature, const vmk::vector<uint8_t>& salt,
                                     uint64_t timestamp, TokenSuccess onSuccess, Failure onFailure);
    // The whole sign-in against the issuer's login: enable, token, and the
    // account id given to attribution as the user id.
    void authenticateWithGameCentre(const MobileAuthConfiguration& config, platform::ViewController* pViewController,
                                    std::function<void(const vmk::string& oneTimeLoginToken)> onSuccess,
                                    Failure onFailure);

    // Tests: the object as at the start of the process.
    void Reset();

private:
    GameCentreLogin();
    void OnAuthentication(platform::ViewController* pPresenter, platform::ViewController* pScreen,
                          const platform::PlatformError* pError);
    void ClearIdentity();

    vmk::string m_playerId;
    vmk::string m_gamePlayerId;
    vmk::string m_teamPlayerId;
    bool m_isAuthenticated = false;
    bool m_isUnderAge = false;
    vmk::string m_playerName;
    bool responseSent = false;
    vmk::string m_publicKeyUrl;
    vmk::string m_timestamp;
    vmk::string m_signature;
    vmk::string m_salt;

    // The caller waiting for the handler's first outcome.
    std::function<void()> m_pendingSuccess;
    Failure m_pendingFailure;
};

} // namespace zun
