#include "projects/etclient/options/BoolOption.h"

#include "projects/etclient/options/IntOption.h"

namespace zun {

bool BoolOption::SetFromString(std::string_view text)
{
    // Exactly "true" (the case counts); otherwise only the integer 1.
    const bool value = text == "true" || IntOption::ParseBase10(text) == 1;
    return Set(value, true);
}

vmk::string BoolOption::ToString() const
{
    return vmk::string(m_value ? "1" : "0");
}

} // namespace zun
