#include "QuorlMobileLib/auth/MobileAuthState.h"

#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/SecretText.h"

#include <utility>

namespace zun {

MobileAuthState::MobileAuthState(std::string_view accessToken, std::string_view refreshToken,
                                 std::optional<double> accessTokenExpiration)
    : m_version(vmk::string(CURRENT_VERSION))
    , m_accessToken(vmk::string(accessToken))
    , m_refreshToken(vmk::string(refreshToken))
    , m_accessTokenExpiration(accessTokenExpiration)
{
}

MobileAuthState MobileAuthState::initWithMobileAuthState(const MobileAuthState& other)
{
    MobileAuthState state(other);
    state.m_version = vmk::string(CURRENT_VERSION);
    return state;
}

MobileAuthState MobileAuthState::initWithDictionary(const Json::Value& dictionary)
{
    MobileAuthState state;
    const Json::Value* pVersion = MobileJson::StringMember(dictionary, "version");
    if (pVersion == nullptr || pVersion->asString() != CURRENT_VERSION) {
        return state;
    }
    const Json::Value* pAccess = MobileJson::Member(dictionary, "access");
    const Json::Value* pRefresh = MobileJson::Member(dictionary, "refresh");
    const Json::Value* pExpiry = MobileJson::Member(dictionary, "expiry");
    // A member of the wrong kind makes the record unusable as a whole.
    if ((pAccess != nullptr && !pAccess->isString()) || (pRefresh != nullptr && !pRefresh->isString()) ||
        (pExpiry != nullptr && !pExpiry->isNumeric())) {
        return state;
    }
    state.m_version = vmk::string(CURRENT_VERSION);
    if (pAccess != nullptr) {
        std::string text = pAccess->asString();
        state.m_accessToken = vmk::string(text.data(), text.size());
        SecretText::Wipe(text);
    }
    if (pRefresh != nullptr) {
        std::string text = pRefresh->asString();
        state.m_refreshToken = vmk::string(text.data(), text.size());
        SecretText::Wipe(text);
    }
    state.m_accessTokenExpiration = pExpiry != nullptr ? pExpiry->asDouble() : 0.0;
    return state;
}

MobileAuthState::MobileAuthState(MobileAuthState&& other) noexcept
    : m_version(std::move(other.m_version))
    , m_accessToken(std::move(other.m_accessToken))
    , m_refreshToken(std::move(other.m_refreshToken))
    , m_accessTokenExpiration(other.m_accessTokenExpiration)
{
    other.m_accessToken.reset();
    other.m_refreshToken.reset();
}

MobileAuthState& MobileAuthState::operator=(const MobileAuthState& other)
{
    if (this != &other) {
        WipeTokens();
        m_version = other.m_version;
        m_accessToken = other.m_accessToken;
        m_refreshToken = other.m_refreshToken;
        m_accessTokenExpiration = other.m_accessTokenExpiration;
    }
    return *this;
}

MobileAuthState& MobileAuthState::operator=(MobileAuthState&& other) noexcept
{
    if (this != &other) {
        WipeTokens();
        m_version = std::move(other.m_version);
        m_accessToken = std::move(other.m_accessToken);
        m_refreshToken = std::move(other.m_refreshToken);
        m_accessTokenExpiration = other.m_accessTokenExpiration;
        other.m_accessToken.reset();
        other.m_refreshToken.reset();
    }
    return *this;
}

MobileAuthState::~MobileAuthState()
{
    WipeTokens();
}

void MobileAuthState::WipeTokens()
{
    if (m_accessToken) {
        SecretText::Wipe(*m_accessToken);
    }
    if (m_refreshToken) {
        SecretText::Wipe(*m_refreshToken);
    }
}

const vmk::string& MobileAuthState::Text(const std::optional<vmk::string>& field)
{
    static const vmk::string s_empty;
    return field ? *field : s_empty;
}

void MobileAuthState::setAccessToken(std::string_view token)
{
    if (m_accessToken) {
        SecretText::Wipe(*m_accessToken);
    }
    m_accessToken = vmk::string(token);
}

void MobileAuthState::setRefreshToken(std::string_view token)
{
    if (m_refreshToken) {
        SecretText::Wipe(*m_refreshToken);
    }
    m_refreshToken = vmk::string(token);
}

Json::Value MobileAuthState::toDictionary() const
{
    Json::Value dictionary(Json::objectValue);
    if (!m_version) {
        return dictionary;
    }
    dictionary["version"] = std::string(m_version->data(), m_version->size());
    if (!m_accessToken) {
        return dictionary;
    }
    dictionary["access"] = std::string(m_accessToken->data(), m_accessToken->size());
    if (!m_refreshToken) {
        return dictionary;
    }
    dictionary["refresh"] = std::string(m_refreshToken->data(), m_refreshToken->size());
    dictionary["expiry"] = m_accessTokenExpiration ? *m_accessTokenExpiration : 0.0;
    return dictionary;
}

} // namespace zun
