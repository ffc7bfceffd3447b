#pragma once
// Numbers to text and back.

#include <cstdint>

namespace zun {

class TextConvert {
public:
    // Writes `value` in `radix` (2 to 36, digits above 9 as 'A'..'Z') at the
    // end of `buffer`, NUL-terminated. `length` is the buffer size on entry and
    // the text length on return; the result points at the first character,
    // which is generally not the start of the buffer.
    static char* IntToString(char* buffer, uint32_t& length, int64_t value, int radix);
    // strtol in base 10; text without digits gives 0. The value cut to 32 bits
    // is also stored in `outValue`.
    static int64_t StringToInt(const char* text, int32_t& outValue);
    // "%f" without trailing zeros (and without a trailing '.'). Radix must be 10.
    static char* FloatToString(char* buffer, uint32_t bufferSize, int radix, float value);
};

// Removes trailing '0' characters after a '.', and a '.' left at the end.
// Returns the new length; a text without '.' is unchanged.
uint32_t TrimTrailingZeros(char* text, uint32_t length);

} // namespace zun
