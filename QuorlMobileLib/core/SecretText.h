#pragma once
// Small helpers for the texts the library must not leave behind or take
// unchecked: tokens and secrets are wiped when dropped, and texts that must
// be UTF-8 are checked strictly.

#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun {

class SecretText {
public:
    // Zeroes the text's bytes (in a way the compiler keeps), then empties it.
    static void Wipe(vmk::string& text);
    static void Wipe(std::string& text);
    // Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
    // above U+10FFFF.
    static bool IsValidUtf8(std::string_view text);
};

} // namespace zun
