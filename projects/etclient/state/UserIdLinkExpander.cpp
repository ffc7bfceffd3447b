#include "projects/etclient/state/UserIdLinkExpander.h"

#include <charconv>

namespace zun {

bool UserIdLinkExpander::Expand(std::string_view link, vmk::string& out) const
{
    static constexpr std::string_view PLACEHOLDER = "%userid%";
    const size_t at = link.find(PLACEHOLDER);
    if (at == std::string_view::npos) {
        out.assign(link);
        return true;
    }
    const int64_t userId = m_userId ? m_userId() : -1;
    if (userId == -1) {
        return false;
    }
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), static_cast<uint64_t>(userId));
    (void)error;
    vmk::string expanded;
    expanded.reserve(link.size() + 20);
    expanded.append(link.substr(0, at));
    expanded.append(digits, end);
    expanded.append(link.substr(at + PLACEHOLDER.size()));
    out = std::move(expanded);
    return true;
}

} // namespace zun
