#pragma once
// Integer access to options of any switch or integer kind, for code that
// reads and sets options by name: a switch reads 1 or 0 and is set by any
// value other than 0.

#include <cstdint>

namespace zun {

class IOption;

// False (value unchanged) for a text or byte-block option.
bool ReadOptionInt(const IOption& option, int32_t& value);
// Sets with notification (the range kind clamps); false when the option
// is not of a switch or integer kind or refuses the value.
bool WriteOptionInt(IOption& option, int32_t value);

} // namespace zun
