#include "platform/foundation/string/Utf16Text.h"

#include "libs/vmk/StringRoutines.h"

#include <cstdint>

namespace zun::platform {

namespace {

bool IsContinuation(uint8_t byte)
{
    return (byte & 0xC0u) == 0x80u;
}

void AppendCodePoint(U16String& out, uint32_t codePoint)
{
    if (codePoint < 0x10000u) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000u;
    out.push_back(static_cast<char16_t>(0xD800u + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00u + (codePoint & 0x3FFu)));
}

void AppendUtf8(vmk::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80u) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800u) {
        out.push_back(static_cast<char>(0xC0u | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    } else if (codePoint < 0x10000u) {
        out.push_back(static_cast<char>(0xE0u | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    } else {
        out.push_back(static_cast<char>(0xF0u | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 12) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    }
}

} // namespace

U16String Utf8ToUtf16(std::string_view text)
{
    U16String out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80u) {
            out.push_back(lead);
            ++i;
            continue;
        }
        uint32_t needed = 0;
        uint32_t codePoint = 0;
        uint32_t minimum = 0;
        if (lead >= 0xC2u && lead <= 0xDFu) {
            needed = 1;
            codePoint = lead & 0x1Fu;
            minimum = 0x80u;
        } else if (lead >= 0xE0u && lead <= 0xEFu) {
            needed = 2;
            codePoint = lead & 0x0Fu;
            minimum = 0x800u;
        } else if (lead >= 0xF0u && lead <= 0xF4u) {
            needed = 3;
            codePoint = lead & 0x07u;
            minimum = 0x10000u;
        } else {
            // A stray continuation byte or a lead byte UTF-8 never uses.
            out.push_back(REPLACEMENT_CHARACTER);
            ++i;
            continue;
        }
        size_t next = i + 1;
        uint32_t taken = 0;
        while (taken < needed && next < size && IsContinuation(bytes[next])) {
            codePoint = (codePoint << 6) | (bytes[next] & 0x3Fu);
            ++next;
            ++taken;
        }
        const bool complete = taken == needed;
        const bool valid = complete && codePoint >= minimum && codePoint <= 0x10FFFFu &&
                           !(codePoint >= 0xD800u && codePoint <= 0xDFFFu);
        if (valid) {
            AppendCodePoint(out, codePoint);
        } else {
            out.push_back(REPLACEMENT_CHARACTER);
        }
        i = next;
    }
    return out;
}

vmk::string Utf16ToUtf8(std::u16string_view text)
{
    vmk::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t unit = text[i];
        if (unit >= 0xD800u && unit <= 0xDBFFu && i + 1 < text.size() && text[i + 1] >= 0xDC00u &&
            text[i + 1] <= 0xDFFFu) {
            const uint32_t low = text[i + 1];
            AppendUtf8(out, 0x10000u + ((unit - 0xD800u) << 10) + (low - 0xDC00u));
            ++i;
        } else if (unit >= 0xD800u && unit <= 0xDFFFu) {
            AppendUtf8(out, REPLACEMENT_CHARACTER);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

U16String Cp1252ToUtf16(std::string_view text)
{
    U16String out;
    out.reserve(text.size());
    for (const char c : text) {
        out.push_back(static_cast<char16_t>(Cp1252ToUnicode(static_cast<uint8_t>(c))));
    }
    return out;
}

} // namespace zun::platform
