#include "libs/tidemark/quorl3/core/PlayerName.h"

#include "libs/vmk/StringRoutines.h"

#include <cstring>

namespace zun::tidemark {

namespace {

bool IsNameSeparator(uint32_t c)
{
    return c == 0x20 || c == 0x2D || c == 0x5F || c == 0xA0;
}

// The key byte of a code point, or 0 for one a name may not hold.
char NameKeyByte(uint32_t c)
{
    if (IsNameSeparator(c)) {
        return '_';
    }
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' || c == '[' || c == ']') {
        return static_cast<char>(c);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    if (c < 0xC0 || c > 0x178) {
        return 0;
    }
    if (c == 0x178) {
        return 'y';
    }
    if (c > 0xFF) {
        return 0;
    }
    // Latin-1 letters: fold the lower-case half onto the upper (but 0xDF
    // and 0xFF, which have no partner there).
    if (c == 0xDF) {
        return 'b';
    }
    if (c == 0xFF) {
        return 'y';
    }
    const uint32_t upper = c >= 0xE0 ? c - 0x20 : c;
    if (upper >= 0xC0 && upper <= 0xC4) {
        return 'a';
    }
    if (upper == 0xC7) {
        return 'c';
    }
    if (upper >= 0xC8 && upper <= 0xCB) {
        return 'e';
    }
    if (upper >= 0xCD && upper <= 0xCF) {
        return 'i';
    }
    if (upper == 0xD1) {
        return 'n';
    }
    if (upper >= 0xD2 && upper <= 0xD6) {
        return 'o';
    }
    if (upper >= 0xD9 && upper <= 0xDC) {
        return 'u';
    }
    return 0;
}

} // namespace

PlayerName::PlayerName(std::string_view displayName, int32_t nameMode)
    : m_displayName(displayName)
    , m_normalisedName(Normalise(displayName, nameMode))
{
}

PlayerName::PlayerName(vmk::string&& displayName, int32_t nameMode)
    : m_displayName(std::move(displayName))
    , m_normalisedName(Normalise(m_displayName, nameMode))
{
    displayName.clear();
}

uint32_t PlayerName::Hash() const
{
    if (m_normalisedName.empty()) {
        return 0;
    }
    uint32_t hash = 0x811C9DC5u;
    for (const char c : m_normalisedName) {
        hash *= 0x01000193u;
        hash ^= static_cast<uint8_t>(c);
    }
    return hash;
}

int32_t PlayerName::Compare(const PlayerName& a, const PlayerName& b)
{
    const bool aEmpty = a.m_normalisedName.empty();
    const bool bEmpty = b.m_normalisedName.empty();
    if (aEmpty || bEmpty) {
        return aEmpty == bEmpty ? 0 : (aEmpty ? 1 : -1);
    }
    // std::string compares chars through char_traits, which orders as
    // unsigned bytes.
    const int result = a.m_normalisedName.compare(b.m_normalisedName);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

vmk::string PlayerName::Normalise(std::string_view text, int32_t nameMode)
{
    // Only the text before a NUL counts; the decoder below stops at the end.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }
    const auto length = static_cast<uint32_t>(text.size());
    uint32_t position = 0;
    // Leading separators.
    uint32_t start = 0;
    while (position < length) {
        start = position;
        const uint32_t c = Utf8DecodeNextBounded(text.data(), position, length);
        if (!IsNameSeparator(c)) {
            position = start;
            break;
        }
    }
    if (position >= length) {
        return {};
    }
    // The span ends after the last code point that is not a separator.
    uint32_t end = position;
    for (uint32_t scan = position; scan < length;) {
        const uint32_t c = Utf8DecodeNextBounded(text.data(), scan, length);
        if (!IsNameSeparator(c)) {
            end = scan;
        }
    }
    vmk::string key;
    key.reserve(end - position + 1);
    while (position < end) {
        const char byte = NameKeyByte(Utf8DecodeNextBounded(text.data(), position, end));
        if (byte != 0) {
            key.push_back(byte);
        }
    }
    const size_t limit = nameMode == LONG_NAME_MODE ? LONG_NAME_LIMIT : NAME_LIMIT;
    if (key.size() > limit) {
        key.clear();
    }
    return key;
}

vmk::string DisplayableName(std::string_view text)
{
    if (text.empty() || text.front() == '#') {
        return {};
    }
    return vmk::string(text);
}

} // namespace zun::tidemark
