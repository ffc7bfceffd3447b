#include "QuorlMobileLib/core/QuorlURL.h"

#include "libs/vmk/StringRoutines.h"
#include "platform/foundation/url/URLComponents.h"

namespace zun {

bool QuorlURLPredicate::Evaluate(std::string_view text) const
{
    size_t position = 0;
    if (text.size() >= 8 && EqualsIgnoreCase(text.substr(0, 8), "https://")) {
        position = 8;
    } else if (text.size() >= 7 && EqualsIgnoreCase(text.substr(0, 7), "http://")) {
        position = 7;
    } else {
        return false;
    }
    // Characters up to the first '.', none of them a space; then at least
    // one more, none a space or a line feed.
    const size_t dot = text.find_first_of(". ", position);
    if (dot == std::string_view::npos || text[dot] != '.' || dot == position || dot + 1 >= text.size()) {
        return false;
    }
    return text.find_first_of(" \n", dot + 1) == std::string_view::npos;
}

const QuorlURLPredicate& QuorlURL::URLPredicate()
{
    static const QuorlURLPredicate s_predicate;
    return s_predicate;
}

bool QuorlURL::isValidURL(std::string_view text)
{
    return platform::URLComponents::Parse(text).has_value() && URLPredicate().Evaluate(text);
}

vmk::string QuorlURL::formatPrefix(std::string_view text)
{
    vmk::string result;
    if (text.empty() || text.front() != '/') {
        result.push_back('/');
    }
    result.append(text);
    return result;
}

vmk::string QuorlURL::formatSuffix(std::string_view text)
{
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    return vmk::string(text);
}

vmk::string QuorlURL::formatSlashes(std::string_view segment)
{
    vmk::string slashes(segment);
    for (char& c : slashes) {
        if (c == '\\') {
            c = '/';
        }
    }
    return formatSuffix(formatPrefix(slashes));
}

std::optional<vmk::string> QuorlURL::concatenateURLS(std::string_view base, const char* const* pSegments,
                                                     size_t count)
{
    if (!base.empty() && base.back() == '/') {
        base.remove_suffix(1);
    }
    if (!isValidURL(base)) {
        return std::nullopt;
    }
    auto url = platform::URLComponents::Parse(base);
    for (size_t i = 0; i < count && pSegments[i] != nullptr; ++i) {
        url->AppendPathComponent(formatSlashes(pSegments[i]));
    }
    return url->GetString();
}

std::optional<vmk::string> QuorlURL::concatenateURLS(std::string_view base,
                                                     std::initializer_list<const char*> segments)
{
    return concatenateURLS(base, segments.begin(), segments.size());
}

std::optional<vmk::string> QuorlURL::concantenateURLS(std::string_view base, const char* relativePath,
                                                      va_list relativePaths)
{
    vmk::vector<const char*> segments;
    for (const char* pSegment = relativePath; pSegment != nullptr; pSegment = va_arg(relativePaths, const char*)) {
        segments.push_back(pSegment);
    }
    return concatenateURLS(base, segments.data(), segments.size());
}

} // namespace zun
