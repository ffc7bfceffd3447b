#pragma once
// Code-page mapping, UTF-8 decoding, comparison and splitting of texts.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

// The game's text is in the Windows-1252 code page: code points below 128 and
// from 160 to 255 map to themselves, the 27 characters of the 0x80..0x9F
// range to their bytes, everything else to '?'.
uint8_t UnicodeToCp1252(uint32_t codePoint);
// The inverse for the bytes 0x80..0x9F that Windows-1252 defines; other bytes
// are their own code point, and the five undefined bytes give 0xFFFD.
uint32_t Cp1252ToUnicode(uint8_t byte);

// Decodes the sequence at `position` of a NUL-terminated text and advances
// past it. Sequences of up to three bytes; continuation bytes are not
// validated. A sequence cut short by the terminator gives 0 and leaves the
// position on the terminator. Null text gives 0.
uint32_t Utf8DecodeNext(const char* text, uint32_t& position);
// The same within `length` bytes: 0 at the end (position unchanged), and 0
// with the position advanced by one when the sequence would run past it.
uint32_t Utf8DecodeNextBounded(const char* text, uint32_t& position, uint32_t length);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Splits at every delimiter, keeping empty pieces ("a," gives "a" and "").
vmk::vector<vmk::string> SplitString(std::string_view text, char delimiter);

// Every maximal run of non-delimiter characters, in order; no empty tokens.
// A delimiter count of -1 takes the whole delimiter text. Returns the count.
int32_t Tokenize(vmk::vector<vmk::string>& tokens, std::string_view text, const char* delimiters,
                 int32_t delimiterCount = -1);

} // namespace zun
