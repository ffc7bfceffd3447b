#pragma once
// The default string table of the library's resource bundle,
// "Localizable.strings": lines "KEY" = "text"; with C comments. Every text
// the store screens show is looked up here by key, and the key itself
// stands in when the table has no entry (or the bundle no table). Loaded
// once per process. Any thread.

#include "libs/vmk/Containers.h"

#include <map>
#include <optional>
#include <string_view>

namespace zun {

class StringTable {
public:
    static constexpr std::string_view TABLE_NAME = "Localizable";
    static constexpr std::string_view TABLE_TYPE = "strings";
    static constexpr size_t MAX_BYTES = 256u << 10;

    using Entries = std::map<vmk::string, vmk::string, std::less<>>;

    // The text for `key`, or the key.
    static vmk::string Text(std::string_view key);

    // The text in upper case, as the screens show names and captions (any
    // script, by the root locale's rules).
    static vmk::string UpperCase(std::string_view text);

    // None when the text is not a strings table (a damaged table shows
    // keys rather than half of its texts).
    static std::optional<Entries> Parse(std::string_view text);
};

} // namespace zun
