#pragma once
// The library's URL helpers: path segments appended to a base address with
// exactly one slash between them, and the check that a text is a web
// address (the URL pattern below). The billing addresses are built here.
//
// URL pattern: the whole text, ignoring case, is "http" or "https", then
// "://", then one or more characters that are neither a space nor ".", then
// ".", then one or more characters that are neither a space nor a line feed.

#include "libs/vmk/Containers.h"

#include <cstdarg>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace zun {

// The pattern as an object, built once per process.
class QuorlURLPredicate {
public:
    bool Evaluate(std::string_view text) const;
};

class QuorlURL {
public:
    // The base text with the segments appended, from the first up to the
    // first null entry (or the list's end). None when the base, less one
    // trailing '/', is not a web address by isValidURL.
    static std::optional<vmk::string> concatenateURLS(std::string_view base,
                                                      std::initializer_list<const char*> segments);
    static std::optional<vmk::string> concatenateURLS(std::string_view base, const char* const* pSegments,
                                                      size_t count);
    // The same with the further segments as a variable-argument list ended
    // by a null entry (the name is spelled as it stands).
    static std::optional<vmk::string> concantenateURLS(std::string_view base, const char* relativePath,
                                                       va_list relativePaths);

    // Every '\' becomes '/', then formatPrefix, then formatSuffix.
    static vmk::string formatSlashes(std::string_view segment);
    // A '/' in front unless the text starts with one.
    static vmk::string formatPrefix(std::string_view text);
    // One trailing '/' removed.
    static vmk::string formatSuffix(std::string_view text);

    // The text is a URL and matches the URL pattern.
    static bool isValidURL(std::string_view text);
    static const QuorlURLPredicate& URLPredicate();
};

} // namespace zun
