#include "libs/tidemark/quorl3/client/names/PlayerName.h"

#include "libs/vmk/StringRoutines.h"

#include <cstring>
#include <utility>

namespace zun::tidemark {

namespace {

bool IsSeparator(uint32_t c)
{
    return c == 0x20 || c == 0x2D || c == 0x5F || c == 0xA0;
}

// The key byte of an allowed code point, or 0 for a refused one.
char NormaliseCharacter(uint32_t c)
{
    if (IsSeparator(c)) {
        return '_';
    }
    if (c == '#' || c == '[' || c == ']' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return static_cast<char>(c);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    if ((c >= 0xC0 && c <= 0xC4) || (c >= 0xE0 && c <= 0xE4)) {
        return 'a';
    }
    if (c == 0xC7 || c == 0xE7) {
        return 'c';
    }
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) {
        return 'e';
    }
    // The grave forms U+00CC and U+00EC are not name characters.
    if ((c >= 0xCD && c <= 0xCF) || (c >= 0xED && c <= 0xEF)) {
        return 'i';
    }
    if (c == 0xD1 || c == 0xF1) {
        return 'n';
    }
    if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6)) {
        return 'o';
    }
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) {
        return 'u';
    }
    if (c == 0xDF) {
        return 'b';
    }
    if (c == 0xFF || c == 0x178) {
        return 'y';
    }
    return 0;
}

} // namespace

PlayerName::PlayerName(const vmk::string& displayName, int32_t nameMode)
    : m_displayName(displayName)
    , m_normalisedName(Normalise(m_displayName, nameMode))
{
}

PlayerName::PlayerName(vmk::string&& displayName, int32_t nameMode)
    : m_displayName(std::move(displayName))
    , m_normalisedName(Normalise(m_displayName, nameMode))
{
    displayName.clear();
}

PlayerName::PlayerName(std::string_view displayName, int32_t nameMode)
    : m_displayName(displayName)
    , m_normalisedName(Normalise(m_displayName, nameMode))
{
}

vmk::string PlayerName::Normalise(std::string_view text, int32_t nameMode)
{
    // Only the text before an embedded NUL counts.
    const size_t terminator = text.find('\0');
    if (terminator != std::string_view::npos) {
        text = text.substr(0, terminator);
    }
    vmk::string key;
    if (text.empty() || text.size() > UINT32_MAX) {
        return key;
    }
    // Code points, clamped to 16 bits, with where each one starts.
    const auto length = static_cast<uint32_t>(text.size());
    uint32_t position = 0;
    uint32_t spanStart = length;
    uint32_t spanEnd = 0;
    while (position < length) {
        const uint32_t start = position;
        uint32_t c = Utf8DecodeNextBounded(text.data(), position, length);
        if (c == 0) {
            break;
        }
        if (c > 0xFFFF) {
            c = 0xFFFF;
        }
        if (!IsSeparator(c)) {
            if (spanStart == length) {
                spanStart = start;
            }
            spanEnd = position;
        }
    }
    if (spanStart >= spanEnd) {
        return key;
    }
    key.reserve(spanEnd - spanStart + 1);
    position = spanStart;
    while (position < spanEnd) {
        uint32_t c = Utf8DecodeNextBounded(text.data(), position, spanEnd);
        if (c > 0xFFFF) {
            c = 0xFFFF;
        }
        if (const char mapped = NormaliseCharacter(c); mapped != 0) {
            key.push_back(mapped);
        }
    }
    const size_t limit = nameMode == LONG_NAME_MODE ? LONG_KEY_LIMIT : KEY_LIMIT;
    if (key.size() > limit) {
        key.clear();
    }
    return key;
}

uint32_t PlayerName::Hash() const
{
    if (m_normalisedName.empty()) {
        return 0;
    }
    uint32_t hash = 0x811C9DC5u;
    for (const char c : m_normalisedName) {
        hash *= 16777619u;
        hash ^= static_cast<uint8_t>(c);
    }
    return hash;
}

int PlayerName::Compare(const PlayerName& a, const PlayerName& b)
{
    const bool aEmpty = a.m_normalisedName.empty();
    const bool bEmpty = b.m_normalisedName.empty();
    if (aEmpty || bEmpty) {
        return aEmpty == bEmpty ? 0 : (aEmpty ? 1 : -1);
    }
    // vmk::string compares its chars as unsigned through char_traits.
    return a.m_normalisedName.compare(b.m_normalisedName);
}

vmk::string DisplayableName(std::string_view text)
{
    if (text.empty() || text.front() == '#') {
        return {};
    }
    return vmk::string(text);
}

} // namespace zun::tidemark
