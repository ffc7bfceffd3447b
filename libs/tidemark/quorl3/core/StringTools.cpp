#include "libs/tidemark/quorl3/core/StringTools.h"

#include "libs/vmk/StringRoutines.h"

#include <algorithm>

namespace zun::tidemark {
namespace {

// 37^11 - 1: a code above it already holds twelve significant digits.
constexpr int64_t LAST_ELEVEN_DIGIT_CODE = 177917621779460412LL;

bool IsValidCode(int64_t code)
{
    return code > 0 && code < BASE37_LIMIT && code % 37 != 0;
}

// The digits of a valid code, most significant first.
vmk::string Digits(int64_t code)
{
    char buffer[12];
    int length = 0;
    while (code != 0) {
        buffer[length++] = BASE37_ALPHABET[code % 37];
        code /= 37;
    }
    vmk::string name;
    name.reserve(static_cast<size_t>(length));
    while (length > 0) {
        name += buffer[--length];
    }
    return name;
}

uint8_t FoldCp1252(uint8_t byte)
{
    if (byte >= 'A' && byte <= 'Z') {
        return static_cast<uint8_t>(byte + ('a' - 'A'));
    }
    switch (byte) {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return static_cast<uint8_t>(byte + 0x10);
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        break;
    }
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) {
        return static_cast<uint8_t>(byte + 0x20);
    }
    return byte;
}

bool MatchesOne(char patternCharacter, char textCharacter)
{
    return patternCharacter == textCharacter || patternCharacter == '%' ||
           (patternCharacter == '#' && textCharacter >= '0' && textCharacter <= '9');
}

} // namespace

int64_t NameToBase37(std::string_view name)
{
    int64_t code = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            code += c - 'A' + 1;
        } else if (c >= 'a' && c <= 'z') {
            code += c - 'a' + 1;
        } else if (c >= '0' && c <= '9') {
            code += c - '0' + 27;
        }
        if (i + 1 == name.size() || code > LAST_ELEVEN_DIGIT_CODE) {
            break;
        }
        code *= 37;
    }
    while (code != 0 && code % 37 == 0) {
        code /= 37;
    }
    return code;
}

vmk::string Base37ToName(int64_t code)
{
    if (!IsValidCode(code)) {
        return {};
    }
    return Digits(code);
}

vmk::string Base37ToDisplayName(int64_t code)
{
    if (!IsValidCode(code)) {
        return {};
    }
    const vmk::string name = Digits(code);
    vmk::string display;
    display.reserve(name.size() * 2);
    bool startOfWord = true;
    for (const char c : name) {
        if (c == '_') {
            display += "\xC2\xA0";
            startOfWord = true;
            continue;
        }
        display += (startOfWord && c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
        startOfWord = false;
    }
    return display;
}

vmk::string NormaliseName(std::string_view name)
{
    return Base37ToName(NameToBase37(name));
}

vmk::string NormaliseDisplayName(std::string_view name)
{
    return Base37ToDisplayName(NameToBase37(name));
}

int32_t HashStringLowercase(std::string_view text)
{
    uint32_t hash = 0;
    const auto length = static_cast<uint32_t>(text.size());
    uint32_t position = 0;
    while (position < length) {
        uint32_t codePoint = Utf8DecodeNextBounded(text.data(), position, length);
        if (codePoint >= 0xFFFF) {
            codePoint = 0xFFFF;
        }
        hash = hash * 31 + FoldCp1252(UnicodeToCp1252(codePoint));
    }
    return static_cast<int32_t>(hash);
}

bool Cp1252EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    const auto length = static_cast<uint32_t>(a.size());
    uint32_t positionA = 0;
    uint32_t positionB = 0;
    for (;;) {
        // The texts may split into characters differently; each side ends
        // at its own end (or at a sequence cut by it), read as a 0.
        const uint32_t codePointA = std::min<uint32_t>(Utf8DecodeNextBounded(a.data(), positionA, length), 0xFFFF);
        const uint32_t codePointB = std::min<uint32_t>(Utf8DecodeNextBounded(b.data(), positionB, length), 0xFFFF);
        const uint8_t byteA = UnicodeToCp1252(codePointA);
        const uint8_t byteB = UnicodeToCp1252(codePointB);
        if (byteA == 0 || byteB == 0) {
            return byteA == byteB;
        }
        if (FoldCp1252(byteA) != FoldCp1252(byteB)) {
            return false;
        }
    }
}

bool WildcardMatch(std::string_view pattern, std::string_view text)
{
    // Every wildcard but '*' matches exactly one character, so only the most
    // recent '*' ever needs to take one more character on a mismatch: linear
    // backtracking instead of a search over every split.
    size_t p = 0;
    size_t t = 0;
    size_t starPattern = std::string_view::npos;
    size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() && MatchesOne(pattern[p], text[t])) {
            ++p;
            ++t;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

vmk::string UrlEncode(std::string_view text)
{
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    vmk::string result;
    result.reserve(text.size());
    const uint32_t length = static_cast<uint32_t>(text.size());
    uint32_t position = 0;
    while (position < length) {
        const uint32_t before = position;
        const uint32_t codePoint = Utf8DecodeNextBounded(text.data(), position, length);
        if (position == before) {
            break;
        }
        if ((codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z') ||
            (codePoint >= '0' && codePoint <= '9') || codePoint == '*' || codePoint == '-' || codePoint == '.' ||
            codePoint == '_') {
            result += static_cast<char>(codePoint);
        } else if (codePoint == ' ') {
            result += '+';
        } else {
            const uint8_t byte = UnicodeToCp1252(codePoint);
            result += '%';
            result += HEX_DIGITS[byte >> 4];
            result += HEX_DIGITS[byte & 15];
        }
    }
    return result;
}

std::string_view TrimString(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

void TrimString(vmk::string& text)
{
    const std::string_view trimmed = TrimString(std::string_view(text));
    const size_t start = static_cast<size_t>(trimmed.data() - text.data());
    text.erase(start + trimmed.size());
    text.erase(0, start);
}

} // namespace zun::tidemark
