#include "projects/etclient/options/IntRangeOption.h"

#include <cstdio>

namespace zun {

bool IntRangeOption::SetFromString(std::string_view text)
{
    return Set(IntOption::ParseBase10(text), true);
}

vmk::string IntRangeOption::ToString() const
{
    return IntOption::FormatDecimal(m_value);
}

vmk::string IntRangeOption::Describe(uint32_t colour) const
{
    vmk::string text = IOption::Describe(colour);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%06x", colour & 0xFFFFFFu);
    text += " [min: <col=";
    text += hex;
    text += ">";
    text += IntOption::FormatDecimal(m_min);
    text += "</col>, max: <col=";
    text += hex;
    text += ">";
    text += IntOption::FormatDecimal(m_max);
    text += "</col>]";
    return text;
}

bool IntRangeOption::IsValid(const int32_t& value) const
{
    return value >= m_min && value <= m_max;
}

bool IntRangeOption::Set(int32_t value, bool notify)
{
    return TypedOption<int32_t>::Set(Clamp(value), notify);
}

} // namespace zun
