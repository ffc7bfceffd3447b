#pragma once
// What a texture file holds: one 2D texture, six cube faces, or a RAW
// sprite of the sprite archive. Part of the texture caches' keys.

#include <cstdint>

namespace zun::graphics {

enum TextureKind : int32_t {
    TEXTURE_KIND_2D = 0,
    TEXTURE_KIND_CUBE = 1,
    TEXTURE_KIND_SPRITE = 2,
};

} // namespace zun::graphics
