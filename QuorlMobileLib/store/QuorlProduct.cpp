#include "QuorlMobileLib/store/QuorlProduct.h"

#include "QuorlMobileLib/store/PriceFormatter.h"
#include "QuorlMobileLib/store/StoreModelReader.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace zun {

namespace {

constexpr int32_t MICRO_UNITS_POWER = 6;

} // namespace

QuorlProduct::QuorlProduct(std::optional<vmk::string> productId, std::optional<vmk::string> title,
                           std::optional<vmk::string> subtitle, bool recommended, bool available,
                           platform::StoreProductRef skProduct) :
    m_recommended(recommended),
    m_available(available),
    m_productId(std::move(productId)),
    m_title(std::move(title)),
    m_subtitle(std::move(subtitle)),
    m_skProduct(std::move(skProduct))
{
    setDiscountEligibility();
}

vmk::shared_ptr<QuorlProduct> QuorlProduct::initProductFromDictionary(const Json::Value& object)
{
    auto product = vmk::make_shared<QuorlProduct>();
    if (object.isObject()) {
        for (auto member = object.begin(); member != object.end(); ++member) {
            const std::string name = member.name();
            const char* pKey = name.c_str();
            if (name == "recommended") {
                StoreModelReader::Flag(*member, product->m_recommended, pKey);
            } else if (name == "available") {
                StoreModelReader::Flag(*member, product->m_available, pKey);
            } else if (name == "productId") {
                StoreModelReader::Text(*member, product->m_productId, pKey);
            } else if (name == "title") {
                StoreModelReader::Text(*member, product->m_title, pKey);
            } else if (name == "subtitle") {
                StoreModelReader::Text(*member, product->m_subtitle, pKey);
            } else {
                StoreModelReader::UnknownKey("Unknown Quorl Product Key: ", member);
            }
        }
    }
    product->setDiscountEligibility();
    return product;
}

void QuorlProduct::setDiscountEligibility()
{
    m_discountEligibility = m_skProduct && m_skProduct->m_introductoryPrice.has_value();
}

bool QuorlProduct::hasSubscriptionPeroid() const
{
    return m_skProduct && m_skProduct->m_subscriptionPeriod.has_value();
}

vmk::string QuorlProduct::getProductType() const
{
    return hasSubscriptionPeroid() ? "subs" : "inapp";
}

vmk::string QuorlProduct::getProductPrice() const
{
    return m_skProduct ? PriceFormatter::Format(m_skProduct->m_price, m_skProduct->m_priceLocale) : vmk::string();
}

platform::DecimalNumber QuorlProduct::getProductPriceAsMicroUnits() const
{
    return m_skProduct ? m_skProduct->m_price.MultiplyByPowerOf10(MICRO_UNITS_POWER) : platform::DecimalNumber();
}

vmk::string QuorlProduct::getProductCurrencyCode() const
{
    return m_skProduct ? m_skProduct->m_priceLocale.m_currencyCode : vmk::string();
}

vmk::string QuorlProduct::getProductIntroductoryPrice() const
{
    if (!m_skProduct || !m_skProduct->m_introductoryPrice) {
        return {};
    }
    const platform::ProductDiscount& offer = *m_skProduct->m_introductoryPrice;
    return PriceFormatter::Format(offer.m_price, offer.m_priceLocale);
}

platform::DecimalNumber QuorlProduct::getProductIntroductoryPriceAsMicroUnits() const
{
    if (!m_skProduct || !m_skProduct->m_introductoryPrice) {
        return {};
    }
    return m_skProduct->m_introductoryPrice->m_price.MultiplyByPowerOf10(MICRO_UNITS_POWER);
}

int32_t QuorlProduct::getProductIntroductoryPriceDiscount() const
{
    if (!m_skProduct || !m_skProduct->m_introductoryPrice ||
        !(m_skProduct->m_introductoryPrice->m_price > platform::DecimalNumber())) {
        return 0;
    }
    const double offer = m_skProduct->m_introductoryPrice->m_price.DoubleValue();
    const double price = m_skProduct->m_price.DoubleValue();
    const double discount = 100.0 - (offer * 100.0 / price);
    // Not above 0 (also an offer dearer than the price, or a price of 0).
    if (!(discount > 0.0)) {
        return 0;
    }
    return discount >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(discount);
}

vmk::string QuorlProduct::getProductFreeTrialPeriod() const
{
    if (!m_skProduct || !m_skProduct->m_introductoryPrice ||
        m_skProduct->m_introductoryPrice->m_paymentMode != platform::ProductDiscount::FREE_TRIAL) {
        return {};
    }
    const platform::ProductDiscount& offer = *m_skProduct->m_introductoryPrice;
    char unit = 0;
    switch (offer.m_subscriptionPeriod.m_unit) {
    case platform::SubscriptionPeriod::DAY:
        unit = 'D';
        break;
    case platform::SubscriptionPeriod::WEEK:
        unit = 'W';
        break;
    case platform::SubscriptionPeriod::MONTH:
        unit = 'M';
        break;
    default:
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof(text), "P%" PRIu64 "%c", offer.m_numberOfPeriods, unit);
    return text;
}

} // namespace zun
