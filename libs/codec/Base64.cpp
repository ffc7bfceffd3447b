#include "libs/codec/Base64.h"

#include <cstring>

namespace zun {

Base64::Base64()
{
    static const char STANDARD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    memcpy(m_standardAlphabet, STANDARD, sizeof m_standardAlphabet);
    memcpy(m_alternateAlphabet, STANDARD, sizeof m_alternateAlphabet);
    m_alternateAlphabet[62] = '*';
    m_alternateAlphabet[63] = '-';
    for (int32_t& value : m_decodeTable) {
        value = -1;
    }
    for (int32_t i = 0; i < 64; ++i) {
        m_decodeTable[static_cast<unsigned char>(m_standardAlphabet[i])] = i;
        m_decodeTable[static_cast<unsigned char>(m_alternateAlphabet[i])] = i;
    }
}

const Base64& Base64::Instance()
{
    static const Base64 s_instance;
    return s_instance;
}

void Base64::Encode(vmk::string& out, const void* data, size_t length) const
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t start = out.size();
    out.resize(start + (length + 2) / 3 * 4);
    char* p = out.data() + start;
    const char* alphabet = m_standardAlphabet;

    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *p++ = alphabet[group >> 18];
        *p++ = alphabet[(group >> 12) & 63];
        *p++ = alphabet[(group >> 6) & 63];
        *p++ = alphabet[group & 63];
    }
    const size_t rest = length - i;
    if (rest > 0) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        *p++ = alphabet[group >> 18];
        *p++ = alphabet[(group >> 12) & 63];
        *p++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        *p++ = '=';
    }
}

bool Base64::Decode(vmk::vector<uint8_t>& out, std::string_view text) const
{
    out.clear();
    // Padding may only close the text: strip "=" or "==" from the end of the
    // last whole quartet, and refuse '=' anywhere else.
    size_t length = text.size();
    if (length % 4 == 0 && length > 0 && text[length - 1] == '=') {
        length -= (text[length - 2] == '=') ? 2 : 1;
    }
    if (length % 4 == 1) {
        return false;
    }
    out.resize(length / 4 * 3 + (length % 4 == 0 ? 0 : length % 4 - 1));

    uint8_t* p = out.data();
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        const int32_t value = ValueOf(text[i]);
        if (value < 0) {
            out.clear();
            return false;
        }
        group = group << 6 | static_cast<uint32_t>(value);
        if (++count == 4) {
            *p++ = static_cast<uint8_t>(group >> 16);
            *p++ = static_cast<uint8_t>(group >> 8);
            *p++ = static_cast<uint8_t>(group);
            group = 0;
            count = 0;
        }
    }
    if (count == 2) {
        *p++ = static_cast<uint8_t>(group >> 4);
    } else if (count == 3) {
        *p++ = static_cast<uint8_t>(group >> 10);
        *p++ = static_cast<uint8_t>(group >> 2);
    }
    return true;
}

} // namespace zun
