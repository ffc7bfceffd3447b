// Feeds arbitrary text to the Base64 decoder: it must never write or read
// outside its buffers, its output size must follow from the text, and what it
// accepts must encode back to the same bytes.

#include "libs/codec/Base64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) {
        return 0;
    }
    const zun::Base64& codec = zun::Base64::Instance();
    // Exactly `size` characters, so any read past them is caught.
    std::vector<char> text(data, data + size);
    vmk::vector<uint8_t> decoded;
    if (codec.Decode(decoded, std::string_view(text.data(), text.size()))) {
        size_t length = size;
        while (length > 0 && text[length - 1] == '=') {
            --length;
        }
        if (decoded.size() != length * 3 / 4) {
            abort();
        }
        vmk::string encoded;
        codec.Encode(encoded, decoded.data(), decoded.size());
        vmk::vector<uint8_t> again;
        if (!codec.Decode(again, encoded) || again != decoded) {
            abort();
        }
    } else if (!decoded.empty()) {
        abort();
    }

    // Any bytes encode to text that decodes back to them.
    vmk::string encoded;
    codec.Encode(encoded, data, size);
    if (encoded.size() != (size + 2) / 3 * 4 || !codec.Decode(decoded, encoded) || decoded.size() != size ||
        (size > 0 && memcmp(decoded.data(), data, size) != 0)) {
        abort();
    }
    return 0;
}
