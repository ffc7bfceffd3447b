#pragma once
// Prices as a person reads them: a decimal amount formatted as currency in
// a locale ("$4.99" in en_US with USD, "4,99 €" in de_DE with EUR), with
// ICU. Any thread.

#include "libs/vmk/Containers.h"
#include "platform/foundation/decimal/DecimalNumber.h"
#include "platform/storekit/StoreProduct.h"

#include <string_view>

namespace zun {

class PriceFormatter {
public:
    // Empty when the locale or currency cannot be used.
    static vmk::string Format(const platform::DecimalNumber& price, const platform::PriceLocale& locale);
    // A fraction as a whole percentage in the locale ("20%" for 0.2 in
    // en_US); the process's default locale when `localeIdentifier` is
    // empty. Empty when the locale cannot be used.
    static vmk::string FormatPercent(const platform::DecimalNumber& fraction, std::string_view localeIdentifier);
};

} // namespace zun
