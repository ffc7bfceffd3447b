#pragma once
// The values the mobile services library is built with: where the account
// and billing services are, the OAuth client (its secret included), the
// game's identifier at the account service, the attribution service's
// developer key and the game's store id, and the game web site's host. Each
// has a built-in default (docs/mobile-services.md) and may be replaced from
// the environment at start-up, so no build has to carry the real secrets.
//
// The secret values (client secret, developer key) are wiped with the
// object and never logged; a refused environment value is named, not shown.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun {

class MobileServicesSettings {
public:
    MobileServicesSettings();
    MobileServicesSettings(const MobileServicesSettings& other) = default;
    MobileServicesSettings& operator=(const MobileServicesSettings& other) = default;
    ~MobileServicesSettings();

    // The defaults with every valid QUORL_MOBILE_* value of the environment
    // applied.
    static MobileServicesSettings FromEnvironment();
    // What the library's own parts read (the game's identifier, the web
    // site's host); the defaults until replaced. Main thread.
    static const MobileServicesSettings& Current();
    static void SetCurrent(const MobileServicesSettings& settings);

    // The configuration these values make, the scope text split at spaces.
    MobileAuthConfiguration MakeConfiguration() const;
    static vmk::vector<vmk::string> SplitScopes(std::string_view scopes);
    // 22 letters and digits.
    static bool IsValidGameId(std::string_view gameId);

    vmk::string m_issuer;
    vmk::string m_clientId;
    vmk::string m_clientSecret;
    vmk::string m_redirectUri;
    vmk::string m_paymentUri;
    vmk::string m_shopId;
    // Space-separated.
    vmk::string m_scopes;
    vmk::string m_gameId;
    vmk::string m_attributionDevKey;
    vmk::string m_storeAppId;
    vmk::string m_webHost;
};

} // namespace zun
