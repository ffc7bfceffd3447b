#include "QuorlMobileLib/auth/MobileAuthComms.h"

#include "QuorlMobileLib/core/MobileClock.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/net/FormEncoder.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "QuorlMobileLib/oauth2/OAuthTokenResponse.h"

#include <memory>
#include <utility>

namespace zun {

namespace {

MobileHttpRequest TokenRequest(std::string_view url, const MobileAuthConfiguration& config, const FormEncoder& form)
{
    return MobileHttpClient::ClientFormPost(url, config.clientID(), config.clientSecret(), form.Encode());
}

// The HTTP client's error of a failed call; a reply that carried no grant
// counts as one that did not parse.
platform::PlatformError ClientError(const MobileHttpResult& result)
{
    return result.m_error ? *result.m_error
                          : platform::PlatformError(MobileHttpClient::ERROR_DOMAIN, MobileHttpClient::ERROR_CANNOT_PARSE);
}

// The same, with the OAuth error of a refusal (RFC 6749 section 5.2: status
// 400, or 401 for the client's credentials) when the service named one.
platform::PlatformError CallError(const MobileHttpResult& result)
{
    platform::PlatformError error = ClientError(result);
    if (result.m_status != 400 && result.m_status != 401) {
        return error;
    }
    const vmk::string oauthError = OAuthTokenResponse::ReadOAuthError(result.m_body);
    if (!oauthError.empty()) {
        error.SetUserInfo(MOBILE_OAUTH_ERROR_KEY, oauthError);
    }
    return error;
}

void SendTokenGrant(MobileHttpRequest request, MobileAuthComms::TokenSuccess onSuccess,
                    std::function<void(const MobileHttpResult&)> onFailure)
{
    MobileHttpClient::Send(std::move(request), [onSuccess = std::move(onSuccess),
                                                onFailure = std::move(onFailure)](MobileHttpResult& result) {
        const std::optional<OAuthTokenResponse> grant =
            result.m_error ? std::nullopt : OAuthTokenResponse::FromReply(result.m_json, MobileClock::Now());
        if (!grant) {
            onFailure(result);
            return;
        }
        onSuccess(grant->GetAccessToken(), grant->GetRefreshToken() ? *grant->GetRefreshToken() : vmk::string(),
                  grant->GetAccessTokenExpiration());
    });
}

} // namespace

vmk::string MobileAuthComms::basicAuthParam(std::string_view clientID, std::string_view clientSecret)
{
    return MobileHttpClient::BasicAuthorization(clientID, clientSecret);
}

void MobileAuthComms::refreshTokens(std::string_view url, const MobileAuthConfiguration& config,
                                    std::string_view refreshToken, TokenSuccess onSuccess, Failure onFailure) const
{
    if (refreshToken.empty()) {
        const platform::PlatformError error = MakeMobileError(MobileErrorCode::NO_REFRESH_TOKEN);
        onFailure(error);
        return;
    }
    FormEncoder form;
    form.Add("grant_type", "refresh_token");
    form.Add("refresh_token", refreshToken);
    form.Add("redirect_uri", config.redirectURI());
    form.AddList("scope", config.scopes());
    auto pSentRefreshToken = std::make_shared<vmk::string>(refreshToken);
    SendTokenGrant(
        TokenRequest(url, config, form),
        [onSuccess = std::move(onSuccess), pSentRefreshToken](const vmk::string& accessToken,
                                                              const vmk::string& newRefreshToken, int64_t expiry) {
            onSuccess(accessToken, newRefreshToken.empty() ? *pSentRefreshToken : newRefreshToken, expiry);
            SecretText::Wipe(*pSentRefreshToken);
        },
        [onFailure = std::move(onFailure), pSentRefreshToken](const MobileHttpResult& result) {
            SecretText::Wipe(*pSentRefreshToken);
            onFailure(MakeMobileError(MobileErrorCode::REFRESH_FAILED, CallError(result)));
        });
}

void MobileAuthComms::performLogout(std::string_view url, const MobileAuthConfiguration& config,
                                    std::string_view refreshToken, std::function<void()> onSuccess,
                                    Failure onFailure) const
{
    FormEncoder form;
    form.Add("token", refreshToken);
    form.Add("token_type_hint", "refresh_token");
    MobileHttpClient::Send(TokenRequest(url, config, form), [onSuccess = std::move(onSuccess),
                                                             onFailure = std::move(onFailure)](MobileHttpResult& result) {
        if (result.m_error) {
            onFailure(MakeMobileError(MobileErrorCode::REVOKE_FAILED, CallError(result)));
            return;
        }
        onSuccess();
    });
}

void MobileAuthComms::requestGameToken(std::string_view url, std::string_view accessToken,
                                       std::function<void(const vmk::string&)> onSuccess, Failure onFailure) const
{
    MobileHttpRequest request;
    request.m_url = url;
    request.m_headers.emplace_back("Authorization", vmk::string("Bearer ").append(accessToken));
    request.m_reply = MobileHttpReply::DATA;
    MobileHttpClient::Send(std::move(request), [onSuccess = std::move(onSuccess),
                                                onFailure = std::move(onFailure)](MobileHttpResult& result) {
        if (result.m_error) {
            onFailure(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED, *result.m_error));
            return;
        }
        vmk::string token(reinterpret_cast<const char*>(result.m_body.data()), result.m_body.size());
        if (!SecretText::IsValidUtf8(token)) {
            // A body that is no text is no token.
            SecretText::Wipe(token);
            onFailure(MakeMobileError(MobileErrorCode::SIGN_IN_FAILED));
            return;
        }
        onSuccess(token);
        SecretText::Wipe(token);
    });
}

void MobileAuthComms::requestOAuth2Tokens(std::string_view url, const MobileAuthConfiguration& config,
                                          std::string_view grantType, std::string_view oneTimeLoginToken,
                                          std::string_view redirTo, std::string_view sig, TokenSuccess onSuccess,
                                          Failure onFailure) const
{
    FormEncoder form;
    form.Add("grant_type", grantType);
    form.Add("token", oneTimeLoginToken);
    form.Add("redirTo", redirTo);
    form.Add("sig", sig);
    SendTokenGrant(TokenRequest(url, config, form), std::move(onSuccess),
                   [onFailure = std::move(onFailure)](const MobileHttpResult& result) { onFailure(ClientError(result)); });
}

} // namespace zun
