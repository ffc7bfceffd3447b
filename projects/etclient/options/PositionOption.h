#pragma once
// An opaque block of bytes (the platform's saved window placement), Base64
// in text. Text that is not Base64 is refused.

#include "projects/etclient/options/TypedOption.h"

namespace zun {

class PositionOption : public TypedOption<vmk::vector<uint8_t>> {
public:
    PositionOption(OptionStore& owner, const char* pName, uint32_t flags)
        : TypedOption<vmk::vector<uint8_t>>(owner, pName, flags, {})
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;

    // Reads Base64 by groups of four: a group that starts outside the
    // alphabet refuses the text; within a group a missing or foreign
    // character (the padding) ends the data. False when refused.
    static bool DecodeGroups(std::string_view text, vmk::vector<uint8_t>& out);
};

} // namespace zun
