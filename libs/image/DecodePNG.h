#pragma once
// PNG decoding into 32-bit RGBA: palette and grey images are expanded to RGB,
// 16-bit channels reduced to 8 bits (the high byte), and images without alpha
// get an opaque alpha of 255 (a tRNS colour key becomes alpha 0). No gamma
// correction is applied.

#include "libs/bytepacking/Packet.h"
#include "libs/image/RGBAImage.h"

#include <cstdint>
#include <span>

namespace zun {

// Images beyond these are refused before their pixels are allocated.
inline constexpr uint32_t PNG_MAX_SIDE = 16384;
inline constexpr uint64_t PNG_MAX_PIXELS = uint64_t(8192) * 8192;

// False, with `image` empty, when the bytes are not a PNG that decodes
// completely within the limits.
bool DecodePNG(RGBAImage& image, std::span<const uint8_t> png);
// The whole packet's bytes, whatever its position.
bool DecodePNG(RGBAImage& image, const CheckedPacket& png);

} // namespace zun
