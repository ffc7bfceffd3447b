#pragma once
// The window mode: 1 fixed, 2 resizable. Text other than 1 or 2 is refused.

#include "projects/etclient/options/TypedOption.h"

namespace zun {

class WindowModeOption : public TypedOption<int32_t> {
public:
    WindowModeOption(OptionStore& owner, const char* pName, uint32_t flags, int32_t initial)
        : TypedOption<int32_t>(owner, pName, flags, initial)
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;
};

} // namespace zun
