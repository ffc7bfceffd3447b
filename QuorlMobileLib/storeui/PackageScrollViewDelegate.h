#pragma once
// What the package carousel asks of the store screen.

#include "QuorlMobileLib/storeui/ToggleProgressViewDelegate.h"

#include <cstdint>
#include <string_view>

namespace zun {

class QuorlProduct;

class PackageScrollViewDelegate : public ToggleProgressViewDelegate {
public:
    virtual void onDisplayMessage(std::string_view title, std::string_view message) = 0;
    // True: a package is now expanded.
    virtual void onPackageExpandCollapse(bool expanded) = 0;
    virtual void onItemPurchased(const QuorlProduct& product) = 0;
    // `collapsed` non-zero while the cards are collapsed; one or two
    // collapsed packages are centred.
    virtual void adjustCollapsedMargin(uint8_t collapsed, int64_t itemsCount) = 0;
};

} // namespace zun
