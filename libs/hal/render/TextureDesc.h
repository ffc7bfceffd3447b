#pragma once
// What a texture is created from.

#include "libs/hal/render/TextureFormat.h"

#include <cstdint>

namespace zun::render {

struct TextureDesc {
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    // Layers of an array texture, depth of a 3D one.
    uint32_t m_ArraySize = 1;
    TextureFormat m_Format = FORMAT_UNKNOWN;
    uint32_t m_SampleCount = 1;
    // Creation options of the caller; no effect on this backend.
    uint32_t m_CreationFlags = 0;
    // Mip levels present in the initial data.
    uint32_t m_DataMipLevels = 1;
    // Mip levels the sampler may use; at most the texture's levels.
    uint32_t m_SampleMipLevels = 0;
    // Whether the texture wants mip levels at all.
    bool m_MipChain = false;
    // GL level of the base image.
    int32_t m_BaseLevel = 0;
    bool m_ReadBack = false;
    bool m_RenderTarget = false;
};

} // namespace zun::render
