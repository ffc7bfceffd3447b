#include "QuorlMobileLib/auth/MobileAuthStateManager.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileClock.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileServicesSettings.h"
#include "QuorlMobileLib/core/SecretText.h"

#include <cmath>
#include <utility>

namespace zun {

namespace {

struct SharedAuthState {
    vmk::shared_ptr<const MobileAuthConfiguration> m_config;
    vmk::shared_ptr<MobileAuthStateWriter> m_writer;
    MobileAuthState m_state;
    vmk::shared_ptr<const MobileAuthComms> m_comms;
    // Counts every replacement of the record, so that a refresh that
    // finishes after one does not write over it.
    uint64_t m_generation = 0;
    bool m_refreshing = false;
    vmk::vector<MobileAuthStateManager::FreshTokenCallback> m_refreshWaiters;
};

SharedAuthState& Shared()
{
    static SharedAuthState s_state;
    return s_state;
}

vmk::string IssuerPath(std::string_view path)
{
    return Shared().m_config->issuer() + vmk::string(path);
}

void ReplaceState(MobileAuthState state)
{
    SharedAuthState& shared = Shared();
    shared.m_state = std::move(state);
    ++shared.m_generation;
    shared.m_writer->saveAuthState(shared.m_state);
}

// Hands the current token, or `error` when it is not fresh, to each waiter.
void AnswerWaiters(vmk::vector<MobileAuthStateManager::FreshTokenCallback> waiters, const platform::PlatformError* pError)
{
    for (const auto& waiter : waiters) {
        const SharedAuthState& shared = Shared();
        if (pError == nullptr && MobileAuthStateManager::IsFreshAt(shared.m_state, MobileClock::Now())) {
            const vmk::string token = shared.m_state.accessToken();
            waiter(token, nullptr);
        } else {
            const platform::PlatformError error =
                pError != nullptr ? *pError : MakeMobileError(MobileErrorCode::REFRESH_FAILED);
            waiter(vmk::string(), &error);
        }
    }
}

} // namespace

MobileAuthStateManager::MobileAuthStateManager(vmk::shared_ptr<MobileAuthStateWriter> writer,
                                               vmk::shared_ptr<const MobileAuthConfiguration> config,
                                               vmk::shared_ptr<const MobileAuthComms> comms)
{
    SharedAuthState& shared = Shared();
    shared.m_config = std::move(config);
    shared.m_writer = std::move(writer);
    shared.m_comms = std::move(comms);
    shared.m_state = shared.m_writer->loadAuthState();
    ++shared.m_generation;
}

bool MobileAuthStateManager::IsFreshAt(const MobileAuthState& state, double now)
{
    if (!state.hasAccessToken() || !state.accessTokenExpiration()) {
        return false;
    }
    // Whole seconds on both sides; equal is not fresh.
    return std::trunc(*state.accessTokenExpiration()) >
           std::trunc(now) + static_cast<double>(FRESHNESS_MARGIN_SECONDS);
}

bool MobileAuthStateManager::isAuthStateFresh() const
{
    return IsFreshAt(Shared().m_state, MobileClock::Now());
}

bool MobileAuthStateManager::isUserAuthenticated() const
{
    return Shared().m_state.hasAccessToken();
}

MobileAuthState MobileAuthStateManager::GetCurrentState()
{
    return Shared().m_state;
}

void MobileAuthStateManager::storeTokens(const MobileAuthState& state)
{
    ReplaceState(state);
}

void MobileAuthStateManager::clearAuthState()
{
    ReplaceState(MobileAuthState());
}

void MobileAuthStateManager::performActionWithFreshTokens(FreshTokenCallback callback)
{
    SharedAuthState& shared = Shared();
    if (isAuthStateFresh()) {
        const vmk::string token = shared.m_state.accessToken();
        callback(token, nullptr);
        return;
    }
    if (shared.m_refreshing) {
        shared.m_refreshWaiters.push_back(std::move(callback));
        return;
    }
    if (!shared.m_state.hasRefreshToken()) {
        // Nothing to refresh with: the user is signed out.
        clearAuthState();
        const platform::PlatformError error = MakeMobileError(MobileErrorCode::NO_REFRESH_TOKEN);
        callback(vmk::string(), &error);
        return;
    }
    shared.m_refreshing = true;
    shared.m_refreshWaiters.push_back(std::move(callback));
    const uint64_t generation = shared.m_generation;
    shared.m_comms->refreshTokens(
        IssuerPath(TOKEN_PATH), *shared.m_config, shared.m_state.refreshToken(),
        [generation](const vmk::string& accessToken, const vmk::string& refreshToken, int64_t expiry) {
            SharedAuthState& state = Shared();
            state.m_refreshing = false;
            vmk::vector<FreshTokenCallback> waiters;
            waiters.swap(state.m_refreshWaiters);
            if (generation == state.m_generation) {
                // In place: the record keeps its version.
                MobileAuthState refreshed = state.m_state;
                refreshed.setAccessToken(accessToken);
                refreshed.setRefreshToken(refreshToken);
                refreshed.setAccessTokenExpiration(static_cast<double>(expiry));
                ReplaceState(std::move(refreshed));
                for (const auto& waiter : waiters) {
                    waiter(accessToken, nullptr);
                }
                return;
            }
            // The record was replaced while the refresh ran: the new one
            // answers, and this refresh's tokens are dropped.
            AnswerWaiters(std::move(waiters), nullptr);
        },
        [generation](const platform::PlatformError& error) {
            SharedAuthState& state = Shared();
            state.m_refreshing = false;
            vmk::vector<FreshTokenCallback> waiters;
            waiters.swap(state.m_refreshWaiters);
            const vmk::string* pOAuthError = error.FindUserInfo(MOBILE_OAUTH_ERROR_KEY);
            if (generation == state.m_generation && pOAuthError != nullptr && *pOAuthError == "invalid_grant") {
                // The service no longer honours the refresh token.
                ReplaceState(MobileAuthState());
            }
            AnswerWaiters(std::move(waiters), &error);
        });
}

void MobileAuthStateManager::logout(std::function<void()> onSuccess, Failure onFailure)
{
    SharedAuthState& shared = Shared();
    if (!shared.m_state.hasRefreshToken()) {
        clearAuthState();
        return;
    }
    const vmk::string refreshToken = shared.m_state.refreshToken();
    shared.m_comms->performLogout(
        IssuerPath(REVOKE_PATH), *shared.m_config, refreshToken,
        [onSuccess = std::move(onSuccess)] {
            ReplaceState(MobileAuthState());
            if (onSuccess) {
                onSuccess();
            }
        },
        [onFailure = std::move(onFailure)](const platform::PlatformError& error) {
            // The person asked to sign out: the tokens go even when the
            // service could not be told.
            ReplaceState(MobileAuthState());
            if (onFailure) {
                onFailure(error);
            }
        });
}

void MobileAuthStateManager::requestGameToken(std::function<void(const vmk::string&)> onSuccess, Failure onFailure)
{
    SharedAuthState& shared = Shared();
    vmk::string path(GAME_TOKEN_PATH);
    path.append(MobileServicesSettings::Current().m_gameId).append(GAME_TOKEN_SUFFIX);
    shared.m_comms->requestGameToken(IssuerPath(path), shared.m_state.accessToken(), std::move(onSuccess),
                                     std::move(onFailure));
}

void MobileAuthStateManager::requestOAuth2Tokens(std::string_view grantType, std::string_view oneTimeLoginToken,
                                                 std::string_view redirTo, std::string_view sig,
                                                 std::function<void()> onSuccess, Failure onFailure)
{
    SharedAuthState& shared = Shared();
    shared.m_comms->requestOAuth2Tokens(
        IssuerPath(TOKEN_PATH), *shared.m_config, grantType, oneTimeLoginToken, redirTo, sig,
        [onSuccess = std::move(onSuccess)](const vmk::string& accessToken, const vmk::string& refreshToken,
                                           int64_t expiry) {
            ReplaceState(MobileAuthState(accessToken, refreshToken, static_cast<double>(expiry)));
            MobileAttribution::sharedAttribution().sendEvent("af_login");
            MobileAnalytics::sharedAnalytics().sendEvent("af_login");
            if (onSuccess) {
                onSuccess();
            }
        },
        std::move(onFailure));
}

} // namespace zun
