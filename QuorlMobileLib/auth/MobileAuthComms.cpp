#include "QuorlMobileLib/auth/MobileAuthComms.h"

#include "QuorlMobileLib/core/MobileClock.h"
#include "QuorlMobileLib/core/MobileErrors.h"
#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "QuorlMobileLib/net/FormEncoder.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "libs/codec/Base64.h"

#include <cmath>
#include <memory>
#include <utility>

namespace zun {

namespace {

constexpr size_t MAX_OAUTH_ERROR_BYTES = 64;

MobileHttpRequest TokenRequest(std::string_view url, const MobileAuthConfiguration& config, const FormEncoder& form)
{
    MobileHttpRequest request;
    request.m_url = url;
    request.m_headers.emplace_back("Authorization", MobileAuthComms::basicAuthParam(config.clientID(),
                                                                                    config.clientSecret()));
    request.m_headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.m_headers.emplace_back("Accept", "application/json");
    request.m_body = form.Encode();
    request.m_reply = MobileHttpReply::JSON_ANY_TYPE;
    return request;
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
    const vmk::string oauthError = MobileAuthComms::ReadOAuthError(result.m_body);
    if (!oauthError.empty()) {
        error.SetUserInfo(MOBILE_OAUTH_ERROR_KEY, oauthError);
    }
    return error;
}

// Seconds from "expires_in": a whole number as a JSON number or a decimal
// text; none for anything else or an absurd value.
std::optional<int64_t> ReadLifetime(const Json::Value* pValue)
{
    if (pValue == nullptr) {
        return std::nullopt;
    }
    double seconds = -1;
    if (pValue->isNumeric() && !pValue->isBool()) {
        seconds = pValue->asDouble();
    } else if (pValue->isString()) {
        const std::string text = pValue->asString();
        if (text.empty() || text.size() > 12) {
            return std::nullopt;
        }
        int64_t value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        seconds = static_cast<double>(value);
    }
    if (!std::isfinite(seconds) || seconds < 0 || seconds > static_cast<double>(MobileAuthComms::MAX_EXPIRES_IN_SECONDS)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(seconds);
}

void SendTokenGrant(MobileHttpRequest request, MobileAuthComms::TokenSuccess onSuccess,
                    std::function<void(const MobileHttpResult&)> onFailure)
{
    MobileHttpClient::Send(std::move(request), [onSuccess = std::move(onSuccess),
                                                onFailure = std::move(onFailure)](MobileHttpResult& result) {
        TokenGrant grant;
        if (result.m_error || !MobileAuthComms::ReadTokenGrant(result.m_json, MobileClock::Now(), grant)) {
            onFailure(result);
            return;
        }
        onSuccess(grant.m_accessToken, grant.m_refreshToken ? *grant.m_refreshToken : vmk::string(), grant.m_expiry);
    });
}

} // namespace

TokenGrant::~TokenGrant()
{
    SecretText::Wipe(m_accessToken);
    if (m_refreshToken) {
        SecretText::Wipe(*m_refreshToken);
    }
}

vmk::string MobileAuthComms::basicAuthParam(std::string_view clientID, std::string_view clientSecret)
{
    vmk::string credentials;
    credentials.reserve(clientID.size() + 1 + clientSecret.size());
    credentials.append(clientID).append(":").append(clientSecret);
    vmk::string header = "Basic ";
    Base64::Instance().Encode(header, credentials.data(), credentials.size());
    SecretText::Wipe(credentials);
    return header;
}

bool MobileAuthComms::ReadTokenGrant(const Json::Value& reply, double now, TokenGrant& grant)
{
    const Json::Value* pAccess = MobileJson::StringMember(reply, "access_token");
    if (pAccess == nullptr) {
        return false;
    }
    std::string access = pAccess->asString();
    if (access.empty()) {
        return false;
    }
    grant.m_accessToken.assign(access.data(), access.size());
    SecretText::Wipe(access);
    if (const Json::Value* pRefresh = MobileJson::StringMember(reply, "refresh_token")) {
        std::string refresh = pRefresh->asString();
        if (!refresh.empty()) {
            grant.m_refreshToken = vmk::string(refresh.data(), refresh.size());
        }
        SecretText::Wipe(refresh);
    }
    const double wholeNow = std::trunc(now);
    const std::optional<int64_t> lifetime = ReadLifetime(MobileJson::Member(reply, "expires_in"));
    // Truncated toward zero after adding, as the reply time has a fraction.
    grant.m_expiry = lifetime ? static_cast<int64_t>(std::trunc(now + static_cast<double>(*lifetime)))
                              : static_cast<int64_t>(wholeNow);
    return true;
}

vmk::string MobileAuthComms::ReadOAuthError(const vmk::vector<uint8_t>& body)
{
    Json::Value document;
    if (!MobileJson::Parse(body.data(), body.size(), document)) {
        return {};
    }
    const Json::Value* pError = MobileJson::StringMember(document, "error");
    if (pError == nullptr) {
        return {};
    }
    const std::string code = pError->asString();
    // RFC 6749's error codes are short printable ASCII; anything else is
    // not a code and is not carried.
    if (code.empty() || code.size() > MAX_OAUTH_ERROR_BYTES) {
        return {};
    }
    for (const char c : code) {
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            return {};
        }
    }
    return vmk::string(code.data(), code.size());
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
