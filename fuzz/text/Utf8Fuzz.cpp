// Feeds arbitrary bytes to the UTF-8 decoders: neither may read outside the
// text, and both must always make progress.

#include "libs/vmk/StringRoutines.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) {
        return 0;
    }
    // Exactly `size` bytes, so any read past them is caught.
    std::vector<char> bounded(data, data + size);
    const auto length = static_cast<uint32_t>(size);
    uint32_t position = 0;
    while (position < length) {
        const uint32_t before = position;
        const uint32_t codePoint = zun::Utf8DecodeNextBounded(bounded.data(), position, length);
        if (position <= before || position > length || codePoint > 0xFFFF) {
            abort();
        }
        (void)zun::UnicodeToCp1252(codePoint);
    }

    // The same bytes as a NUL-terminated text, cut at the first NUL.
    std::vector<char> terminated(data, data + size);
    terminated.push_back('\0');
    const auto textLength = static_cast<uint32_t>(strlen(terminated.data()));
    position = 0;
    while (terminated[position] != '\0') {
        const uint32_t before = position;
        (void)zun::Utf8DecodeNext(terminated.data(), position);
        if (position <= before || position > textLength) {
            abort();
        }
    }
    return 0;
}
