#pragma once
// What the store screens add to labels: prices as currency text in a given
// locale, and a font scaled to the screen's height. Main thread.

#include "libs/vmk/Containers.h"
#include "platform/foundation/decimal/DecimalNumber.h"
#include "platform/storekit/StoreProduct.h"

#include <string_view>

namespace zun {

namespace platform {
class Label;
}

class UILabelQuorl {
public:
    // Screens up to this height keep their fonts.
    static constexpr double SCALING_MIN_HEIGHT = 414.0;
    // The height the nibs' font sizes are chosen for.
    static constexpr float DESIGN_HEIGHT = 480.0f;

    static vmk::string formatPrice(const platform::DecimalNumber& price, const platform::PriceLocale& locale);
    static void setPrice(platform::Label& label, const platform::DecimalNumber& price,
                         const platform::PriceLocale& locale);
    // "<text> <price>".
    static void setPriceAppended(platform::Label& label, std::string_view text, const platform::DecimalNumber& price,
                                 const platform::PriceLocale& locale);
    static void adjustFontSizeToFillItsContents(platform::Label& label);
};

} // namespace zun
