#pragma once
// PNG files for test content, written with libpng.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>

namespace zun::testcontent {

// An 8-bit RGBA PNG of width x height pixels (rows top-down, 4 bytes each).
Bytes WriteRgbaPng(uint32_t width, uint32_t height, const Bytes& rgba);
// width x height pixels whose bytes count up from `seed`.
Bytes PatternPixels(uint32_t width, uint32_t height, uint8_t seed);

} // namespace zun::testcontent
