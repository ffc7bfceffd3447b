#pragma once
// PNG encoding of a 32-bit RGBA image (8 bits a channel, with alpha): what
// frame captures are written as.

#include "libs/image/RGBAImage.h"

#include <cstdint>
#include <vector>

namespace zun {

// False, with `png` empty, for an empty image or when encoding fails.
bool EncodePNG(const RGBAImage& image, std::vector<uint8_t>& png);

} // namespace zun
