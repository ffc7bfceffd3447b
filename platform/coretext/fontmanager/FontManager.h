#pragma once
// Stand-in for the platform's font manager: fonts registered for this
// process from the bytes of a font file. Nothing draws with them here; the
// manager checks that the bytes are an OpenType or TrueType font and
// refuses a font that is already registered, as the platform does. Any
// thread.

#include "platform/foundation/error/PlatformError.h"

#include <cstddef>
#include <cstdint>

namespace zun::platform {

class FontManager {
public:
    static constexpr const char* ERROR_DOMAIN = "FontManagerError";
    static constexpr int64_t ERROR_INVALID_FONT = 104;
    static constexpr int64_t ERROR_ALREADY_REGISTERED = 105;

    // False with the reason in `error` when the font was not registered.
    static bool RegisterFontForProcess(const uint8_t* pData, size_t size, PlatformError& error);
    static uint32_t GetRegisteredFontCount();
    static void Reset();
};

} // namespace zun::platform
