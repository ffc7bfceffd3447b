#pragma once
// Stand-in for the platform's decimal number: a value mantissa x 10^exponent,
// so prices keep their exact decimal digits (4.99 stays 4.99, and 4.99 x
// 1000000 is exactly 4990000). Scaling by a power of ten only moves the
// exponent. A value type; any thread.

#include "libs/vmk/Containers.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zun::platform {

class DecimalNumber {
public:
    // Zero.
    DecimalNumber() = default;
    DecimalNumber(int64_t mantissa, int32_t exponent);

    // Plain decimal text: an optional '-', digits, optionally '.' and more
    // digits ("4.99", "-0.5", "12"); at most 18 significant digits. None
    // for anything else.
    static std::optional<DecimalNumber> Parse(std::string_view text);

    int64_t GetMantissa() const { return m_mantissa; }
    int32_t GetExponent() const { return m_exponent; }

    // Exact: the value times 10^power.
    DecimalNumber MultiplyByPowerOf10(int32_t power) const;
    // Truncated toward zero, saturated to the 64-bit range.
    int64_t Int64Value() const;
    double DoubleValue() const;
    bool IsInteger() const;
    // Plain decimal text without exponent or trailing zeros ("4.99", "499",
    // "0").
    vmk::string ToString() const;

    // Results keep at most 18 significant digits; digits beyond are cut
    // (toward zero), as a person never sees them in a price.
    DecimalNumber Add(const DecimalNumber& other) const;
    DecimalNumber Subtract(const DecimalNumber& other) const;
    DecimalNumber Multiply(const DecimalNumber& other) const;
    // None for a zero divisor.
    std::optional<DecimalNumber> Divide(const DecimalNumber& divisor) const;
    // Toward positive infinity at `places` decimal places (3.333 at 2 is
    // 3.34).
    DecimalNumber RoundUp(int32_t places) const;

    std::strong_ordering operator<=>(const DecimalNumber& other) const;
    bool operator==(const DecimalNumber& other) const { return (*this <=> other) == 0; }

private:
    // Trailing zeros of the mantissa folded into the exponent; zero has
    // exponent 0.
    void Normalise();

    int64_t m_mantissa = 0;
    int32_t m_exponent = 0;
};

} // namespace zun::platform
