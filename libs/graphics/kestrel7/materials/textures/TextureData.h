#pragma once
// The decoded bytes of one texture as the texture manager hands them out:
// every mip level largest first (for a cube, the six faces one after the
// other, each with its levels), in the format the flags asked for.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::graphics {

struct TextureData {
    vmk::vector<uint8_t> rgbData;
    uint32_t byteLength = 0;
    uint32_t dataMipLevels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

} // namespace zun::graphics
