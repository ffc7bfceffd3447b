#include "QuorlMobileLib/core/MobileServicesSettings.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "libs/vmk/StringRoutines.h"

#include <cstdlib>
#include <cstring>

namespace zun {

namespace {

// A host name: letters, digits, '-' and '.', not empty.
bool IsHostName(std::string_view text)
{
    if (text.empty() || text.size() > 253) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool IsPrintableText(std::string_view text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) {
            return false;
        }
    }
    return true;
}

bool IsScopeText(std::string_view text)
{
    return !text.empty() && !MobileServicesSettings::SplitScopes(text).empty();
}

bool IsHttpsAddress(std::string_view text)
{
    return !MobileAuthConfiguration::HttpsUrlOrEmpty(text).empty();
}

struct SettingRule {
    const char* m_variable;
    vmk::string MobileServicesSettings::*m_field;
    bool (*m_check)(std::string_view);
};

const SettingRule SETTING_RULES[] = {
    {"QUORL_MOBILE_ISSUER", &MobileServicesSettings::m_issuer, &IsHttpsAddress},
    {"QUORL_MOBILE_CLIENT_ID", &MobileServicesSettings::m_clientId, &IsPrintableText},
    {"QUORL_MOBILE_CLIENT_SECRET", &MobileServicesSettings::m_clientSecret, &IsPrintableText},
    {"QUORL_MOBILE_REDIRECT_URI", &MobileServicesSettings::m_redirectUri, &IsPrintableText},
    {"QUORL_MOBILE_PAYMENT_URI", &MobileServicesSettings::m_paymentUri, &IsHttpsAddress},
    {"QUORL_MOBILE_SHOP_ID", &MobileServicesSettings::m_shopId, &IsPrintableText},
    {"QUORL_MOBILE_SCOPES", &MobileServicesSettings::m_scopes, &IsScopeText},
    {"QUORL_MOBILE_GAME_ID", &MobileServicesSettings::m_gameId, &MobileServicesSettings::IsValidGameId},
    {"QUORL_MOBILE_ATTRIBUTION_KEY", &MobileServicesSettings::m_attributionDevKey, &IsPrintableText},
    {"QUORL_MOBILE_STORE_APP_ID", &MobileServicesSettings::m_storeAppId, &IsPrintableText},
    {"QUORL_MOBILE_WEB_HOST", &MobileServicesSettings::m_webHost, &IsHostName},
};

MobileServicesSettings& CurrentSettings()
{
    static MobileServicesSettings s_settings;
    return s_settings;
}

} // namespace

MobileServicesSettings::MobileServicesSettings()
    : m_issuer("https://account.quorl.example")
    , m_clientId("quorl-mobile")
    , m_clientSecret("quorl-mobile-client-secret")
    , m_redirectUri("quorl-jav://oauth/callback")
    , m_paymentUri("https://billing.quorl.example")
    , m_shopId("quorl")
    , m_scopes("openid offline gamesso.token.create")
    , m_gameId("QuorlMobileGame0000001")
    , m_attributionDevKey("quorl-attribution-key")
    , m_storeAppId("1000000001")
    , m_webHost("www.quorl.example")
{
}

MobileServicesSettings::~MobileServicesSettings()
{
    SecretText::Wipe(m_clientSecret);
    SecretText::Wipe(m_attributionDevKey);
}

MobileServicesSettings MobileServicesSettings::FromEnvironment()
{
    MobileServicesSettings settings;
    for (const SettingRule& rule : SETTING_RULES) {
        const char* pValue = getenv(rule.m_variable);
        if (pValue == nullptr) {
            continue;
        }
        if (!rule.m_check(pValue)) {
            g_mobileLog.Warn("%s is not a valid value; the default stays", rule.m_variable);
            continue;
        }
        SecretText::Wipe(settings.*rule.m_field);
        settings.*rule.m_field = pValue;
    }
    return settings;
}

const MobileServicesSettings& MobileServicesSettings::Current()
{
    return CurrentSettings();
}

void MobileServicesSettings::SetCurrent(const MobileServicesSettings& settings)
{
    CurrentSettings() = settings;
}

MobileAuthConfiguration MobileServicesSettings::MakeConfiguration() const
{
    return MobileAuthConfiguration(m_issuer, m_clientId, m_clientSecret, m_redirectUri, m_paymentUri, m_shopId,
                                   SplitScopes(m_scopes));
}

vmk::vector<vmk::string> MobileServicesSettings::SplitScopes(std::string_view scopes)
{
    vmk::vector<vmk::string> list;
    Tokenize(list, scopes, " ");
    return list;
}

bool MobileServicesSettings::IsValidGameId(std::string_view gameId)
{
    if (gameId.size() != 22) {
        return false;
    }
    for (const char c : gameId) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

} // namespace zun
