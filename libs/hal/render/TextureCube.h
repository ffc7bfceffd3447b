#pragma once
// A cube texture: six square faces (+X, -X, +Y, -Y, +Z, -Z), each created
// from its own mip images.

#include "libs/hal/render/Texture.h"

#include <array>
#include <cstdint>

namespace zun::render {

class TextureCube : public Texture {
public:
    static constexpr uint32_t NUM_FACES = 6;
    // Per face, one pointer per data mip level (null leaves a level or the
    // face unspecified).
    using FaceImages = std::array<const void* const*, NUM_FACES>;

    explicit TextureCube(const char* debugName = "TextureCube");
    ~TextureCube() override;

    // `faceDataSize` bounds the mip images of one face together. True when
    // the GL texture exists.
    bool Create(const TextureDesc& desc, const FaceImages& faces, uint64_t faceDataSize);
};

} // namespace zun::render
