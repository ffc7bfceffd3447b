#include "projects/etclient/options/WindowModeOption.h"

#include "projects/etclient/options/IntOption.h"

namespace zun {

bool WindowModeOption::SetFromString(std::string_view text)
{
    const int32_t value = IntOption::ParseBase10(text);
    if (value != 1 && value != 2) {
        return false;
    }
    return Set(value, true);
}

vmk::string WindowModeOption::ToString() const
{
    return IntOption::FormatDecimal(m_value);
}

} // namespace zun
