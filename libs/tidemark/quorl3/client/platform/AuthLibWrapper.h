#pragma once
// The game client's wrapper around the sign-in and store library. Only the
// part the platform services and the login reach is declared here; the
// sign-in flow adds the rest. The operations other than RequestReview have
// do-nothing defaults (not signed in, no token), which is what this platform
// has until the sign-in library exists.
//
// The token text is a secret: ClearToken and the destructor wipe it, and
// nothing logs it.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <cstring>

namespace zun::tidemark {

class AuthLibWrapper {
public:
    // The token fetch before connecting is still running.
    static constexpr int32_t TOKEN_FETCH_PENDING = -3;
    static constexpr int32_t TOKEN_REQUEST_TEXTS = 4;

    virtual ~AuthLibWrapper() { WipeToken(); }

    // Asks the platform's store to show its review prompt.
    virtual void RequestReview() = 0;

    // Sign-in state (the account login's queries).
    virtual bool IsAuthenticated() { return false; }
    virtual void LogOut() {}
    // The account token the login block carries for a token login.
    virtual const vmk::string& GetTokenText() const { return m_tokenText; }
    virtual int32_t GetStateCode() const { return 0; }
    // Empties (and wipes) the token text.
    virtual void ClearToken() { WipeToken(); }

    // Before connecting, a token login fetches its token: StartTokenFetch,
    // then GetTokenFetchResult until it is no longer TOKEN_FETCH_PENDING
    // (0: the token is ready; anything else is the library's error code).
    virtual void StartTokenFetch() {}
    virtual int32_t GetTokenFetchResult() { return 0; }
    // Reply 64 of a login that asked for a one-time login token: the four
    // texts to exchange for the account's tokens. The caller wipes its
    // copies afterwards.
    virtual void ExchangeOneTimeToken(const vmk::string (&texts)[TOKEN_REQUEST_TEXTS]) { (void)texts; }
    // Reply 64's user id.
    virtual void SetUserId(uint64_t userId) { (void)userId; }
    // The two platform values of client message 83 (both 0 here).
    virtual uint8_t GetPlatformValue(int32_t which) const
    {
        (void)which;
        return 0;
    }
    // The game was left (logout); no effect on this platform.
    virtual void OnGameLeft() {}
    // Once the player has accepted the current terms, in this order: the
    // analytics registration, the attribution start and the notifications
    // registration. The services behind them are not part of this build.
    virtual void RegisterForAnalytics() {}
    virtual void RequestAttributionConsent() {}
    virtual void RegisterForNotifications() {}

    // Set by a token login (AccountLogin::StartTokenLogin).
    uint8_t m_tokenLoginFlag = 0;

protected:
    void WipeToken()
    {
        if (!m_tokenText.empty()) {
            explicit_bzero(m_tokenText.data(), m_tokenText.size());
        }
        m_tokenText.clear();
    }

    vmk::string m_tokenText;
};

} // namespace zun::tidemark
