#include "libs/vmk/StringRoutines.h"

#include <cctype>
#include <cstring>

namespace zun {

namespace {

// Unicode of the Windows-1252 bytes 0x80..0x9F; 0 where the byte is undefined.
constexpr uint16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t SequenceLength(uint8_t lead)
{
    return lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Decodes one sequence whose bytes are known to be present.
uint32_t DecodeAt(const uint8_t* bytes, uint32_t& position)
{
    const uint8_t b0 = bytes[position];
    switch (SequenceLength(b0)) {
    case 3: {
        const uint32_t codePoint = (b0 & 0x0Fu) << 12 | (bytes[position + 1] & 0x3Fu) << 6 | (bytes[position + 2] & 0x3Fu);
        position += 3;
        return codePoint;
    }
    case 2: {
        const uint32_t codePoint = (b0 & 0x1Fu) << 6 | (bytes[position + 1] & 0x3Fu);
        position += 2;
        return codePoint;
    }
    default:
        position += 1;
        return b0 & 0x7Fu;
    }
}

} // namespace

uint8_t UnicodeToCp1252(uint32_t codePoint)
{
    if (codePoint < 128 || (codePoint >= 160 && codePoint <= 255)) {
        return static_cast<uint8_t>(codePoint);
    }
    for (uint32_t i = 0; i < 32; ++i) {
        if (CP1252_HIGH[i] != 0 && CP1252_HIGH[i] == codePoint) {
            return static_cast<uint8_t>(0x80 + i);
        }
    }
    return '?';
}

uint32_t Cp1252ToUnicode(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        const uint16_t codePoint = CP1252_HIGH[byte - 0x80];
        return codePoint != 0 ? codePoint : 0xFFFD;
    }
    return byte;
}

uint32_t Utf8DecodeNext(const char* text, uint32_t& position)
{
    if (text == nullptr) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const uint32_t needed = SequenceLength(bytes[position]);
    // Never read past the terminator: a cut sequence stops on it.
    for (uint32_t i = 1; i < needed; ++i) {
        if (bytes[position + i] == 0) {
            position += i;
            return 0;
        }
    }
    return DecodeAt(bytes, position);
}

uint32_t Utf8DecodeNextBounded(const char* text, uint32_t& position, uint32_t length)
{
    if (text == nullptr || position >= length) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (SequenceLength(bytes[position]) > length - position) {
        // The sequence runs past the end: skip its lead byte only.
        position += 1;
        return 0;
    }
    return DecodeAt(bytes, position);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

vmk::vector<vmk::string> SplitString(std::string_view text, char delimiter)
{
    vmk::vector<vmk::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(delimiter, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
}

int32_t Tokenize(vmk::vector<vmk::string>& tokens, std::string_view text, const char* delimiters,
                 int32_t delimiterCount)
{
    tokens.clear();
    tokens.reserve(4);
    const std::string_view delimiterSet =
        delimiters == nullptr ? std::string_view()
        : delimiterCount < 0  ? std::string_view(delimiters)
                              : std::string_view(delimiters, static_cast<size_t>(delimiterCount));
    size_t position = 0;
    while (position < text.size()) {
        const size_t start = delimiterSet.empty() ? position : text.find_first_not_of(delimiterSet, position);
        if (start == std::string_view::npos) {
            break;
        }
        size_t end = delimiterSet.empty() ? std::string_view::npos : text.find_first_of(delimiterSet, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        tokens.emplace_back(text.substr(start, end - start));
        position = end;
    }
    return static_cast<int32_t>(tokens.size());
}

} // namespace zun
