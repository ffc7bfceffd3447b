#pragma once
// Sprite sheets and bitmap-font metrics files in the project's own formats
// (docs/sprite-formats.md, docs/bitmap-font.md), for tests, the local test
// world and fuzz seeds. Written from the documents, apart from the client's
// decoders.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <vector>

namespace zun::testcontent {

struct SheetSprite {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes indexes;  // width x height palette indexes, row by row
    Bytes alpha;    // empty, or width x height alpha bytes
};

struct SheetLayout {
    uint32_t fullWidth = 0;
    uint32_t fullHeight = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB for indexes 1, 2, ...
    std::vector<SheetSprite> sprites;
};

Bytes WriteSpriteSheet(const SheetLayout& layout);

// A sheet of one sprite made from ARGB pixels: a pixel of 0 (or alpha 0 when
// `withAlpha`) is index 0; every other colour gets a palette entry (at most
// 255 colours). With `withAlpha` the pixels' alpha bytes make the alpha
// plane; without it the top byte is ignored.
SheetSprite SpriteFromArgb(std::vector<uint32_t>& palette, uint32_t width, uint32_t height,
                           const std::vector<uint32_t>& argb, bool withAlpha);

// A metrics file: version, ascent, descent, x-height, 256 advances.
Bytes WriteFontMetrics(uint8_t ascent, uint8_t descent, uint8_t xHeight, const std::vector<uint8_t>& advances,
                       uint8_t version = 1);

} // namespace zun::testcontent
