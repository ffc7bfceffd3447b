#pragma once
// Stand-in for the platform's font manager: fonts registered for this
// process from the bytes of a font file, found again by their PostScript
// name. The manager checks that the bytes are an OpenType or TrueType font
// and refuses a font that is already registered, as the platform does, and
// measures and draws text with a registered font (stb_truetype). Any
// thread.

#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zun::platform {

class FontManager {
public:
    static constexpr const char* ERROR_DOMAIN = "FontManagerError";
    static constexpr int64_t ERROR_INVALID_FONT = 104;
    static constexpr int64_t ERROR_ALREADY_REGISTERED = 105;

    // False with the reason in `error` when the font was not registered.
    static bool RegisterFontForProcess(const uint8_t* pData, size_t size, PlatformError& error);
    static uint32_t GetRegisteredFontCount();
    // The PostScript names of the registered fonts, in registration order
    // (empty for a font that has none).
    static vmk::vector<vmk::string> GetRegisteredFontNames();

    // Width in points of UTF-8 `text` set in the registered font of that
    // PostScript name at `pointSize` (points per em); the first registered
    // font stands in for an unknown name, and with no font at all each
    // character counts 0.6 em.
    static double MeasureTextWidth(std::string_view fontName, double pointSize, std::string_view text);

    // Coverage (0 to 255) of `text` drawn as with MeasureTextWidth into an
    // 8-bit mask `width` x `height`, its baseline at `baselineY` and its
    // first character at `x`; false when no font is registered.
    static bool DrawText(std::string_view fontName, double pointSize, std::string_view text, double x,
                         double baselineY, uint8_t* pMask, int32_t width, int32_t height);
    // Ascent and descent (positive) in points.
    static void GetLineMetrics(std::string_view fontName, double pointSize, double& ascent, double& descent);
    static void Reset();
};

} // namespace zun::platform
