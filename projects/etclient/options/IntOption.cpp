#include "projects/etclient/options/IntOption.h"

#include "libs/vmk/TextConvert.h"

namespace zun {

int32_t IntOption::ParseBase10(std::string_view text)
{
    // strtol needs a terminated text; the values are short.
    const vmk::string terminated(text);
    int32_t value = 0;
    TextConvert::StringToInt(terminated.c_str(), value);
    return value;
}

vmk::string IntOption::FormatDecimal(int64_t value)
{
    char buffer[24];
    uint32_t length = sizeof buffer;
    const char* pText = TextConvert::IntToString(buffer, length, value, 10);
    return vmk::string(pText, length);
}

bool IntOption::SetFromString(std::string_view text)
{
    return Set(ParseBase10(text), true);
}

vmk::string IntOption::ToString() const
{
    return FormatDecimal(m_value);
}

} // namespace zun
