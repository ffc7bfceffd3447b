#include "platform/foundation/decimal/DecimalNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zun::platform {

namespace {

constexpr int MAX_SIGNIFICANT_DIGITS = 18;

// |mantissa| as decimal digits, most significant first.
vmk::string DecimalDigits(int64_t mantissa)
{
    uint64_t magnitude = mantissa < 0 ? 0 - static_cast<uint64_t>(mantissa) : static_cast<uint64_t>(mantissa);
    char buffer[24];
    int used = 0;
    do {
        buffer[used++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    vmk::string digits;
    while (used > 0) {
        digits.push_back(buffer[--used]);
    }
    return digits;
}

using Wide = __int128;

// 10^power for power 0 to 38.
Wide PowerOf10(int32_t power)
{
    Wide value = 1;
    for (int32_t i = 0; i < power; ++i) {
        value *= 10;
    }
    return value;
}

int32_t DigitCount(Wide value)
{
    if (value < 0) {
        value = -value;
    }
    int32_t count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// mantissa x 10^exponent cut to the significant digits a DecimalNumber
// keeps; exponents beyond the 32-bit range saturate.
DecimalNumber FromWide(Wide mantissa, int64_t exponent)
{
    const int32_t excess = DigitCount(mantissa) - MAX_SIGNIFICANT_DIGITS;
    if (excess > 0) {
        mantissa /= PowerOf10(excess);
        exponent += excess;
    }
    exponent = std::clamp<int64_t>(exponent, std::numeric_limits<int32_t>::min() / 2,
                                   std::numeric_limits<int32_t>::max() / 2);
    return DecimalNumber(static_cast<int64_t>(mantissa), static_cast<int32_t>(exponent));
}

} // namespace

DecimalNumber DecimalNumber::Add(const DecimalNumber& other) const
{
    if (m_mantissa == 0) {
        return other;
    }
    if (other.m_mantissa == 0) {
        return *this;
    }
    // Line up on the smaller exponent; 19 places up still fit 128 bits.
    const DecimalNumber& high = m_exponent >= other.m_exponent ? *this : other;
    const DecimalNumber& low = m_exponent >= other.m_exponent ? other : *this;
    const int64_t gap = static_cast<int64_t>(high.m_exponent) - low.m_exponent;
    if (gap <= 19) {
        const Wide sum = static_cast<Wide>(high.m_mantissa) * PowerOf10(static_cast<int32_t>(gap)) + low.m_mantissa;
        return FromWide(sum, low.m_exponent);
    }
    // The smaller value lies wholly below the last digit kept.
    return high;
}

DecimalNumber DecimalNumber::Subtract(const DecimalNumber& other) const
{
    return Add(DecimalNumber(-other.m_mantissa, other.m_exponent));
}

DecimalNumber DecimalNumber::Multiply(const DecimalNumber& other) const
{
    return FromWide(static_cast<Wide>(m_mantissa) * other.m_mantissa,
                    static_cast<int64_t>(m_exponent) + other.m_exponent);
}

std::optional<DecimalNumber> DecimalNumber::Divide(const DecimalNumber& divisor) const
{
    if (divisor.m_mantissa == 0) {
        return std::nullopt;
    }
    // 19 more digits than the dividend has give a full 18-digit quotient.
    const int32_t scale = 19;
    const Wide quotient = static_cast<Wide>(m_mantissa) * PowerOf10(scale) / divisor.m_mantissa;
    return FromWide(quotient, static_cast<int64_t>(m_exponent) - scale - divisor.m_exponent);
}

DecimalNumber DecimalNumber::RoundUp(int32_t places) const
{
    if (m_exponent >= -places) {
        return *this;
    }
    const int64_t cut = static_cast<int64_t>(-places) - m_exponent;
    if (cut > 19) {
        // Less than one unit of the last place.
        return m_mantissa > 0 ? DecimalNumber(1, -places) : DecimalNumber();
    }
    const Wide unit = PowerOf10(static_cast<int32_t>(cut));
    Wide kept = static_cast<Wide>(m_mantissa) / unit;
    if (m_mantissa > 0 && static_cast<Wide>(m_mantissa) % unit != 0) {
        ++kept;
    }
    return FromWide(kept, -static_cast<int64_t>(places));
}

DecimalNumber::DecimalNumber(int64_t mantissa, int32_t exponent) : m_mantissa(mantissa), m_exponent(exponent)
{
    Normalise();
}

void DecimalNumber::Normalise()
{
    if (m_mantissa == 0) {
        m_exponent = 0;
        return;
    }
    while (m_mantissa % 10 == 0 && m_exponent < std::numeric_limits<int32_t>::max()) {
        m_mantissa /= 10;
        ++m_exponent;
    }
}

std::optional<DecimalNumber> DecimalNumber::Parse(std::string_view text)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        ++at;
    }
    int64_t mantissa = 0;
    int32_t exponent = 0;
    int significant = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        anyDigit = true;
        if (mantissa != 0 || c != '0') {
            if (++significant > MAX_SIGNIFICANT_DIGITS) {
                return std::nullopt;
            }
        }
        mantissa = mantissa * 10 + (c - '0');
        if (seenPoint) {
            --exponent;
        }
        if (exponent < -MAX_SIGNIFICANT_DIGITS * 2) {
            return std::nullopt;
        }
    }
    if (!anyDigit) {
        return std::nullopt;
    }
    return DecimalNumber(negative ? -mantissa : mantissa, exponent);
}

DecimalNumber DecimalNumber::MultiplyByPowerOf10(int32_t power) const
{
    if (m_mantissa == 0) {
        return DecimalNumber();
    }
    const int64_t exponent = static_cast<int64_t>(m_exponent) + power;
    DecimalNumber result;
    result.m_mantissa = m_mantissa;
    result.m_exponent = static_cast<int32_t>(
        std::clamp<int64_t>(exponent, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return result;
}

int64_t DecimalNumber::Int64Value() const
{
    int64_t value = m_mantissa;
    if (m_exponent < 0) {
        for (int32_t i = m_exponent; i < 0 && value != 0; ++i) {
            value /= 10;
        }
        return value;
    }
    for (int32_t i = 0; i < m_exponent; ++i) {
        if (value > std::numeric_limits<int64_t>::max() / 10) {
            return std::numeric_limits<int64_t>::max();
        }
        if (value < std::numeric_limits<int64_t>::min() / 10) {
            return std::numeric_limits<int64_t>::min();
        }
        value *= 10;
    }
    return value;
}

double DecimalNumber::DoubleValue() const
{
    // Through the decimal text, so 4.99 gives the double nearest to 4.99.
    return std::strtod(ToString().c_str(), nullptr);
}

bool DecimalNumber::IsInteger() const
{
    return m_exponent >= 0;
}

vmk::string DecimalNumber::ToString() const
{
    vmk::string digits = DecimalDigits(m_mantissa);
    vmk::string text;
    if (m_mantissa < 0) {
        text.push_back('-');
    }
    if (m_exponent >= 0) {
        text += digits;
        if (m_mantissa != 0) {
            text.append(static_cast<size_t>(m_exponent), '0');
        }
        return text;
    }
    const size_t fraction = static_cast<size_t>(-static_cast<int64_t>(m_exponent));
    if (digits.size() <= fraction) {
        text += "0.";
        text.append(fraction - digits.size(), '0');
        text += digits;
    } else {
        text.append(digits.data(), digits.size() - fraction);
        text.push_back('.');
        text.append(digits.data() + digits.size() - fraction, fraction);
    }
    return text;
}

std::strong_ordering DecimalNumber::operator<=>(const DecimalNumber& other) const
{
    const int sign = (m_mantissa > 0) - (m_mantissa < 0);
    const int otherSign = (other.m_mantissa > 0) - (other.m_mantissa < 0);
    if (sign != otherSign || sign == 0) {
        return sign <=> otherSign;
    }
    // Same sign: line both up on the smaller exponent, digit by digit as text
    // so that no multiplication overflows.
    vmk::string a = DecimalDigits(m_mantissa);
    vmk::string b = DecimalDigits(other.m_mantissa);
    const int64_t low = std::min(m_exponent, other.m_exponent);
    const int64_t aLength = static_cast<int64_t>(a.size()) + m_exponent;
    const int64_t bLength = static_cast<int64_t>(b.size()) + other.m_exponent;
    std::strong_ordering magnitude = aLength <=> bLength;
    if (magnitude == 0) {
        const size_t aPad = static_cast<size_t>(m_exponent - low);
        const size_t bPad = static_cast<size_t>(other.m_exponent - low);
        if (aPad <= 64 && bPad <= 64) {
            a.append(aPad, '0');
            b.append(bPad, '0');
            const int c = a.compare(b);
            magnitude = c <=> 0;
        }
    }
    return sign > 0 ? magnitude : 0 <=> magnitude;
}

} // namespace zun::platform
