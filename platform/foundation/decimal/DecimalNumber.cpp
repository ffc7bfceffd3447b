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

} // namespace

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
