#pragma once
// The project's own bitmap font for tests and the local test world: 5 x 7
// glyphs drawn for this project (printable ASCII, a few accented letters and
// the euro sign; every other code a hollow box), in a 6 x 10 cell with the
// baseline under row 8: ascent 8, descent 2, x-height 5. Printable glyphs
// advance 6 pixels, the space 4.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>

namespace zun::testcontent {

inline constexpr uint8_t TEST_FONT_ASCENT = 8;
inline constexpr uint8_t TEST_FONT_DESCENT = 2;
inline constexpr uint8_t TEST_FONT_ADVANCE = 6;
inline constexpr uint8_t TEST_FONT_SPACE_ADVANCE = 4;

// The glyph sheet (256 sprites, one palette colour: white).
Bytes TestFontSheet();
Bytes TestFontMetrics();

} // namespace zun::testcontent
