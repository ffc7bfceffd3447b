#include "projects/etclient/options/StringOption.h"

namespace zun {

bool StringOption::SetFromString(std::string_view text)
{
    return Set(vmk::string(text), true);
}

vmk::string StringOption::ToString() const
{
    return m_value;
}

bool StringOption::IsValid(const vmk::string& value) const
{
    return value.find_first_of("\r\n") == vmk::string::npos;
}

} // namespace zun
