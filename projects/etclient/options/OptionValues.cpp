#include "projects/etclient/options/OptionValues.h"

#include "projects/etclient/options/TypedOption.h"

namespace zun {

bool ReadOptionInt(const IOption& option, int32_t& value)
{
    if (const auto* pSwitch = dynamic_cast<const TypedOption<bool>*>(&option)) {
        value = pSwitch->GetValue() ? 1 : 0;
        return true;
    }
    if (const auto* pInteger = dynamic_cast<const TypedOption<int32_t>*>(&option)) {
        value = pInteger->GetValue();
        return true;
    }
    return false;
}

bool WriteOptionInt(IOption& option, int32_t value)
{
    if (auto* pSwitch = dynamic_cast<TypedOption<bool>*>(&option)) {
        return pSwitch->Set(value != 0, true);
    }
    if (auto* pInteger = dynamic_cast<TypedOption<int32_t>*>(&option)) {
        return pInteger->Set(value, true);
    }
    return false;
}

} // namespace zun
