#pragma once
// The mobile services library's configuration: where the account service
// (the issuer) and the billing service are, the application's OAuth client
// and its scopes, and its shop at the billing service. Built once at
// start-up (MobileServicesSettings gives the values) and read-only after.
//
// Both services are spoken to over HTTPS only: an address that is not an
// https URL becomes an empty field, and every request to it fails. The
// client secret goes only into the Authorization header of the account
// service's token and revocation calls; the object wipes it when it goes.

#include "libs/vmk/Containers.h"

#include <optional>
#include <string_view>

namespace zun {

class MobileAuthConfiguration {
public:
    MobileAuthConfiguration() = default;
    // initMobileAuthConfig:clientID:clientSecret:redirectURI:paymentURI:shopID:scopes:
    MobileAuthConfiguration(std::string_view issuer, std::string_view clientID, std::string_view clientSecret,
                            std::string_view redirectURI, std::string_view paymentURI, std::string_view shopID,
                            vmk::vector<vmk::string> scopes);
    MobileAuthConfiguration(const MobileAuthConfiguration& other) = default;
    MobileAuthConfiguration& operator=(const MobileAuthConfiguration& other) = default;
    ~MobileAuthConfiguration();

    const vmk::string& issuer() const { return m_issuer; }
    const vmk::string& clientID() const { return m_clientID; }
    const vmk::string& clientSecret() const { return m_clientSecret; }
    const vmk::string& redirectURI() const { return m_redirectURI; }
    const vmk::string& paymentURI() const { return m_paymentURI; }
    const vmk::string& shopID() const { return m_shopID; }
    const vmk::vector<vmk::string>& scopes() const { return m_scopes; }

    // A hook for checks of the configuration; every configuration the
    // engine supplies is accepted.
    void verifyConfig() const {}

    // The billing service's addresses for an API version ("v1", "v2"):
    // the payment address followed by the path segments of the call. None
    // when the payment address is not an https URL.
    std::optional<vmk::string> getIntiateURL(std::string_view version) const;
    std::optional<vmk::string> getShopURL(std::string_view version) const;
    std::optional<vmk::string> getCompletionURL(std::string_view version) const;
    std::optional<vmk::string> getLookupURL(std::string_view version) const;

    // The text of an https URL, else empty.
    static vmk::string HttpsUrlOrEmpty(std::string_view text);

private:
    vmk::string m_issuer;
    vmk::string m_clientID;
    vmk::string m_clientSecret;
    vmk::string m_redirectURI;
    vmk::string m_paymentURI;
    vmk::string m_shopID;
    vmk::vector<vmk::string> m_scopes;
};

} // namespace zun
