#include "libs/tidemark/sv2lib/constants/BuildEnvironment.h"

namespace zun::tidemark {

namespace {

constexpr const char* BUILD_ENVIRONMENT_NAMES[] = {"ERROR", "LIVE", "RC", "WIP", "BUILDLIVE"};

// Only A to Z fold: the names are ASCII, and bytes above 127 must not match
// by accident of a code page.
constexpr char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t BuildEnvironment::FromString(std::string_view text)
{
    struct Candidate {
        std::string_view m_name;
        int32_t m_value;
    };
    static constexpr Candidate CANDIDATES[] = {
        {"LIVE", LIVE}, {"BUILDLIVE", BUILDLIVE}, {"RC", RC}, {"WIP", WIP}};
    for (const Candidate& candidate : CANDIDATES) {
        if (EqualsAsciiIgnoreCase(text, candidate.m_name)) {
            return candidate.m_value;
        }
    }
    return ERROR;
}

const char* BuildEnvironment::GetName(int32_t value)
{
    if (value < ERROR || value > BUILDLIVE) {
        return "INVALID";
    }
    return BUILD_ENVIRONMENT_NAMES[value + 1];
}

} // namespace zun::tidemark
