#pragma once
// The archives the texture manager reads in this client
// (docs/engine-textures.md): RAW sprites from the client's sprite archive,
// and the engine's DXT, ETC and uncompressed textures from three archives
// of their own. 0 would mean no such archive.

#include <cstdint>

namespace zun::graphics {

struct TextureArchiveIds {
    static constexpr int32_t DXT = 52;
    static constexpr int32_t ETC = 53;
    static constexpr int32_t UNCOMPRESSED = 54;
    static constexpr int32_t SPRITES = 8;
};

} // namespace zun::graphics
