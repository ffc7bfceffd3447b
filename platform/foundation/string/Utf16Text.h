#pragma once
// Text as the platform's string objects hold it: UTF-16 code units. Ranges,
// lengths and cursor positions of text fields count these units, so the
// conversions to and from the engine's UTF-8 live here.

#include "libs/vmk/Containers.h"

#include <string>
#include <string_view>

namespace zun::platform {

using U16String = std::basic_string<char16_t, std::char_traits<char16_t>, vmk::allocator<char16_t>>;

constexpr char16_t REPLACEMENT_CHARACTER = 0xFFFD;

// Typed and pasted text comes from outside: every malformed piece (a stray
// continuation byte, a lead byte without its continuations, an overlong
// form, an encoded surrogate, a value above U+10FFFF) becomes one U+FFFD
// and decoding goes on after it. Characters above U+FFFF become surrogate
// pairs.
U16String Utf8ToUtf16(std::string_view text);

// Unpaired surrogates become U+FFFD.
vmk::string Utf16ToUtf8(std::u16string_view text);

// Text in the game's single-byte code page (Windows-1252), the encoding this
// platform takes as its default 8-bit string encoding.
U16String Cp1252ToUtf16(std::string_view text);

} // namespace zun::platform
