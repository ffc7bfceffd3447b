#pragma once
// The store's description of a product, as the products request gives it:
// identifier, title, price in its locale, and for subscriptions the period
// and an introductory offer. Plain values shared read-only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/decimal/DecimalNumber.h"

#include <cstdint>
#include <optional>

namespace zun::platform {

// A locale identifier ("en_US", "de_DE") and the currency prices are in.
struct PriceLocale {
    vmk::string m_identifier = "en_US";
    vmk::string m_currencyCode = "USD";
};

struct SubscriptionPeriod {
    enum Unit : uint64_t { DAY = 0, WEEK = 1, MONTH = 2, YEAR = 3 };
    uint64_t m_numberOfUnits = 1;
    uint64_t m_unit = MONTH;
};

struct ProductDiscount {
    enum PaymentMode : uint64_t { PAY_AS_YOU_GO = 0, PAY_UP_FRONT = 1, FREE_TRIAL = 2 };
    DecimalNumber m_price;
    PriceLocale m_priceLocale;
    uint64_t m_paymentMode = FREE_TRIAL;
    uint64_t m_numberOfPeriods = 1;
    SubscriptionPeriod m_subscriptionPeriod;
};

struct StoreProduct {
    vmk::string m_productIdentifier;
    vmk::string m_localizedTitle;
    DecimalNumber m_price;
    PriceLocale m_priceLocale;
    // Auto-renewable subscriptions only.
    std::optional<SubscriptionPeriod> m_subscriptionPeriod;
    std::optional<ProductDiscount> m_introductoryPrice;
};

using StoreProductRef = vmk::shared_ptr<const StoreProduct>;

} // namespace zun::platform
