#include "QuorlMobileLib/store/PriceFormatter.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

namespace zun {

namespace {

vmk::string FormatWith(UNumberFormat* pFormat, const platform::DecimalNumber& value, UErrorCode& status)
{
    const vmk::string amount = value.ToString();
    UChar formatted[128];
    const int32_t length = U_SUCCESS(status)
        ? unum_formatDecimal(pFormat, amount.c_str(), static_cast<int32_t>(amount.size()), formatted, 128, nullptr,
                             &status)
        : 0;
    if (U_FAILURE(status) || length <= 0 || length >= 128) {
        return {};
    }
    char utf8[512];
    int32_t utf8Length = 0;
    u_strToUTF8(utf8, sizeof(utf8), &utf8Length, formatted, length, &status);
    if (U_FAILURE(status) || utf8Length < 0 || utf8Length >= static_cast<int32_t>(sizeof(utf8))) {
        return {};
    }
    return vmk::string(utf8, static_cast<size_t>(utf8Length));
}

} // namespace

vmk::string PriceFormatter::FormatPercent(const platform::DecimalNumber& fraction, std::string_view localeIdentifier)
{
    UErrorCode status = U_ZERO_ERROR;
    const vmk::string locale(localeIdentifier);
    UNumberFormat* pFormat =
        unum_open(UNUM_PERCENT, nullptr, 0, locale.empty() ? nullptr : locale.c_str(), nullptr, &status);
    if (U_FAILURE(status) || pFormat == nullptr) {
        return {};
    }
    vmk::string text = FormatWith(pFormat, fraction, status);
    unum_close(pFormat);
    return text;
}

vmk::string PriceFormatter::Format(const platform::DecimalNumber& price, const platform::PriceLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* pFormat = unum_open(UNUM_CURRENCY, nullptr, 0, locale.m_identifier.c_str(), nullptr, &status);
    if (U_FAILURE(status) || pFormat == nullptr) {
        return {};
    }
    // The currency of the price, whatever the locale's own would be.
    if (locale.m_currencyCode.size() == 3) {
        UChar currency[4] = {};
        for (size_t i = 0; i < 3; ++i) {
            currency[i] = static_cast<UChar>(static_cast<unsigned char>(locale.m_currencyCode[i]));
        }
        unum_setTextAttribute(pFormat, UNUM_CURRENCY_CODE, currency, 3, &status);
    }
    const vmk::string amount = price.ToString();
    UChar formatted[128];
    const int32_t length = U_SUCCESS(status)
        ? unum_formatDecimal(pFormat, amount.c_str(), static_cast<int32_t>(amount.size()), formatted, 128, nullptr,
                             &status)
        : 0;
    unum_close(pFormat);
    if (U_FAILURE(status) || length <= 0 || length >= 128) {
        return {};
    }
    char utf8[512];
    int32_t utf8Length = 0;
    u_strToUTF8(utf8, sizeof(utf8), &utf8Length, formatted, length, &status);
    if (U_FAILURE(status) || utf8Length < 0 || utf8Length >= static_cast<int32_t>(sizeof(utf8))) {
        return {};
    }
    return vmk::string(utf8, static_cast<size_t>(utf8Length));
}

} // namespace zun
