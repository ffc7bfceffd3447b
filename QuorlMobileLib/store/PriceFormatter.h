#pragma once
// Prices as a person reads them: a decimal amount formatted as currency in
// a locale ("$4.99" in en_US with USD, "4,99 €" in de_DE with EUR), with
// ICU. Any thread.

#include "libs/vmk/Containers.h"
#include "platform/foundation/decimal/DecimalNumber.h"
#include "platform/storekit/StoreProduct.h"

namespace zun {

class PriceFormatter {
public:
    // Empty when the locale or currency cannot be used.
    static vmk::string Format(const platform::DecimalNumber& price, const platform::PriceLocale& locale);
};

} // namespace zun
