#pragma once
// The process-wide Base64 codec (RFC 4648). Encoding uses the standard
// alphabet with '=' padding; decoding also accepts '*' and '-' for '+' and
// '/', the variant that some of the game's texts use.

#include "libs/vmk/Containers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zun {

class Base64 {
public:
    // Created on first use; an exit handler releases it.
    static const Base64& Instance();

    // Appends the Base64 text of the bytes to `out`.
    void Encode(vmk::string& out, const void* data, size_t length) const;

    // Replaces `out` with the bytes of `text`. Padding is optional, but when
    // present it closes the text. Fails, leaving `out` empty, on any character
    // outside the alphabets, a misplaced '=', anything after the padding, or a
    // final group of a single character (which cannot carry a byte).
    bool Decode(vmk::vector<uint8_t>& out, std::string_view text) const;

    // The value of a character (0 to 63), or -1 when it has none.
    int32_t ValueOf(char character) const
    {
        const auto code = static_cast<unsigned char>(character);
        return code < 128 ? m_decodeTable[code] : -1;
    }

private:
    Base64();

    char m_standardAlphabet[64];
    char m_alternateAlphabet[64];
    int32_t m_decodeTable[128];
};

} // namespace zun
