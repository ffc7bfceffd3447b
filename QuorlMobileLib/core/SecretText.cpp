#include "QuorlMobileLib/core/SecretText.h"

#include <cstdint>

namespace zun {

namespace {

void WipeBytes(char* pText, size_t size)
{
    volatile char* pBytes = pText;
    for (size_t i = 0; i < size; ++i) {
        pBytes[i] = 0;
    }
}

} // namespace

void SecretText::Wipe(vmk::string& text)
{
    WipeBytes(text.data(), text.size());
    text.clear();
}

void SecretText::Wipe(std::string& text)
{
    WipeBytes(text.data(), text.size());
    text.clear();
}

bool SecretText::IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t codePoint = 0;
        uint32_t minimum = 0;
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            codePoint = byte & 0x1F;
            minimum = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            codePoint = byte & 0x0F;
            minimum = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            codePoint = byte & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace zun
