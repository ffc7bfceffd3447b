#pragma once
// Name codes and text matching of the game client: base-37 player names, the
// case-folded name hash of the archive indexes, the wildcard matcher of the
// name lists, and the URL encoding and trimming of its web requests and
// configuration text.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

// Base-37 digits of a name: '_' is 0, the letters 1 to 26, the digits 27 to 36.
inline constexpr char BASE37_ALPHABET[] = "_abcdefghijklmnopqrstuvwxyz0123456789";
// 37^12: a valid code is below it (at most twelve characters).
inline constexpr int64_t BASE37_LIMIT = 6582952005840035281LL;

// Letters (either case) and digits count; any other character is a '_'.
// At most twelve significant characters count, and trailing '_' are dropped.
int64_t NameToBase37(std::string_view name);
// Lower-case name of a code; empty for an invalid code (0 or less, 37^12 or
// more, or ending in a '_' digit).
vmk::string Base37ToName(int64_t code);
// As Base37ToName, with each '_' a non-breaking space (UTF-8) and the first
// letter and each letter after a '_' upper-cased.
vmk::string Base37ToDisplayName(int64_t code);
vmk::string NormaliseName(std::string_view name);
vmk::string NormaliseDisplayName(std::string_view name);

// hash = hash x 31 + byte over the Windows-1252 bytes of the UTF-8 text with
// upper-case letters folded to lower case, in wrapping 32-bit arithmetic.
int32_t HashStringLowercase(std::string_view text);

// Whether two UTF-8 texts are equal without regard to case, compared as
// their Windows-1252 bytes with the fold of the name hash ('A'..'Z', the
// accented capitals 192..222 but the multiplication sign 215, and S, OE, Z
// caron and Y diaeresis). Texts of different byte lengths are never equal,
// even where their code-page forms would be; a code point the page lacks
// compares as '?'. The record decoders use it to drop "Hidden" options.
bool Cp1252EqualsIgnoreCase(std::string_view a, std::string_view b);

// Whole-text match: '*' matches any run (also empty), '%' any one character,
// '#' one digit; everything else matches itself, case-sensitively.
bool WildcardMatch(std::string_view pattern, std::string_view text);

// The text's UTF-8 code points for a query value: ASCII letters, digits and
// '*', '-', '.', '_' as they are, a space as '+', everything else as '%' and
// two upper-case hexadecimal digits of its Windows-1252 byte (a code point
// without one becomes the question mark's, %3F).
vmk::string UrlEncode(std::string_view text);

// Removes leading and trailing spaces and tabs, in place.
void TrimString(vmk::string& text);
std::string_view TrimString(std::string_view text);

} // namespace zun::tidemark
