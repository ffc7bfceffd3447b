#include "QuorlMobileLib/signin/GameCentreLogin.h"

#include "QuorlMobileLib/analytics/MobileAttribution.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "libs/codec/Base64.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/gamekit/localplayer/LocalPlayer.h"
#include "platform/uikit/app/ViewController.h"
#include "platform/uikit/device/SystemVersion.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <utility>

namespace zun {

namespace {

std::string StdText(const vmk::string& text)
{
    return std::string(text.data(), text.size());
}

vmk::string Base64Text(const vmk::vector<uint8_t>& bytes)
{
    vmk::string text;
    Base64::Instance().Encode(text, bytes.data(), bytes.size());
    return text;
}

} // namespace

GameCentreLogin& GameCentreLogin::sharedGameCentreLogin()
{
    static GameCentreLogin s_login;
    return s_login;
}

GameCentreLogin::GameCentreLogin()
{
    setup();
}

void GameCentreLogin::setup()
{
    responseSent = false;
}

void GameCentreLogin::Reset()
{
    ClearIdentity();
    m_gamePlayerId.clear();
    m_teamPlayerId.clear();
    m_publicKeyUrl.clear();
    m_timestamp.clear();
    SecretText::Wipe(m_signature);
    SecretText::Wipe(m_salt);
    m_pendingSuccess = nullptr;
    m_pendingFailure = nullptr;
    setup();
}

void GameCentreLogin::ClearIdentity()
{
    m_playerId.clear();
    m_playerName.clear();
    m_isAuthenticated = false;
    m_isUnderAge = false;
}

void GameCentreLogin::enableGameCenter(platform::ViewController* pViewController, std::function<void()> onSuccess,
                                       Failure onFailure)
{
    platform::LocalPlayer& player = platform::LocalPlayer::Local();
    if (player.HasAuthenticateHandler() && responseSent) {
        if (!m_teamPlayerId.empty() && !m_gamePlayerId.empty()) {
            onSuccess();
        } else {
            onFailure(MakeMobileError(MobileErrorCode::NOT_AUTHENTICATED));
        }
        return;
    }
    if (m_pendingFailure) {
        // The handler that would have answered the earlier call is replaced.
        const Failure superseded = std::move(m_pendingFailure);
        m_pendingFailure = nullptr;
        m_pendingSuccess = nullptr;
        superseded(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
    }
    m_pendingSuccess = std::move(onSuccess);
    m_pendingFailure = std::move(onFailure);
    player.SetAuthenticateHandler([this, pViewController](platform::ViewController* pScreen,
                                                          const platform::PlatformError* pError) {
        OnAuthentication(pViewController, pScreen, pError);
    });
}

void GameCentreLogin::OnAuthentication(platform::ViewController* pPresenter, platform::ViewController* pScreen,
                                       const platform::PlatformError* pError)
{
    platform::LocalPlayer& player = platform::LocalPlayer::Local();
    if (pScreen != nullptr) {
        if (pPresenter != nullptr) {
            pPresenter->PresentViewController(pScreen, true);
        }
        return;
    }
    if (pPresenter != nullptr && pPresenter->GetPresentedController() != nullptr) {
        pPresenter->PresentViewController(nullptr, true);
    }
    if (pError == nullptr && player.IsAuthenticated()) {
        m_playerId = player.GetPlayerId();
        m_teamPlayerId = player.GetTeamPlayerId();
        m_gamePlayerId = player.GetGamePlayerId();
        m_isAuthenticated = true;
        m_isUnderAge = player.IsUnderage();
        m_playerName = player.GetAlias();
        if (!responseSent) {
            responseSent = true;
            const std::function<void()> success = std::move(m_pendingSuccess);
            m_pendingSuccess = nullptr;
            m_pendingFailure = nullptr;
            if (success) {
                success();
            }
        }
        return;
    }
    // Nobody is signed in any more: no id of an earlier player stays behind.
    ClearIdentity();
    m_gamePlayerId.clear();
    m_teamPlayerId.clear();
    const platform::PlatformError error =
        pError != nullptr ? MakeMobileError(MobileErrorCode::NOT_AUTHENTICATED, *pError)
                          : MakeMobileError(MobileErrorCode::NOT_AUTHENTICATED);
    if (!responseSent) {
        responseSent = true;
        const Failure failure = std::move(m_pendingFailure);
        m_pendingSuccess = nullptr;
        m_pendingFailure = nullptr;
        if (failure) {
            failure(error);
        }
    }
}

void GameCentreLogin::getOneTimeLoginToken(std::string_view url, TokenSuccess onSuccess, Failure onFailure)
{
    if (!m_isAuthenticated) {
        onFailure(MakeMobileError(MobileErrorCode::NOT_AUTHENTICATED));
        return;
    }
    if (m_isUnderAge) {
        onFailure(MakeMobileError(MobileErrorCode::UNDER_AGE));
        return;
    }
    auto pCallbacks = std::make_shared<std::pair<TokenSuccess, Failure>>(std::move(onSuccess), std::move(onFailure));
    // The signature arrives on the framework's queue; the rest of the work
    // (this object's fields, the request) happens on the main thread.
    auto answer = [this, url = vmk::string(url), pCallbacks](const platform::IdentitySignature* pSignature,
                                                             const platform::PlatformError* pError) {
        std::shared_ptr<platform::IdentitySignature> pCopy;
        std::shared_ptr<platform::PlatformError> pErrorCopy;
        if (pSignature != nullptr) {
            pCopy = std::make_shared<platform::IdentitySignature>(*pSignature);
        } else {
            pErrorCopy = std::make_shared<platform::PlatformError>(
                pError != nullptr ? *pError : platform::PlatformError(platform::LocalPlayer::ERROR_DOMAIN, 1));
        }
        platform::DispatchToMain([this, url, pCallbacks, pCopy, pErrorCopy] {
            if (!pCopy) {
                pCallbacks->second(MakeMobileError(MobileErrorCode::SIGNATURE_FAILED, *pErrorCopy));
                return;
            }
            getOneTimeLoginTokenRequest(url, pCopy->m_publicKeyUrl, pCopy->m_signature, pCopy->m_salt,
                                        pCopy->m_timestamp, std::move(pCallbacks->first),
                                        std::move(pCallbacks->second));
        });
    };
    if (platform::IsSystemVersionAtLeast(13, 5)) {
        platform::LocalPlayer::Local().FetchItemsForIdentityVerificationSignature(std::move(answer));
    } else {
        platform::LocalPlayer::Local().GenerateIdentityVerificationSignature(std::move(answer));
    }
}

void GameCentreLogin::getOneTimeLoginTokenRequest(std::string_view url, std::string_view publicKeyURL,
                                                  const vmk::vector<uint8_t>& signature,
                                                  const vmk::vector<uint8_t>& salt, uint64_t timestamp,
                                                  TokenSuccess onSuccess, Failure onFailure)
{
    // The player's ids stay out of the log: they identify a person.
    g_mobileLog.Warn("Valid user has logged in");
    char timestampText[24];
    snprintf(timestampText, sizeof timestampText, "%" PRIu64, timestamp);
    m_publicKeyUrl = publicKeyURL;
    m_timestamp = timestampText;
    SecretText::Wipe(m_signature);
    m_signature = Base64Text(signature);
    SecretText::Wipe(m_salt);
    m_salt = Base64Text(salt);

    Json::Value body(Json::objectValue);
    auto put = [&body](const char* pName, const vmk::string& value) {
        if (!value.empty()) {
            body[pName] = StdText(value);
        }
    };
    put("publicKeyUrl", m_publicKeyUrl);
    put("timestamp", m_timestamp);
    put("signature", m_signature);
    put("salt", m_salt);
    put("playerId", m_playerId);
    put("bundleId", platform::GetBundleIdentifier());
    put("gamePlayerId", m_gamePlayerId);
    put("teamPlayerId", m_teamPlayerId);
    if (platform::IsSystemVersionAtLeast(13, 5)) {
        body["isNewSignatureOrder"] = true;
    }
    MobileHttpClient::Send(MobileHttpClient::JsonPost(url, body), [onSuccess = std::move(onSuccess),
                                                onFailure = std::move(onFailure)](MobileHttpResult& result) {
        if (result.m_error) {
            onFailure(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED, *result.m_error));
            return;
        }
        const Json::Value* pToken = MobileJson::StringMember(result.m_json, "token");
        const Json::Value* pAccount = MobileJson::StringMember(result.m_json, "accountId");
        if (pToken == nullptr || pToken->asString().empty()) {
            // A reply that is no object, or carries no token, signs nobody in.
            onFailure(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
            return;
        }
        std::string token = pToken->asString();
        vmk::string oneTimeLoginToken(token.data(), token.size());
        SecretText::Wipe(token);
        const std::string account = pAccount != nullptr ? pAccount->asString() : std::string();
        onSuccess(oneTimeLoginToken, vmk::string(account.data(), account.size()));
        SecretText::Wipe(oneTimeLoginToken);
    });
}

void GameCentreLogin::authenticateWithGameCentre(const MobileAuthConfiguration& config,
                                                 platform::ViewController* pViewController,
                                                 std::function<void(const vmk::string&)> onSuccess, Failure onFailure)
{
    const vmk::string url = config.issuer() + vmk::string(LOGIN_PATH);
    auto pSuccess = std::make_shared<std::function<void(const vmk::string&)>>(std::move(onSuccess));
    auto pFailure = std::make_shared<Failure>(std::move(onFailure));
    enableGameCenter(
        pViewController,
        [this, url, pSuccess, pFailure] {
            getOneTimeLoginToken(
                url,
                [pSuccess](const vmk::string& oneTimeLoginToken, const vmk::string& accountId) {
                    MobileAttribution::sharedAttribution().setUserID(accountId);
                    (*pSuccess)(oneTimeLoginToken);
                },
                [pFailure](const platform::PlatformError& error) { (*pFailure)(error); });
        },
        [pFailure](const platform::PlatformError& error) { (*pFailure)(error); });
}

} // namespace zun
