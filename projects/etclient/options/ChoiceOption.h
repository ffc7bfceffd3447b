#pragma once
// The chat timestamp mode: 0 none, 1 server time, 2 local time. Text takes
// only 0 and 1; mode 2 is reached through Set, which takes every value.

#include "projects/etclient/options/TypedOption.h"

namespace zun {

class ChoiceOption : public TypedOption<int32_t> {
public:
    ChoiceOption(OptionStore& owner, const char* pName, uint32_t flags, int32_t initial)
        : TypedOption<int32_t>(owner, pName, flags, initial)
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;
};

} // namespace zun
