#pragma once
// The layout lists of the resource bundle: XML property lists whose root is
// a dictionary from key to number. Values of other kinds are kept as the
// number they read as (a string's leading number, true 1, false 0, any
// other kind 0), as the store screens read every value as a float. Bounded:
// a larger file, deeper nesting or more entries than the limits is refused
// whole. Any thread.

#include "libs/vmk/Containers.h"

#include <map>
#include <optional>
#include <string_view>

namespace zun {

class PropertyList {
public:
    static constexpr size_t MAX_BYTES = 64u << 10;
    static constexpr size_t MAX_ENTRIES = 512;
    static constexpr size_t MAX_DEPTH = 16;

    using NumberDictionary = std::map<vmk::string, float, std::less<>>;

    // None when the text is not such a property list.
    static std::optional<NumberDictionary> ParseNumberDictionary(std::string_view text);
    // The file's dictionary; none when it cannot be read or parsed.
    static std::optional<NumberDictionary> ReadNumberDictionary(const vmk::string& path);
    // The number at the start of `text` after blanks (as a platform string's
    // float value): 0 when there is none or it is not finite.
    static float ReadFloat(std::string_view text);
};

} // namespace zun
