#pragma once
// What a product grid asks of its carousel, which passes it on to the
// store screen.

#include "QuorlMobileLib/storeui/ToggleProgressViewDelegate.h"

#include <string_view>

namespace zun {

class QuorlProduct;

class PackageItemsViewDelegate : public ToggleProgressViewDelegate {
public:
    virtual void onDisplayMessage(std::string_view title, std::string_view message) = 0;
    virtual void onItemPurchased(const QuorlProduct& product) = 0;
};

} // namespace zun
