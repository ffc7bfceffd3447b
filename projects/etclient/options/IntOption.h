#pragma once
// A signed 32-bit integer, decimal in text; any text reads as its base-10
// value (leading digits, 0 without any).

#include "projects/etclient/options/TypedOption.h"

namespace zun {

class IntOption : public TypedOption<int32_t> {
public:
    IntOption(OptionStore& owner, const char* pName, uint32_t flags, int32_t initial)
        : TypedOption<int32_t>(owner, pName, flags, initial)
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;

    // The base-10 reading shared by the integer kinds: leading blanks, a
    // sign, digits up to the first other character, 0 without digits,
    // narrowed to 32 bits.
    static int32_t ParseBase10(std::string_view text);
    static vmk::string FormatDecimal(int64_t value);
};

} // namespace zun
