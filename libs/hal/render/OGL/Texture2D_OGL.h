#pragma once
// A two-dimensional texture: created from a description and its mip images
// (each level half the size of the one before).

#include "libs/hal/render/OGL/Texture_OGL.h"

#include <cstdint>

namespace zun::render {

class Texture2D : public Texture {
public:
    explicit Texture2D(const char* debugName = "Texture2D");
    ~Texture2D() override;

    // `ppMipImages` holds one pointer per data mip level (null, or null
    // entries, leave levels unspecified); `dataSize` bounds them together.
    // True when the GL texture exists.
    bool Create(const TextureDesc& desc, const void* const* ppMipImages, uint32_t dataSize);
};

} // namespace zun::render
