#pragma once
// Shared set-up of the store screens' tests: the library's bundle from the
// source tree, a screen size with its metrics, and products and packages
// made in code.

#include "QuorlMobileLib/store/QuorlCategory.h"
#include "QuorlMobileLib/store/QuorlProduct.h"
#include "QuorlMobileLib/storeui/UIDimensions.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/uikit/app/Screen.h"
#include "platform/uikit/app/ViewAnimation.h"

#include <gtest/gtest.h>

#include <optional>

namespace zun::storeui_test {

// Points the main bundle at the source tree's resources (the library's
// bundle lives there), a screen of that size and its metrics.
inline void UseScreen(double width, double height,
                      platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::PHONE)
{
    platform::SetBundleResourceFolder(ZUN_STORE_RESOURCES_DIR);
    platform::Screen::Main().Configure(width, height, 1.0);
    platform::Screen::Main().SetIdiom(idiom);
    UIDimensions::singleInstance().fetchDimensions(static_cast<int32_t>(width));
    platform::ViewAnimation::ClearRecorded();
}

inline platform::DecimalNumber Decimal(const char* pText)
{
    return *platform::DecimalNumber::Parse(pText);
}

struct ProductDesc {
    const char* m_title = "100";
    const char* m_price = "1.00";
    bool m_subscription = false;
    bool m_available = true;
    bool m_recommended = false;
    std::optional<platform::ProductDiscount> m_offer;
    const char* m_subtitle = "coins";
    const char* m_locale = "en_US";
    const char* m_currency = "USD";
};

inline vmk::shared_ptr<QuorlProduct> MakeProduct(const ProductDesc& desc)
{
    auto store = vmk::make_shared<platform::StoreProduct>();
    store->m_productIdentifier = vmk::string("id.") + desc.m_title;
    store->m_localizedTitle = desc.m_title;
    store->m_price = Decimal(desc.m_price);
    store->m_priceLocale = platform::PriceLocale{desc.m_locale, desc.m_currency};
    if (desc.m_subscription) {
        store->m_subscriptionPeriod = platform::SubscriptionPeriod{1, platform::SubscriptionPeriod::MONTH};
    }
    store->m_introductoryPrice = desc.m_offer;
    auto product = vmk::make_shared<QuorlProduct>(store->m_productIdentifier, vmk::string(desc.m_title),
                                                  vmk::string(desc.m_subtitle), desc.m_recommended, desc.m_available,
                                                  platform::StoreProductRef(store));
    product->setDiscountEligibility(desc.m_offer.has_value());
    return product;
}

inline vmk::shared_ptr<QuorlCategory> MakePackage(int64_t categoryID, const char* pName, size_t productCount,
                                                  const char* pDescription = "<b>Best</b> value")
{
    vmk::vector<vmk::shared_ptr<QuorlProduct>> products;
    for (size_t i = 0; i < productCount; ++i) {
        const vmk::string title = std::to_string((i + 1) * 100).c_str();
        ProductDesc desc;
        desc.m_title = title.c_str();
        products.push_back(MakeProduct(desc));
    }
    return vmk::make_shared<QuorlCategory>(categoryID, vmk::string(pName), std::nullopt, std::nullopt,
                                           vmk::string("Short ") + pName, vmk::string(pDescription),
                                           std::move(products));
}

} // namespace zun::storeui_test
