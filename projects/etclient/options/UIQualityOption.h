#pragma once
// The interface quality, 0 (lowest) to 2 (highest). Text other than 0, 1 or
// 2 is refused.

#include "projects/etclient/options/TypedOption.h"

namespace zun {

class UIQualityOption : public TypedOption<int32_t> {
public:
    UIQualityOption(OptionStore& owner, const char* pName, uint32_t flags, int32_t initial)
        : TypedOption<int32_t>(owner, pName, flags, initial)
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;
};

} // namespace zun
