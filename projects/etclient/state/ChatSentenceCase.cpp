#include "projects/etclient/state/ChatSentenceCase.h"

#include "libs/vmk/StringRoutines.h"

#include <array>
#include <cstdint>

namespace zun {

namespace {

// Per code-page byte: its other case (itself when it has none) and whether
// it is a letter.
struct CaseTable {
    std::array<uint8_t, 256> m_upper{};
    std::array<uint8_t, 256> m_lower{};
    std::array<bool, 256> m_letter{};
};

constexpr CaseTable MakeCaseTable()
{
    CaseTable table;
    for (int b = 0; b < 256; ++b) {
        table.m_upper[b] = static_cast<uint8_t>(b);
        table.m_lower[b] = static_cast<uint8_t>(b);
    }
    const auto pair = [&table](int upper, int lower) {
        table.m_lower[upper] = static_cast<uint8_t>(lower);
        table.m_upper[lower] = static_cast<uint8_t>(upper);
        table.m_letter[upper] = true;
        table.m_letter[lower] = true;
    };
    for (int b = 'A'; b <= 'Z'; ++b) {
        pair(b, b + 32);
    }
    // S, OE and Z with caron or ligature, Y with diaeresis.
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    pair(0x9F, 0xFF);
    // The accented capitals and their small letters, without the
    // multiplication and division signs.
    for (int b = 0xC0; b <= 0xDE; ++b) {
        if (b != 0xD7) {
            pair(b, b + 32);
        }
    }
    // Letters with one case only: f with hook, the ordinal indicators,
    // micro sign, sharp s.
    for (const int b : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) {
        table.m_letter[b] = true;
    }
    return table;
}

constexpr CaseTable CASE_TABLE = MakeCaseTable();

enum class CaseState { CAPITALISING, LOWERING, KEEPING };

void AppendUtf8(vmk::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The length of the UTF-8 sequence that starts with `lead` (1 to 3 for the
// code page's characters; 0 for anything the code page cannot hold).
size_t SequenceLength(uint8_t lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    return 0;
}

} // namespace

vmk::string ToSentenceCase(std::string_view text)
{
    vmk::string out;
    out.reserve(text.size());
    CaseState state = CaseState::CAPITALISING;
    size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<uint8_t>(text[pos]);
        const size_t length = SequenceLength(lead);
        bool inCodePage = false;
        uint8_t byte = 0;
        if (length != 0 && pos + length <= text.size()) {
            uint32_t codePoint = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
            for (size_t i = 1; i < length; ++i) {
                codePoint = codePoint << 6 | (static_cast<uint8_t>(text[pos + i]) & 0x3F);
            }
            byte = UnicodeToCp1252(codePoint);
            // '?' also stands for what the page lacks: only a character
            // that maps back to itself is one of the page's.
            inCodePage = Cp1252ToUnicode(byte) == codePoint;
        }
        if (!inCodePage) {
            // Kept as it is, up to the next lead byte.
            size_t end = pos + 1;
            while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) {
                ++end;
            }
            out.append(text.substr(pos, end - pos));
            pos = end;
            state = CaseState::KEEPING;
            continue;
        }
        pos += length;
        if (CASE_TABLE.m_letter[byte]) {
            if (state == CaseState::CAPITALISING) {
                byte = CASE_TABLE.m_upper[byte];
            } else if (state == CaseState::LOWERING) {
                byte = CASE_TABLE.m_lower[byte];
            }
            state = CaseState::LOWERING;
        } else if (byte == '.' || byte == '!' || byte == '?') {
            state = CaseState::CAPITALISING;
        } else if (byte == ' ' || byte == '\t' || byte == '\n') {
            if (state != CaseState::CAPITALISING) {
                state = CaseState::KEEPING;
            }
        } else {
            state = CaseState::KEEPING;
        }
        AppendUtf8(out, Cp1252ToUnicode(byte));
    }
    return out;
}

} // namespace zun
