#pragma once
// The OpenGL ES realisation of the texture formats and of the sampler
// filter modes.

#include <cstdint>

namespace zun::render {

struct GLTextureFormat {
    // Passed to glTexImage2D (the compressed format for block formats).
    uint32_t m_InternalFormat = 0;
    // Pixel format and type of uploads; unused for block formats.
    uint32_t m_Format = 0;
    uint32_t m_Type = 0;
    // Sized format of render-target storage; 0 where there is none.
    uint32_t m_SizedFormat = 0;

    bool operator==(const GLTextureFormat&) const = default;
};

// Formats 0 (all zero) to 32; anything else is fatal.
const GLTextureFormat& GetGLFormat(int32_t format);

struct GLSamplerFilter {
    uint32_t m_MinFilter = 0;
    uint32_t m_MagFilter = 0;
    uint32_t m_CompareMode = 0;

    bool operator==(const GLSamplerFilter&) const = default;
};

constexpr uint32_t NUM_SAMPLER_FILTERS = 17;

// Modes 0 to 7: bit 0 the mipmap filter, bit 1 the magnification filter,
// bit 2 the minification filter (each 0 nearest, 1 linear); 8 linear without
// mipmaps; 9 to 16 repeat 0 to 7 with depth comparison.
const GLSamplerFilter& GetSamplerFilter(uint32_t filter);

// With one mip level a mipmapped minification filter becomes its plain
// form; 0 levels is fatal.
uint32_t AdjustMinFilterForMipLevels(uint32_t minFilter, uint32_t mipLevels);

} // namespace zun::render
