#pragma once
// A volume texture: m_ArraySize slices of m_Width x m_Height, uncompressed,
// with the device's 3D-texture capability.

#include "libs/hal/render/Texture.h"

#include <cstdint>

namespace zun::render {

class Texture3D : public Texture {
public:
    explicit Texture3D(const char* debugName = "Texture3D");
    ~Texture3D() override;

    // `ppMipImages` holds one pointer per data mip level, each the level's
    // slices in order; `dataSize` bounds them together. True when the GL
    // texture exists.
    bool Create(const TextureDesc& desc, const void* const* ppMipImages, uint64_t dataSize);
};

} // namespace zun::render
