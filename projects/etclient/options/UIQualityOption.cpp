#include "projects/etclient/options/UIQualityOption.h"

#include "projects/etclient/options/IntOption.h"

namespace zun {

bool UIQualityOption::SetFromString(std::string_view text)
{
    const int32_t value = IntOption::ParseBase10(text);
    if (value < 0 || value > 2) {
        return false;
    }
    return Set(value, true);
}

vmk::string UIQualityOption::ToString() const
{
    return IntOption::FormatDecimal(m_value);
}

} // namespace zun
