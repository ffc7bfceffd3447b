#pragma once
// A product of the shop document, joined later with the store's product of
// the same identifier, from which its price, type and introductory-offer
// texts come.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/decimal/DecimalNumber.h"
#include "platform/storekit/StoreProduct.h"

#include <json/value.h>

#include <cstdint>
#include <optional>

namespace zun {

class QuorlProduct {
public:
    QuorlProduct() = default;
    // initWithProductId:title:subTitle:recommended:available:product:
    QuorlProduct(std::optional<vmk::string> productId, std::optional<vmk::string> title,
                 std::optional<vmk::string> subtitle, bool recommended, bool available,
                 platform::StoreProductRef skProduct);
    static vmk::shared_ptr<QuorlProduct> initProductFromDictionary(const Json::Value& object);

    bool recommended() const { return m_recommended; }
    bool available() const { return m_available; }
    bool discountEligibility() const { return m_discountEligibility; }
    const std::optional<vmk::string>& productId() const { return m_productId; }
    const std::optional<vmk::string>& title() const { return m_title; }
    const std::optional<vmk::string>& subtitle() const { return m_subtitle; }
    const platform::StoreProductRef& skProduct() const { return m_skProduct; }

    void setRecommended(bool value) { m_recommended = value; }
    void setAvailable(bool value) { m_available = value; }
    void setDiscountEligibility(bool value) { m_discountEligibility = value; }
    void setProductId(std::optional<vmk::string> value) { m_productId = std::move(value); }
    void setTitle(std::optional<vmk::string> value) { m_title = std::move(value); }
    void setSubtitle(std::optional<vmk::string> value) { m_subtitle = std::move(value); }
    void setSkProduct(platform::StoreProductRef value) { m_skProduct = std::move(value); }

    // Eligible when the store's product has an introductory offer.
    void setDiscountEligibility();
    bool hasSubscriptionPeroid() const;
    // "subs" or "inapp".
    vmk::string getProductType() const;
    vmk::string getProductPrice() const;
    platform::DecimalNumber getProductPriceAsMicroUnits() const;
    vmk::string getProductCurrencyCode() const;
    vmk::string getProductIntroductoryPrice() const;
    platform::DecimalNumber getProductIntroductoryPriceAsMicroUnits() const;
    // Whole percent off the price (0 for a free trial or no offer).
    int32_t getProductIntroductoryPriceDiscount() const;
    // "P1W", "P3D", "P2M" for a free trial; empty otherwise.
    vmk::string getProductFreeTrialPeriod() const;

private:
    bool m_recommended = false;
    bool m_available = false;
    bool m_discountEligibility = false;
    std::optional<vmk::string> m_productId;
    std::optional<vmk::string> m_title;
    std::optional<vmk::string> m_subtitle;
    platform::StoreProductRef m_skProduct;
};

} // namespace zun
