#include "QuorlMobileLib/core/MobileAuthConfiguration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zun::MobileAuthConfiguration;

MobileAuthConfiguration Configuration(const char* pIssuer, const char* pPayment)
{
    return MobileAuthConfiguration(pIssuer, "client", "secret", "quorl-jav://oauth/callback", pPayment, "shop-9",
                                   {"openid", "offline"});
}

std::optional<std::string> Text(const std::optional<vmk::string>& url)
{
    return url ? std::optional<std::string>(url->c_str()) : std::nullopt;
}

TEST(MobileAuthConfigurationTest, BillingAddressesAppendTheCallsSegments)
{
    const MobileAuthConfiguration config = Configuration("https://account.quorl.example", "https://billing.quorl.example/");
    EXPECT_EQ(Text(config.getIntiateURL("v1")), "https://billing.quorl.example/operator/v1/initiate/shop-9/apple");
    EXPECT_EQ(Text(config.getShopURL("v1")), "https://billing.quorl.example/operator/v1/shop/shop-9");
    EXPECT_EQ(Text(config.getCompletionURL("v2")), "https://billing.quorl.example/operator/v2/completion/shop-9/apple");
    EXPECT_EQ(Text(config.getLookupURL("v1")), "https://billing.quorl.example/operator/v1/lookup/shop-9/apple");
    EXPECT_EQ(config.scopes().size(), 2u);
    EXPECT_EQ(config.clientSecret(), "secret");
}

TEST(MobileAuthConfigurationTest, AddressesThatAreNotHttpsUrlsAreEmptyAndBuildNothing)
{
    const std::vector<const char*> refused = {"http://billing.quorl.example", "ftp://billing.quorl.example",
                                              "not a url", "", "https://"};
    for (const char* pAddress : refused) {
        const MobileAuthConfiguration config = Configuration(pAddress, pAddress);
        EXPECT_TRUE(config.issuer().empty()) << pAddress;
        EXPECT_TRUE(config.paymentURI().empty()) << pAddress;
        EXPECT_FALSE(config.getIntiateURL("v1").has_value()) << pAddress;
        EXPECT_FALSE(config.getShopURL("v1").has_value()) << pAddress;
        EXPECT_FALSE(config.getCompletionURL("v2").has_value()) << pAddress;
        EXPECT_FALSE(config.getLookupURL("v1").has_value()) << pAddress;
    }
}

} // namespace
