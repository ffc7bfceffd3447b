#pragma once
// An authorization server's endpoints, from its OpenID Connect discovery
// document ("<issuer>/.well-known/openid-configuration").
//
// The document decides where the person signs in and where the client
// secret and the authorization code go, so it is trusted only when it
// describes the issuer that was asked (its "issuer" equal to it, as OpenID
// Connect Discovery section 4.3 demands) and names https endpoints.

#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"

#include <json/value.h>

#include <functional>
#include <optional>
#include <string_view>

namespace zun {

class OAuthServiceConfiguration {
public:
    static constexpr std::string_view DISCOVERY_PATH = "/.well-known/openid-configuration";

    using Completion = std::function<void(const OAuthServiceConfiguration* pConfiguration,
                                          const platform::PlatformError* pError)>;

    // Fetches the issuer's document; the completion runs once on the main
    // queue.
    static void discoverServiceConfigurationForIssuer(std::string_view issuer, Completion completion);
    // The configuration a document gives for `issuer`; none, with the
    // reason in `error`, when it is not one to trust.
    static std::optional<OAuthServiceConfiguration> FromDocument(const Json::Value& document, std::string_view issuer,
                                                                 platform::PlatformError& error);

    const vmk::string& GetIssuer() const { return m_issuer; }
    const vmk::string& GetAuthorizationEndpoint() const { return m_authorizationEndpoint; }
    const vmk::string& GetTokenEndpoint() const { return m_tokenEndpoint; }

private:
    vmk::string m_issuer;
    vmk::string m_authorizationEndpoint;
    vmk::string m_tokenEndpoint;
};

} // namespace zun
