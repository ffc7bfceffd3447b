#include "QuorlMobileLib/oauth2/OAuthTokenResponse.h"

#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/SecretText.h"

#include <cmath>

namespace zun {

namespace {

constexpr size_t MAX_OAUTH_ERROR_BYTES = 64;

// Seconds from "expires_in": a JSON number or a decimal text; none for
// anything else or an absurd value.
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
    if (!std::isfinite(seconds) || seconds < 0 ||
        seconds > static_cast<double>(OAuthTokenResponse::MAX_EXPIRES_IN_SECONDS)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(seconds);
}

} // namespace

OAuthTokenResponse::~OAuthTokenResponse()
{
    SecretText::Wipe(m_accessToken);
    if (m_refreshToken) {
        SecretText::Wipe(*m_refreshToken);
    }
}

std::optional<OAuthTokenResponse> OAuthTokenResponse::FromReply(const Json::Value& reply, double now)
{
    const Json::Value* pAccess = MobileJson::StringMember(reply, "access_token");
    if (pAccess == nullptr) {
        return std::nullopt;
    }
    std::string access = pAccess->asString();
    if (access.empty()) {
        return std::nullopt;
    }
    OAuthTokenResponse response;
    response.m_accessToken.assign(access.data(), access.size());
    SecretText::Wipe(access);
    if (const Json::Value* pRefresh = MobileJson::StringMember(reply, "refresh_token")) {
        std::string refresh = pRefresh->asString();
        if (!refresh.empty()) {
            response.m_refreshToken = vmk::string(refresh.data(), refresh.size());
        }
        SecretText::Wipe(refresh);
    }
    const std::optional<int64_t> lifetime = ReadLifetime(MobileJson::Member(reply, "expires_in"));
    response.m_expiry = static_cast<int64_t>(std::trunc(lifetime ? now + static_cast<double>(*lifetime) : now));
    return response;
}

vmk::string OAuthTokenResponse::ReadOAuthError(const vmk::vector<uint8_t>& body)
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

} // namespace zun
