#pragma once
// A RAW sprite is a sprite sheet of exactly one sprite
// (docs/sprite-formats.md), decoded into one RGBA image of its full frame:
// the sprite's pixels at its offsets, everything else and index 0
// transparent (all four bytes 0), alpha from the alpha plane or 255.

#include "libs/image/RGBAImage.h"

#include <cstdint>
#include <span>

namespace zun {

// False, with `image` empty, when the bytes are not a one-sprite sheet.
bool DecodeRAWSprite(RGBAImage& image, std::span<const uint8_t> bytes);

} // namespace zun
