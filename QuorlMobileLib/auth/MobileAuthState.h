#pragma once
// The signed-in user's OAuth tokens: format version, access token, refresh
// token and the access token's expiry. A record without an access token
// means nobody is signed in. It is kept in the keychain as a JSON object
// (MobileAuthStateWriter): "version", "access", "refresh" and "expiry"
// (seconds since 1970 with fraction), written in that order up to the first
// field without a value, the expiry as 0 when there is none.
//
// The tokens are secrets: the record wipes them when it drops them. Main
// thread.

#include "libs/vmk/Containers.h"

#include <json/value.h>

#include <optional>
#include <string_view>

namespace zun {

class MobileAuthState {
public:
    static constexpr std::string_view CURRENT_VERSION = "1.0";

    // The empty record: every field without a value.
    MobileAuthState() = default;
    // initWithAccessToken:refreshToken:accessTokenExpiration: (version "1.0").
    MobileAuthState(std::string_view accessToken, std::string_view refreshToken,
                    std::optional<double> accessTokenExpiration);
    // initWithMobileAuthState: version "1.0" and the other record's values.
    static MobileAuthState initWithMobileAuthState(const MobileAuthState& other);
    // initWithDictionary: a stored object. Only version "1.0" (exactly) with
    // a string "access" and "refresh" and a number "expiry", each of them
    // optional, makes a record; anything else gives the empty record. A
    // missing "expiry" is the date at 0 seconds.
    static MobileAuthState initWithDictionary(const Json::Value& dictionary);

    MobileAuthState(const MobileAuthState& other) = default;
    MobileAuthState(MobileAuthState&& other) noexcept;
    MobileAuthState& operator=(const MobileAuthState& other);
    MobileAuthState& operator=(MobileAuthState&& other) noexcept;
    ~MobileAuthState();

    Json::Value toDictionary() const;

    // Empty texts for fields without a value.
    const vmk::string& version() const { return Text(m_version); }
    const vmk::string& accessToken() const { return Text(m_accessToken); }
    const vmk::string& refreshToken() const { return Text(m_refreshToken); }
    const std::optional<double>& accessTokenExpiration() const { return m_accessTokenExpiration; }
    bool hasAccessToken() const { return m_accessToken.has_value() && !m_accessToken->empty(); }
    bool hasRefreshToken() const { return m_refreshToken.has_value() && !m_refreshToken->empty(); }

    void setAccessToken(std::string_view token);
    void setRefreshToken(std::string_view token);
    void setAccessTokenExpiration(std::optional<double> expiration) { m_accessTokenExpiration = expiration; }

private:
    static const vmk::string& Text(const std::optional<vmk::string>& field);
    void WipeTokens();

    std::optional<vmk::string> m_version;
    std::optional<vmk::string> m_accessToken;
    std::optional<vmk::string> m_refreshToken;
    std::optional<double> m_accessTokenExpiration;
};

} // namespace zun
