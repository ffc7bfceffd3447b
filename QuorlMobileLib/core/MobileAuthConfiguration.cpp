#include "QuorlMobileLib/core/MobileAuthConfiguration.h"

#include "QuorlMobileLib/core/QuorlURL.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "libs/vmk/StringRoutines.h"
#include "platform/foundation/url/URLComponents.h"

#include <utility>

namespace zun {

MobileAuthConfiguration::MobileAuthConfiguration(std::string_view issuer, std::string_view clientID,
                                                 std::string_view clientSecret, std::string_view redirectURI,
                                                 std::string_view paymentURI, std::string_view shopID,
                                                 vmk::vector<vmk::string> scopes)
    : m_issuer(HttpsUrlOrEmpty(issuer))
    , m_clientID(clientID)
    , m_clientSecret(clientSecret)
    , m_redirectURI(redirectURI)
    , m_paymentURI(HttpsUrlOrEmpty(paymentURI))
    , m_shopID(shopID)
    , m_scopes(std::move(scopes))
{
    verifyConfig();
}

MobileAuthConfiguration::~MobileAuthConfiguration()
{
    SecretText::Wipe(m_clientSecret);
}

vmk::string MobileAuthConfiguration::HttpsUrlOrEmpty(std::string_view text)
{
    const auto url = platform::URLComponents::Parse(text);
    if (!url || !EqualsIgnoreCase(url->GetScheme(), "https") || !url->HasAuthority() || url->GetHost().empty()) {
        return {};
    }
    return vmk::string(text);
}

std::optional<vmk::string> MobileAuthConfiguration::getIntiateURL(std::string_view version) const
{
    const vmk::string versionText(version);
    return QuorlURL::concatenateURLS(m_paymentURI, {"operator", versionText.c_str(), "initiate", m_shopID.c_str(),
                                                    "apple", nullptr});
}

std::optional<vmk::string> MobileAuthConfiguration::getShopURL(std::string_view version) const
{
    const vmk::string versionText(version);
    return QuorlURL::concatenateURLS(m_paymentURI, {"operator", versionText.c_str(), "shop", m_shopID.c_str(), nullptr});
}

std::optional<vmk::string> MobileAuthConfiguration::getCompletionURL(std::string_view version) const
{
    const vmk::string versionText(version);
    return QuorlURL::concatenateURLS(m_paymentURI, {"operator", versionText.c_str(), "completion", m_shopID.c_str(),
                                                    "apple", nullptr});
}

std::optional<vmk::string> MobileAuthConfiguration::getLookupURL(std::string_view version) const
{
    const vmk::string versionText(version);
    return QuorlURL::concatenateURLS(m_paymentURI, {"operator", versionText.c_str(), "lookup", m_shopID.c_str(),
                                                    "apple", nullptr});
}

} // namespace zun
