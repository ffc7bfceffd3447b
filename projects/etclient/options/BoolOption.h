#pragma once
// A switch: "1" or "0" in text; "true" or a base-10 integer of exactly 1
// reads as true, anything else as false.

#include "projects/etclient/options/TypedOption.h"

namespace zun {

class BoolOption : public TypedOption<bool> {
public:
    BoolOption(OptionStore& owner, const char* pName, uint32_t flags, bool initial)
        : TypedOption<bool>(owner, pName, flags, initial)
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;
};

} // namespace zun
