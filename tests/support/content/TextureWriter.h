#pragma once
// Texture definitions of the texture archive (docs/texture-format.md),
// written from the format for tests and fuzz seeds.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>

namespace zun::testcontent {

struct TextureLayout {
    uint8_t version = 1;
    uint16_t averageColour = 0;
    bool hasHoles = false;
    uint16_t spriteGroup = 0;
    uint8_t direction = 0;
    uint8_t speed = 0;
};

Bytes WriteTextureDefinition(const TextureLayout& layout);

} // namespace zun::testcontent
