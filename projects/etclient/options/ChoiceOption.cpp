#include "projects/etclient/options/ChoiceOption.h"

#include "projects/etclient/options/IntOption.h"

namespace zun {

bool ChoiceOption::SetFromString(std::string_view text)
{
    const int32_t value = IntOption::ParseBase10(text);
    if (value != 0 && value != 1) {
        return false;
    }
    return Set(value, true);
}

vmk::string ChoiceOption::ToString() const
{
    return IntOption::FormatDecimal(m_value);
}

} // namespace zun
