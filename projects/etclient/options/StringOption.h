#pragma once
// Text, written unquoted. A CR or LF is refused: the preferences file holds
// one option per line, and a line break would let the value write lines of
// other options.

#include "projects/etclient/options/TypedOption.h"

namespace zun {

class StringOption : public TypedOption<vmk::string> {
public:
    StringOption(OptionStore& owner, const char* pName, uint32_t flags, vmk::string initial)
        : TypedOption<vmk::string>(owner, pName, flags, std::move(initial))
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;
    bool IsValid(const vmk::string& value) const override;
};

} // namespace zun
